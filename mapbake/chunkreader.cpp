#include "chunkreader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "layerdata.h"
#include "layerreader.h"
#include "tmxelement.h"

namespace {

struct Chunk {
    mxml_node_t* element = nullptr;
    CellRect cells;
};

bool fits32(int64_t n)
{
    return n >= INT32_MIN && n <= INT32_MAX;
}

// A chunk as messages name it: the chunk at column -16, row 0 of layer "a".
std::string chunkName(const Chunk& chunk, const char* what)
{
    return "the chunk at column " + std::to_string(chunk.cells.left) + ", row " +
           std::to_string(chunk.cells.top) + " of " + what;
}

// A chunk's place and size, which must lie in the 32-bit range of columns
// and rows and fit a layer. False after its message.
bool readChunkPlace(const ConverterState& state, mxml_node_t* chunkElement, const char* what, Chunk& chunk)
{
    const char* const names[] = {"x", "y", "width", "height"};
    int64_t values[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (!wideNumberAttribute(chunkElement, names[i], values[i])) {
            reportMapError(state, "%s has a chunk without a \"%s\" attribute", what, names[i]);
            return false;
        }
    }
    const int64_t width = values[2];
    const int64_t height = values[3];
    chunk.element = chunkElement;
    chunk.cells = {values[0], values[1], values[0] + width, values[1] + height};
    const std::string named = chunkName(chunk, what);
    if (!fits32(chunk.cells.left) || !fits32(chunk.cells.top) || !fits32(width) || !fits32(height) ||
        !fits32(chunk.cells.right) || !fits32(chunk.cells.bottom)) {
        reportMapError(state, "%s lies outside the 32-bit range of columns and rows", named.c_str());
        return false;
    }
    if (!layerSizeFits(width, height)) {
        reportMapError(state, "%s has a size of %d x %d tiles, which does not fit a map file", named.c_str(),
                       static_cast<int32_t>(width), static_cast<int32_t>(height));
        return false;
    }
    return true;
}

size_t widthOf(const CellRect& r)
{
    return isEmptyRect(r) ? 0 : static_cast<size_t>(r.right - r.left);
}

size_t heightOf(const CellRect& r)
{
    return isEmptyRect(r) ? 0 : static_cast<size_t>(r.bottom - r.top);
}

// Marks the cells of a chunk as covered; false after its message when one
// of them is covered already.
bool coverChunk(const ConverterState& state, const Chunk& chunk, const CellRect& rect,
                std::vector<char>& covered, const std::string& named)
{
    const size_t width = widthOf(chunk.cells);
    const size_t column = static_cast<size_t>(chunk.cells.left - rect.left);
    const size_t row = static_cast<size_t>(chunk.cells.top - rect.top);
    for (size_t r = 0; r < heightOf(chunk.cells); ++r) {
        char* cell = &covered[(row + r) * widthOf(rect) + column];
        for (size_t c = 0; c < width; ++c) {
            if (cell[c]) {
                reportMapError(state, "%s overlaps another chunk of the layer at column %lld, row %lld",
                               named.c_str(),
                               static_cast<long long>(chunk.cells.left) + static_cast<long long>(c),
                               static_cast<long long>(chunk.cells.top) + static_cast<long long>(r));
                return false;
            }
            cell[c] = 1;
        }
    }
    return true;
}

// Copies tiles that cover from into to, which holds from; row by row.
void copyRows(const std::vector<uint32_t>& tiles, const CellRect& from, std::vector<uint32_t>& out,
              const CellRect& to)
{
    const size_t width = widthOf(from);
    const size_t column = static_cast<size_t>(from.left - to.left);
    const size_t row = static_cast<size_t>(from.top - to.top);
    for (size_t r = 0; r < heightOf(from); ++r)
        std::copy_n(tiles.begin() + static_cast<std::ptrdiff_t>(r * width), width,
                    out.begin() + static_cast<std::ptrdiff_t>((row + r) * widthOf(to) + column));
}

// An object's position in whole tiles: its pixels from the rectangle's
// left or top edge, truncated toward zero, held at the 32-bit limits.
int32_t tileOf(int32_t pixels, int64_t origin, int32_t tileSize)
{
    const int64_t tiles = (int64_t{pixels} - origin * tileSize) / tileSize;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(tiles, INT32_MAX)));
}

}  // namespace

bool readChunkedTiles(ConverterState& state, mxml_node_t* layerElement, const char* what, CellRect& rect,
                      std::vector<uint32_t>& tiles)
{
    mxml_node_t* data = lastDataElement(layerElement);
    if (!data) {
        reportLayerDataProblem(state, LayerDataResult::noData, LayerDataDetail(), what, 0, 0);
        return false;
    }
    // Every chunk's place first, so that the layer's rectangle is known
    // before a tile is placed; a chunk of no cell adds nothing.
    std::vector<Chunk> chunks;
    rect = CellRect();
    for (mxml_node_t* child = mxmlGetFirstChild(data); child; child = mxmlGetNextSibling(child)) {
        if (!isElementNamed(child, "chunk"))
            continue;
        Chunk chunk;
        if (!readChunkPlace(state, child, what, chunk))
            return false;
        if (isEmptyRect(chunk.cells))
            continue;
        const CellRect cover = unitedRect(state.chunkCover, chunk.cells);
        if (!layerSizeFits(cover.right - cover.left, cover.bottom - cover.top)) {
            reportMapError(state,
                           "%s makes the map's chunks cover %lld x %lld tiles, which does not fit a map file",
                           chunkName(chunk, what).c_str(), static_cast<long long>(cover.right - cover.left),
                           static_cast<long long>(cover.bottom - cover.top));
            return false;
        }
        state.chunkCover = cover;
        rect = unitedRect(rect, chunk.cells);
        chunks.push_back(chunk);
    }
    // The layer's rectangle lies inside the map's cover, so it fits a layer.
    tiles.assign(widthOf(rect) * heightOf(rect), 0);
    std::vector<char> covered(tiles.size(), 0);
    std::vector<uint32_t> chunkTiles;
    for (const Chunk& chunk : chunks) {
        const std::string named = chunkName(chunk, what);
        if (!coverChunk(state, chunk, rect, covered, named))
            return false;
        const auto width = static_cast<int32_t>(widthOf(chunk.cells));
        const auto height = static_cast<int32_t>(heightOf(chunk.cells));
        LayerDataDetail detail;
        const LayerDataResult result = decodeChunkData(
            data, chunk.element, widthOf(chunk.cells) * heightOf(chunk.cells), chunkTiles, detail);
        if (result != LayerDataResult::ok) {
            reportLayerDataProblem(state, result, detail, named.c_str(), width, height);
            return false;
        }
        copyRows(chunkTiles, chunk.cells, tiles, rect);
    }
    return true;
}

CellRect layerRect(const LayerRecord& layer)
{
    return {layer.left, layer.top, int64_t{layer.left} + layer.width, int64_t{layer.top} + layer.height};
}

void placeLayerTiles(LayerRecord& layer, const CellRect& rect)
{
    const CellRect own = layerRect(layer);
    if (own.left == rect.left && own.top == rect.top && widthOf(own) == widthOf(rect) &&
        heightOf(own) == heightOf(rect))
        return;
    std::vector<uint32_t> placed(widthOf(rect) * heightOf(rect), 0);
    if (!isEmptyRect(own))
        copyRows(layer.tiles, own, placed, rect);
    layer.tiles.swap(placed);
    // Every rectangle placed in lies inside the map's cover or its
    // declared size, both checked to fit a layer.
    layer.left = static_cast<int32_t>(rect.left);
    layer.top = static_cast<int32_t>(rect.top);
    layer.width = static_cast<int32_t>(widthOf(rect));
    layer.height = static_cast<int32_t>(heightOf(rect));
}

void placeChunkedLayers(ConverterState& state)
{
    const bool hasChunks = !isEmptyRect(state.chunkCover);
    const CellRect cover =
        hasChunks ? state.chunkCover : CellRect{0, 0, state.declaredWidth, state.declaredHeight};
    for (LayerRecord& layer : state.layers) {
        if (layer.chunked)
            placeLayerTiles(layer, cover);
    }
    for (ObjectRecord& object : state.objects) {
        object.x = tileOf(object.pixelX, cover.left, state.mapTileWidth);
        object.y = tileOf(object.pixelY, cover.top, state.mapTileHeight);
    }
    if (hasChunks)
        reportMapWarning(state,
                         "the map is infinite; stored as the %lld x %lld tiles from column %lld, row %lld "
                         "that its chunks cover",
                         static_cast<long long>(widthOf(cover)), static_cast<long long>(heightOf(cover)),
                         static_cast<long long>(cover.left), static_cast<long long>(cover.top));
}
