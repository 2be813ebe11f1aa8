#include "chunkreader.h"

#include <algorithm>
#include <string>

#include "layerdata.h"
#include "layerreader.h"
#include "mapwriter.h"
#include "tmxelement.h"

namespace {

struct Chunk {
    CellRect cells;
    std::vector<uint32_t> tiles;
};

// One row of a chunk while the layer's runs are sorted: where its cells
// stand among the chunk's.
struct ChunkRow {
    CellRun run;
    size_t chunk = 0;
    size_t first = 0;
};

bool fits32(int64_t n)
{
    return n >= INT32_MIN && n <= INT32_MAX;
}

// A chunk as messages name it: the chunk at column -16, row 0 of layer "a".
std::string chunkName(const CellRect& cells, const char* what)
{
    return "the chunk at column " + std::to_string(cells.left) + ", row " + std::to_string(cells.top) +
           " of " + what;
}

size_t widthOf(const CellRect& r)
{
    return isEmptyRect(r) ? 0 : static_cast<size_t>(r.right - r.left);
}

size_t heightOf(const CellRect& r)
{
    return isEmptyRect(r) ? 0 : static_cast<size_t>(r.bottom - r.top);
}

// A chunk's place and size, which must lie in the 32-bit range of columns
// and rows and fit a layer. False after its message.
bool readChunkPlace(const ConverterState& state, mxml_node_t* chunkElement, const char* what, CellRect& cells)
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
    cells = {values[0], values[1], values[0] + width, values[1] + height};
    const std::string named = chunkName(cells, what);
    if (!fits32(cells.left) || !fits32(cells.top) || !fits32(width) || !fits32(height) ||
        !fits32(cells.right) || !fits32(cells.bottom)) {
        reportMapError(state, "%s lies outside the 32-bit range of columns and rows", named.c_str());
        return false;
    }
    return checkLayerSize(state, named.c_str(), static_cast<int32_t>(width), static_cast<int32_t>(height));
}

// Reads the tiles of a chunk whose place is known (content, in the form
// its data element names) and grows the map's cover by it; named is how
// messages name it. False after its message.
bool readChunkTiles(ConverterState& state, mxml_node_t* data, mxml_node_t* content, const std::string& named,
                    Chunk& chunk)
{
    if (isEmptyRect(chunk.cells))
        return true;  // a chunk of no cell adds nothing
    const CellRect cover = unitedRect(state.chunkCover, chunk.cells);
    if (!layerSizeFits(cover.right - cover.left, cover.bottom - cover.top)) {
        reportMapError(state,
                       "%s makes the map's chunks cover %lld x %lld tiles, which does not fit a map file",
                       named.c_str(), static_cast<long long>(cover.right - cover.left),
                       static_cast<long long>(cover.bottom - cover.top));
        return false;
    }
    state.chunkCover = cover;
    const size_t width = widthOf(chunk.cells);
    const size_t height = heightOf(chunk.cells);
    LayerDataDetail detail;
    const LayerDataResult result = decodeChunkData(data, content, width * height, chunk.tiles, detail);
    if (result == LayerDataResult::ok)
        return true;
    reportLayerDataProblem(state, result, detail, named.c_str(), static_cast<int32_t>(width),
                           static_cast<int32_t>(height));
    return false;
}

// Whether a data element holds tiles outside any chunk: text other than
// white space, or tile elements.
bool holdsOwnTiles(mxml_node_t* data)
{
    for (mxml_node_t* child = mxmlGetFirstChild(data); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "tile"))
            return true;
        const char* text = mxmlGetType(child) == MXML_TEXT ? mxmlGetText(child, nullptr) : nullptr;
        if (text && *text)
            return true;
    }
    return false;
}

// The rows of every chunk in row order, rows top to bottom and columns left
// to right. Sorted by where they start, two rows overlap exactly when a
// pair of neighbours does; false after its message naming the later chunk
// of the first such pair.
bool sortRows(const ConverterState& state, const std::vector<Chunk>& chunks, const char* what,
              std::vector<ChunkRow>& rows)
{
    for (size_t c = 0; c < chunks.size(); ++c) {
        const CellRect& cells = chunks[c].cells;
        const size_t width = widthOf(cells);
        for (size_t r = 0; r < heightOf(cells); ++r) {
            ChunkRow row;
            row.run.column = static_cast<int32_t>(cells.left);
            row.run.row = static_cast<int32_t>(cells.top + static_cast<int64_t>(r));
            row.run.length = static_cast<uint32_t>(width);
            row.chunk = c;
            row.first = r * width;
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const ChunkRow& a, const ChunkRow& b) {
        return a.run.row != b.run.row ? a.run.row < b.run.row : a.run.column < b.run.column;
    });
    for (size_t i = 1; i < rows.size(); ++i) {
        const CellRun& before = rows[i - 1].run;
        const CellRun& run = rows[i].run;
        if (run.row != before.row || int64_t{before.column} + before.length <= run.column)
            continue;
        const size_t later = std::max(rows[i - 1].chunk, rows[i].chunk);
        reportMapError(state, "%s overlaps another chunk of the layer at column %d, row %d",
                       chunkName(chunks[later].cells, what).c_str(), run.column, run.row);
        return false;
    }
    return true;
}

// An object's position in whole tiles: its pixels from the rectangle's
// left or top edge, truncated toward zero, held at the 32-bit limits.
int32_t tileOf(int32_t pixels, int64_t origin, int32_t tileSize)
{
    const int64_t tiles = (int64_t{pixels} - origin * tileSize) / tileSize;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(tiles, INT32_MAX)));
}

// ORs the cells of runs, each shifted left by shift, into tiles that cover
// rect, which holds them.
void placeRuns(const std::vector<CellRun>& runs, const std::vector<uint32_t>& cells, unsigned shift,
               const CellRect& rect, std::vector<uint32_t>& tiles)
{
    const size_t width = widthOf(rect);
    size_t next = 0;
    for (const CellRun& run : runs) {
        const size_t at =
            static_cast<size_t>(run.row - rect.top) * width + static_cast<size_t>(run.column - rect.left);
        for (size_t i = 0; i < run.length; ++i)
            tiles[at + i] |= cells[next + i] << shift;
        next += run.length;
    }
}

}  // namespace

bool readChunkedTiles(ConverterState& state, mxml_node_t* layerElement, const char* what,
                      std::vector<CellRun>& runs, std::vector<uint32_t>& tiles)
{
    mxml_node_t* data = lastDataElement(layerElement);
    if (!data) {
        reportLayerDataProblem(state, LayerDataResult::noData, LayerDataDetail(), what, 0, 0);
        return false;
    }
    std::vector<Chunk> chunks;
    bool hasChunks = false;
    for (mxml_node_t* child = mxmlGetFirstChild(data); child; child = mxmlGetNextSibling(child)) {
        if (!isElementNamed(child, "chunk"))
            continue;
        hasChunks = true;
        Chunk chunk;
        if (!readChunkPlace(state, child, what, chunk.cells) ||
            !readChunkTiles(state, data, child, chunkName(chunk.cells, what), chunk))
            return false;
        if (!isEmptyRect(chunk.cells))
            chunks.push_back(std::move(chunk));
    }
    // Tiles written without chunks are, as the editor reads them, the
    // layer's own width x height cells from column 0, row 0.
    if (!hasChunks && holdsOwnTiles(data)) {
        int32_t width = 0;
        int32_t height = 0;
        if (!readLayerSize(state, layerElement, what, width, height))
            return false;
        Chunk chunk;
        chunk.cells = {0, 0, width, height};
        if (!readChunkTiles(state, data, data, what, chunk))
            return false;
        if (!isEmptyRect(chunk.cells))
            chunks.push_back(std::move(chunk));
    }
    std::vector<ChunkRow> rows;
    if (!sortRows(state, chunks, what, rows))
        return false;
    runs.clear();
    tiles.clear();
    for (const ChunkRow& row : rows) {
        runs.push_back(row.run);
        const std::vector<uint32_t>& cells = chunks[row.chunk].tiles;
        tiles.insert(tiles.end(), cells.begin() + static_cast<std::ptrdiff_t>(row.first),
                     cells.begin() + static_cast<std::ptrdiff_t>(row.first + row.run.length));
    }
    return true;
}

void cellOfRuns(const std::vector<CellRun>& runs, size_t index, int32_t& column, int32_t& row)
{
    for (const CellRun& run : runs) {
        if (index < run.length) {
            column = static_cast<int32_t>(run.column + static_cast<int64_t>(index));
            row = run.row;
            return;
        }
        index -= run.length;
    }
}

bool placeChunkedLayers(ConverterState& state)
{
    const bool hasChunks = !isEmptyRect(state.chunkCover);
    const CellRect cover =
        hasChunks ? state.chunkCover : CellRect{0, 0, state.declaredWidth, state.declaredHeight};
    // One layer after the other, each handed over once placed, so that no
    // more whole layers are held than the workers compress at once. The
    // cover and the declared size are both checked to fit a layer.
    for (LayerRecord& layer : state.layers) {
        if (layer.holdsNoTiles) {
            if (!compressLayerTiles(state, layer)) {
                reportMapError(state, "not enough memory to compress the map");
                return false;
            }
            continue;
        }
        std::vector<uint32_t> placed(widthOf(cover) * heightOf(cover), 0);
        placeRuns(layer.runs, layer.tiles, 0, cover, placed);
        placeRuns(layer.collisionRuns, layer.collisionTiles, 16, cover, placed);
        layer.tiles.swap(placed);
        layer.width = static_cast<int32_t>(widthOf(cover));
        layer.height = static_cast<int32_t>(heightOf(cover));
        std::vector<CellRun>().swap(layer.runs);
        std::vector<CellRun>().swap(layer.collisionRuns);
        std::vector<uint32_t>().swap(layer.collisionTiles);
        if (!compressLayerTiles(state, layer)) {
            reportMapError(state, "not enough memory to compress the map");
            return false;
        }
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
    return true;
}
