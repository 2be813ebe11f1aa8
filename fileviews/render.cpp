/*
 * Turns a map or sprite file into a PNG on disk. Both render functions decode the bytes, stop with
 * a message when the decoder refuses them, build the whole picture in memory and pass it to
 * writePicture with the paths of the files it was made from. The output path is not touched before
 * the picture is complete, so a failure while decoding or drawing leaves an existing file there as
 * it was. drawSprite reports nothing itself; its caller prints the message it sets.
 */
#include "render.h"

#include <cerrno>
#include <cstring>

#include "diagnostics.h"
#include "inputs.h"
#include "outputfile.h"
#include "spritefilereader.h"

namespace {

// Goes into each PNG and into the check on an existing output file, so the two must stay the same
// text for an earlier picture to be recognised and replaced.
constexpr const char* kSoftware = "wimbel-inspect";

}  // namespace

bool writePicture(const char* path, const RgbaImage& picture, const std::vector<std::string>& inputs)
{
    std::vector<ReadFile> read;
    recordReadPaths(read, inputs);
    // Asked before encoding, so a refused path costs no work and opens nothing.
    if (!outputMayReplace(path, pngOutputFormat("an image wimbel-inspect wrote", kSoftware), read))
        return false;
    std::vector<uint8_t> png;
    std::string why;
    if (!encodePng(picture, kSoftware, png, why)) {
        reportMessage("%s: cannot encode the picture: %s\n", path, why.c_str());
        return false;
    }
    OutputFile output;
    if (!openOutput(output, path)) {
        reportMessage("%s: cannot write: %s\n", path, std::strerror(errno));
        return false;
    }
    // The close is reached only after a complete write, and its failure counts as a failed write
    // too.
    if (!writeOutput(output, png.data(), png.size()) || !closeOutput(output)) {
        reportMessage("%s: cannot write: %s\n", path, std::strerror(errno));
        return false;
    }
    return true;
}

bool renderMapFile(const char* outPath, const char* mapPath, ByteView file, const RenderOptions& options)
{
    DecodedMap map;
    FormatReport report;
    if (!decodeMapFile(file, map, report)) {
        printViolations(mapPath, report);
        reportMessage("%s: not a well-formed map file; nothing drawn\n", mapPath);
        return false;
    }
    MapPicture result;
    std::string message;
    if (!renderMap(map, mapPath, imageFolderOf(mapPath), options, result, message)) {
        // The message may hold file names with percent signs, so it is passed as an argument and
        // not as the format; it already ends in its line feed.
        reportMessage("%s", message.c_str());
        return false;
    }
    std::vector<std::string> inputs = result.imagesRead;
    inputs.emplace_back(mapPath);
    if (!writePicture(outPath, result.picture, inputs))
        return false;
    // Printed only once the picture is written, so a failed run puts no legend on standard output.
    for (const CollisionColour& c : result.legend)
        std::printf("collision %u: #%02X%02X%02X, %llu cells\n", c.value, c.colour.r, c.colour.g, c.colour.b,
                    static_cast<unsigned long long>(c.cells));
    return true;
}

bool drawSprite(const DecodedSprite& sprite, const char* spriteName, const RgbaImage& sheet,
                uint64_t pixelLimit, RgbaImage& picture, std::string& message)
{
    const int32_t cellWidth = sprite.param1, cellHeight = sprite.param2;
    // The lower bounds keep the divisions by the cell size below from dividing by zero.
    if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > 4096 || cellHeight > 4096) {
        message =
            textOf("%s: its cells of %d x %d pixels cannot be drawn\n", spriteName, cellWidth, cellHeight);
        return false;
    }
    // Each frame stands in a column wide enough for its cell and its label,
    // each direction's row led by the direction's number.
    constexpr uint32_t kGap = 2;
    // This first pass only measures. It must skip the same directions as the drawing pass, or the
    // rows would not fit the picture.
    uint32_t labelWidth = 0, rows = 0, columns = 0;
    for (const DecodedSpriteDirection& d : sprite.directions) {
        if (d.frameCount == 0)
            continue;
        ++rows;
        columns = std::max(columns, heldFrameCount(d));
        // The widest label counts by its characters, a minus sign included: 120 takes three glyph
        // advances.
        for (uint32_t k = 0; k < heldFrameCount(d); ++k)
            labelWidth =
                std::max(labelWidth, uint32_t(std::to_string(d.frames[k].value1).size()) * kGlyphAdvance);
    }
    if (rows == 0) {
        message = textOf("%s has no frames to draw\n", spriteName);
        return false;
    }
    const uint32_t headWidth = 2 * kGlyphAdvance + kGap;
    // With cells 32 pixels wide and narrower labels, a column takes 32 + 2 = 34 pixels.
    const uint32_t columnWidth = std::max(uint32_t(cellWidth), labelWidth) + kGap;
    const uint32_t rowHeight = uint32_t(cellHeight) + 1 + kGlyphHeight + kGap;
    // Multiplied in 64 bits, so a large frame count cannot wrap round to a small size that passes
    // the limit.
    const uint64_t width = headWidth + uint64_t{columns} * columnWidth, height = uint64_t{rows} * rowHeight;
    if (width * height > pixelLimit || !makeRgbaImage(picture, uint32_t(width), uint32_t(height))) {
        message = textOf("%s: the picture would be %lld x %lld pixels, more than %llu\n", spriteName,
                         static_cast<long long>(width), static_cast<long long>(height),
                         static_cast<unsigned long long>(pixelLimit));
        return false;
    }
    const Colour ink{0, 0, 0, 255};
    // Only whole cells count: a sheet 100 pixels wide with cells of 32 has 3 columns, and the last
    // 4 pixels are left out.
    const uint32_t sheetColumns = sheet.width / uint32_t(cellWidth);
    const uint32_t sheetRows = sheet.height / uint32_t(cellHeight);
    // Counts drawn rows, not directions: when only directions 0 and 2 have frames, direction 2
    // stands in row 1 and its label tells which it is.
    uint32_t row = 0;
    for (int direction = 0; direction < kSpriteDirections; ++direction) {
        const DecodedSpriteDirection& d = sprite.directions[direction];
        if (d.frameCount == 0)
            continue;
        const int64_t top = int64_t{row} * rowHeight;
        drawText(picture, std::to_string(direction), 0, top, ink);
        for (uint32_t k = 0; k < heldFrameCount(d); ++k) {
            const int64_t left = headWidth + int64_t{k} * columnWidth;
            // Cells are numbered from 0 along the sheet's rows. With 3 columns of 32 x 32 cells,
            // cell 7 is column 1, row 2, cut from (32, 64).
            const int32_t cell = d.frames[k].value2;
            // A cell outside the sheet shows nothing, as the game finds nothing there.
            if (cell >= 0 && sheetColumns > 0 && uint32_t(cell) / sheetColumns < sheetRows) {
                const ImagePart part{&sheet, uint32_t(cell) % sheetColumns * uint32_t(cellWidth),
                                     uint32_t(cell) / sheetColumns * uint32_t(cellHeight),
                                     uint32_t(cellWidth), uint32_t(cellHeight)};
                drawPart(picture, part, left, top, Look());
            }
            // Drawn even when the cell is outside the sheet, so the frame keeps its column and its
            // time.
            drawText(picture, std::to_string(d.frames[k].value1), left, top + cellHeight + 1, ink);
        }
        ++row;
    }
    return true;
}

bool renderSpriteFile(const char* outPath, const char* spritePath, ByteView file, const char* sheetPath,
                      const RenderOptions& options)
{
    DecodedSprite sprite;
    FormatReport report;
    if (!decodeSpriteFile(file, sprite, report)) {
        printViolations(spritePath, report);
        reportMessage("%s: not a well-formed sprite file; nothing drawn\n", spritePath);
        return false;
    }
    RgbaImage sheet;
    std::string why;
    if (!readPngFile(sheetPath, sheet, why)) {
        reportMessage("%s: cannot read image %s: %s\n", spritePath, sheetPath, why.c_str());
        return false;
    }
    RgbaImage picture;
    std::string message;
    if (!drawSprite(sprite, spritePath, sheet, options.pixelLimit, picture, message)) {
        reportMessage("%s", message.c_str());
        return false;
    }
    // Enlarged after drawing, so cells, labels and gaps all grow by the same factor.
    if (!enlargePicture(picture, options.scale)) {
        reportMessage("%s: not enough memory to draw it\n", spritePath);
        return false;
    }
    return writePicture(outPath, picture, {spritePath, sheetPath});
}
