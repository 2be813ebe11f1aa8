// The grid sheet that --sheet writes: every frame a direction plays, cut
// from the images the input names (however they are trimmed, packed,
// padded, spaced or turned there) and drawn once into a cell of one grid,
// so that the sprite file's cell numbers and cell size describe it. The
// readers of the editors' forms say where each frame's pixels lie; this
// module numbers the cells in the order they are first played, lays them
// out and writes the image.
#pragma once

#include "pngimage.h"
#include "spriteformat.h"

#include <cstdint>
#include <string>
#include <vector>

// The text in the Software chunk of every sheet spritebuild writes: the
// mark that lets a later run replace it.
constexpr const char* kSheetSoftware = "spritebuild";

// A source image, decoded whole.
struct SheetImage {
    std::string path;  // as opened: the input's folder joined to the name it gives
    RgbaImage pixels;
};

// Where one frame's pixels come from and where they go in its cell.
struct FrameSource {
    size_t image = 0;  // index into SheetSources::images
    // The pixels read: the frame's upright width and height, lying at x, y
    // on the image (h wide and w high when rotated).
    int64_t x = 0;
    int64_t y = 0;
    int64_t w = 0;
    int64_t h = 0;
    // Stored turned clockwise by a quarter, as sheet packers write it.
    bool rotated = false;
    // The size of the whole frame the pixels are part of; the cell is the
    // widest and tallest of these.
    int64_t frameWidth = 0;
    int64_t frameHeight = 0;
    // Where the pixels' top left goes inside the cell; with alignBottom, y
    // is ignored and the pixels stand on the cell's bottom edge.
    int64_t atX = 0;
    int64_t atY = 0;
    bool alignBottom = false;
};

struct SheetSources {
    std::vector<SheetImage> images;
    // Indexed by the cell numbers a reader stored in the sprite file's
    // frames.
    std::vector<FrameSource> frames;
};

// The path of name, as an input at inputPath gives it: relative names are
// taken from the input's folder.
std::string besideInput(const char* inputPath, const std::string& name);

// Decodes the image at path into sources once, however often it is asked
// for, and sets index to it. False after one message naming inputName and
// the image when it is missing or no PNG.
bool loadSheetImage(SheetSources& sources, const char* inputName, const std::string& path, size_t& index);

// Turns pixels of the colour rgb (0xRRGGBB) fully transparent.
void clearColour(RgbaImage& image, uint32_t rgb);

// Renumbers the cells of sprite's frames, which index sources.frames, into
// the cells of a grid in the order they are first played (directions in
// order, frames in play order), sets the cell size, and draws the grid
// into sheet: ceil(sqrt(cells)) columns and as many rows as the cells
// need. False after one message naming inputName when the sheet is too
// large to hold.
bool layOutGrid(SpriteFile& sprite, const SheetSources& sources, const char* inputName, RgbaImage& sheet);

// True when the sheet may be written to sheetPath: not a file the run read
// (readPaths, the input first), not the sprite output, and no existing file
// but an empty one or a sheet spritebuild wrote. Otherwise the refusal is
// printed.
bool sheetMayReplace(const char* sheetPath, const char* spritePath,
                     const std::vector<std::string>& readPaths);
