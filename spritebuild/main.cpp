// spritebuild <input> <output>: compiles a sprite description, Aseprite
// sheet data or a Tiled tileset's tile animations into a 4292-byte sprite
// file.
#include "cmdline.h"
#include "depfile.h"
#include "diagnostics.h"
#include "filehandle.h"
#include "frozentexts.h"
#include "inputform.h"
#include "spritewriter.h"

#include <cstdio>

namespace {

const CommandSpec kCommand = {
    "spritebuild",
    kSpritebuildUsage,
    "Compiles a sprite description, Aseprite sheet data or a Tiled tileset's animations into a sprite file.",
    "  <input>   the sprite description, Aseprite JSON data or Tiled tileset to read\n"
    "  <output>  the sprite file to write\n",
    2,
    {kDepfileOption},
};

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    if (!startCommandLine(kCommand, argc, argv, line))
        return line.exitStatus;
    const char* inputPath = argv[1];
    const char* outputPath = argv[2];

    FileHandle input(std::fopen(inputPath, "r"));
    if (!input) {
        reportMessage("Unable to open %s\n", inputPath);
        return -1;
    }
    // The whole input is read and checked before the output is touched,
    // so a swapped command line or a glob destroys nothing.
    SpriteFile sprite;
    if (!readSpriteInput(input.get(), inputPath, sprite))
        return -1;
    if (!spriteMayReplace(input.get(), inputPath, outputPath))
        return -1;

    OutputFile output;
    if (!openOutput(output, outputPath)) {
        reportMessage("Unable to open %s\n", outputPath);
        return -1;
    }
    if (!writeSpriteFile(output, sprite)) {
        reportMessage("Unable to write %s\n", outputPath);
        return -1;
    }
    if (const char* depfile = optionValue(line, "--depfile")) {
        if (!writeDepfile(depfile, outputPath, {inputPath}))
            return -1;
    }
    return 0;
}
