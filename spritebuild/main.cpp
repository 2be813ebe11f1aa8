// spritebuild <input> <output>: compiles a sprite description, Aseprite
// sheet data or a Tiled tileset's tile animations into a 4292-byte sprite
// file.
#include "cmdline.h"
#include "depfile.h"
#include "diagnostics.h"
#include "filehandle.h"
#include "frozentexts.h"
#include "gridsheet.h"
#include "inputform.h"
#include "sheetcells.h"
#include "spritewriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const CommandSpec kCommand = {
    "spritebuild",
    kSpritebuildUsage,
    "Compiles a sprite description, Aseprite sheet data or a Tiled tileset's animations into a sprite file.",
    "  <input>   the sprite description, Aseprite JSON data or Tiled tileset to read\n"
    "  <output>  the sprite file to write\n",
    2,
    {kDepfileOption,
     {"--sheet", "FILE.png",
      "lay the frames of Aseprite sheet data or a tileset out on a grid of their own in FILE.png"}},
};

// The sheet of a --sheet run, laid out and encoded, with the images read.
struct GridSheet {
    std::vector<uint8_t> png;
    std::vector<std::string> imagePaths;
};

// Lays out the frames that layout holds, names the sheet after sheetPath
// and encodes it; sprite gets the new cells and their size.
bool makeGridSheet(SpriteFile& sprite, const SheetSources& layout, const char* inputPath,
                   const char* sheetPath, GridSheet& sheet)
{
    RgbaImage pixels;
    if (!layOutGrid(sprite, layout, inputPath, pixels) || !storeSheetName(sprite, inputPath, sheetPath))
        return false;
    std::string why;
    if (!encodePng(pixels, kSheetSoftware, sheet.png, why)) {
        reportMessage("Unable to write %s\n", sheetPath);
        return false;
    }
    for (const SheetImage& image : layout.images)
        sheet.imagePaths.push_back(image.path);
    return true;
}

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
    const char* sheetPath = optionValue(line, "--sheet");
    SpriteFile sprite;
    SheetSources layout;
    if (!readSpriteInput(input.get(), inputPath, sprite, sheetPath ? &layout : nullptr))
        return -1;
    GridSheet sheet;
    if (sheetPath && !makeGridSheet(sprite, layout, inputPath, sheetPath, sheet))
        return -1;
    std::vector<std::string> readPaths = {inputPath};
    readPaths.insert(readPaths.end(), sheet.imagePaths.begin(), sheet.imagePaths.end());
    if (!spriteMayReplace(input.get(), inputPath, outputPath, sheet.imagePaths))
        return -1;
    if (sheetPath && !sheetMayReplace(sheetPath, outputPath, readPaths))
        return -1;

    // Both outputs are written whole before either takes its place.
    OutputFile sheetOutput;
    if (sheetPath) {
        if (!openOutput(sheetOutput, sheetPath)) {
            reportMessage("Unable to open %s\n", sheetPath);
            return -1;
        }
        if (!writeOutput(sheetOutput, sheet.png.data(), sheet.png.size())) {
            reportMessage("Unable to write %s\n", sheetPath);
            return -1;
        }
    }
    OutputFile output;
    if (!openOutput(output, outputPath)) {
        reportMessage("Unable to open %s\n", outputPath);
        return -1;
    }
    if (!writeOutput(output, &sprite, sizeof sprite)) {
        reportMessage("Unable to write %s\n", outputPath);
        return -1;
    }
    // The sheet and the sprite file that names its cells take their places
    // together, so that a signal never leaves one without the other.
    std::vector<OutputFile*> outputs = {&output};
    if (sheetPath)
        outputs.insert(outputs.begin(), &sheetOutput);
    if (!closeOutputsTogether(outputs)) {
        reportMessage("Unable to write %s\n", sheetPath && !sheetOutput.kept ? sheetPath : outputPath);
        return -1;
    }
    if (const char* depfile = optionValue(line, "--depfile")) {
        std::vector<std::string> targets = {outputPath};
        if (sheetPath)
            targets.push_back(sheetPath);
        if (!writeDepfile(depfile, targets, readPaths))
            return -1;
    }
    return 0;
}
