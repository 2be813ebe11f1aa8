#include "gridsheet.h"

#include "diagnostics.h"
#include "dirlist.h"
#include "outputfile.h"
#include "tmxdocument.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

std::string besideInput(const char* inputPath, const std::string& name)
{
    // An empty name stays empty, so that its message names no folder.
    return name.empty() ? name : resolvePath(directoryOf(inputPath), name.c_str());
}

bool loadSheetImage(SheetSources& sources, const char* inputName, const std::string& path, size_t& index)
{
    for (size_t i = 0; i < sources.images.size(); ++i) {
        if (sources.images[i].path == path) {
            index = i;
            return true;
        }
    }
    SheetImage image;
    image.path = path;
    std::string why;
    if (!readPngFile(path.c_str(), image.pixels, why)) {
        reportMessage("%s: the sheet image %s cannot be read: %s\n", inputName, path.c_str(), why.c_str());
        return false;
    }
    index = sources.images.size();
    sources.images.push_back(std::move(image));
    return true;
}

void clearColour(RgbaImage& image, uint32_t rgb)
{
    const uint8_t red = static_cast<uint8_t>(rgb >> 16);
    const uint8_t green = static_cast<uint8_t>(rgb >> 8);
    const uint8_t blue = static_cast<uint8_t>(rgb);
    for (size_t i = 0; i + 4 <= image.pixels.size(); i += 4) {
        uint8_t* pixel = &image.pixels[i];
        if (pixel[0] == red && pixel[1] == green && pixel[2] == blue)
            std::memset(pixel, 0, 4);
    }
}

namespace {

// The largest sheet written: 256 cells of 512 x 512 pixels fit.
constexpr uint64_t kLargestSheetSide = 1u << 20;
constexpr uint64_t kLargestSheetPixels = 1u << 26;

// Copies the frame's pixels into the cell whose top left lies at cellX,
// cellY on the sheet. The readers have checked that the pixels lie on
// their image and inside the frame, and the frame inside the cell.
void drawFrame(const FrameSource& frame, const RgbaImage& image, uint32_t cellHeight, size_t cellX,
               size_t cellY, RgbaImage& sheet)
{
    const size_t w = static_cast<size_t>(frame.w);
    const size_t h = static_cast<size_t>(frame.h);
    const size_t toX = cellX + static_cast<size_t>(frame.atX);
    const size_t toY = cellY + (frame.alignBottom ? cellHeight - h : static_cast<size_t>(frame.atY));
    const size_t fromX = static_cast<size_t>(frame.x);
    const size_t fromY = static_cast<size_t>(frame.y);
    for (size_t v = 0; v < h; ++v) {
        uint8_t* to = &sheet.pixels[((toY + v) * sheet.width + toX) * 4];
        if (!frame.rotated) {
            std::memcpy(to, &image.pixels[((fromY + v) * image.width + fromX) * 4], w * 4);
            continue;
        }
        // Turned clockwise, the upright pixel (u, v) lies at (h - 1 - v, u)
        // of the stored h x w rectangle.
        const size_t storedX = fromX + h - 1 - v;
        for (size_t u = 0; u < w; ++u)
            std::memcpy(to + u * 4, &image.pixels[((fromY + u) * image.width + storedX) * 4], 4);
    }
}

}  // namespace

bool layOutGrid(SpriteFile& sprite, const SheetSources& sources, const char* inputName, RgbaImage& sheet)
{
    // The source frame of each grid cell, in the order first played.
    std::vector<size_t> cellFrames;
    std::unordered_map<int32_t, int32_t> cellOf;
    int64_t cellWidth = 1;
    int64_t cellHeight = 1;
    for (SpriteDirection& direction : sprite.directions) {
        for (uint32_t k = 0; k < direction.frameCount; ++k) {
            SpriteFrame& frame = direction.frames[k];
            const auto placed = cellOf.emplace(frame.value2, static_cast<int32_t>(cellFrames.size()));
            if (placed.second) {
                const FrameSource& source = sources.frames[static_cast<size_t>(frame.value2)];
                cellFrames.push_back(static_cast<size_t>(frame.value2));
                cellWidth = std::max(cellWidth, source.frameWidth);
                cellHeight = std::max(cellHeight, source.frameHeight);
            }
            frame.value2 = placed.first->second;
        }
    }
    const size_t cells = cellFrames.size();
    size_t columns = 1;
    while (columns * columns < cells)
        ++columns;
    const size_t rows = (cells + columns - 1) / columns;
    // At most 256 cells of sizes below 2^31, so the products fit in 64
    // bits; a frame's size comes from the input, not from an image, so the
    // sheet is bounded before it is allocated.
    const uint64_t width = static_cast<uint64_t>(cellWidth) * columns;
    const uint64_t height = static_cast<uint64_t>(cellHeight) * rows;
    if (width > kLargestSheetSide || height > kLargestSheetSide || width * height > kLargestSheetPixels ||
        !makeRgbaImage(sheet, static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
        reportMessage("%s: a grid of %zu cells of %lldx%lld pixels is too large for one sheet image\n",
                      inputName, cells, static_cast<long long>(cellWidth),
                      static_cast<long long>(cellHeight));
        return false;
    }
    for (size_t c = 0; c < cells; ++c) {
        const FrameSource& frame = sources.frames[cellFrames[c]];
        drawFrame(frame, sources.images[frame.image].pixels, static_cast<uint32_t>(cellHeight),
                  c % columns * static_cast<size_t>(cellWidth), c / columns * static_cast<size_t>(cellHeight),
                  sheet);
    }
    sprite.param1 = static_cast<int32_t>(cellWidth);
    sprite.param2 = static_cast<int32_t>(cellHeight);
    return true;
}

bool sheetMayReplace(const char* sheetPath, const char* spritePath, const std::vector<std::string>& readPaths)
{
    struct stat sheetInfo {};
    struct stat spriteInfo {};
    if (std::strcmp(sheetPath, spritePath) == 0 ||
        (stat(sheetPath, &sheetInfo) == 0 && stat(spritePath, &spriteInfo) == 0 &&
         sheetInfo.st_dev == spriteInfo.st_dev && sheetInfo.st_ino == spriteInfo.st_ino)) {
        reportMessage("--sheet %s is the output %s too; give the sheet a file of its own\n", sheetPath,
                      spritePath);
        return false;
    }
    std::vector<ReadFile> inputs;
    recordReadPaths(inputs, readPaths);
    return outputMayReplace(sheetPath, pngOutputFormat("a sheet spritebuild wrote", kSheetSoftware), inputs);
}
