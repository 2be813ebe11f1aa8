// spritebuild <input> <output>: compiles a sprite description into a
// 4292-byte sprite file.
#include "cmdline.h"
#include "description.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "spritewriter.h"

#include <cstdio>
#include <memory>

namespace {

const CommandSpec kCommand = {
    "spritebuild",
    kSpritebuildUsage,
    "Compiles a sprite description into a 4292-byte sprite file.",
    "  <input>   the sprite description to read\n"
    "  <output>  the sprite file to write\n",
    {},
};

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    int status = 0;
    if (!parseCommandLine(kCommand, argc, argv, line, status))
        return status;
    // From here on the run sees the arguments without the options.
    argc = line.argc;
    argv = line.argv.data();
    if (argc < 3) {
        reportMessage(kSpritebuildUsage, programName(argc, argv, "spritebuild"));
        return -1;
    }
    const char* inputPath = argv[1];
    const char* outputPath = argv[2];

    std::unique_ptr<FILE, int (*)(FILE*)> input(std::fopen(inputPath, "r"), std::fclose);
    if (!input) {
        reportMessage("Unable to open %s\n", inputPath);
        return -1;
    }
    // The output is created before the description is read, so it must not
    // be the description itself.
    if (outputIsInput(input.get(), outputPath)) {
        reportMessage("Output %s is the input %s\n", outputPath, inputPath);
        return -1;
    }
    OutputFile output;
    if (!openOutput(output, outputPath)) {
        reportMessage("Unable to open %s\n", outputPath);
        return -1;
    }

    SpriteFile sprite;
    if (!readDescription(input.get(), inputPath, sprite))
        return -1;  // the output is removed when it goes out of scope

    if (!writeSpriteFile(output, sprite)) {
        reportMessage("Unable to write %s\n", outputPath);
        return -1;
    }
    return 0;
}
