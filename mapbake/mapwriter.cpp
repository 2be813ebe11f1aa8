#include "mapwriter.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "bigendian.h"
#include "diagnostics.h"
#include "outputfile.h"
#include "turnedtiles.h"
#include "zblock.h"

namespace {

bool compressWords(std::vector<uint32_t>& words, std::vector<uint8_t>& block)
{
    toBigEndian(words.data(), static_cast<int32_t>(words.size()));
    return deflateWhole(words.data(), words.size() * sizeof(uint32_t), block) == DeflateResult::ok;
}

bool writeBlock(OutputFile& output, const std::vector<uint8_t>& block)
{
    return writeOutput(output, block.data(), block.size());
}

// Words in file byte order, compressed by a job that owns them.
std::future<CompressedBlock> compressWordsLater(ConverterState& state, std::vector<uint32_t> words)
{
    return compressLater(state, [words = std::move(words)]() mutable {
        CompressedBlock block;
        block.ok = compressWords(words, block.stream);
        return block;
    });
}

// The tile property table of a tileset: per tile the first ref of the
// tile's list, or emptyListRef for a tile without a list; a tileset with
// turned forms has their ids too, each with its original tile's list. A
// layer without a tileset (-1) gets a table of 0 tiles.
std::vector<uint32_t> buildTilePropertyTable(const ConverterState& state, int32_t tilesetIndex)
{
    std::vector<uint32_t> table;
    if (tilesetIndex >= 0) {
        const TilesetRecord& tileset = state.tilesets[static_cast<size_t>(tilesetIndex)];
        const uint32_t count = turnedTableTileCount(tileset);
        table.reserve(count);
        for (uint32_t id = 0; id < count; ++id) {
            const PropertyList* list = turnedTableList(tileset, id);
            table.push_back(static_cast<uint32_t>(!list || list->indices.empty() ? state.emptyListRef
                                                                                 : list->indices.front()));
        }
    }
    return table;
}

uint32_t tileCountOf(const ConverterState& state, int32_t tilesetIndex)
{
    if (tilesetIndex < 0)
        return 0;
    return turnedTableTileCount(state.tilesets[static_cast<size_t>(tilesetIndex)]);
}

// Layers that share a tileset carry identical tile property tables, so each
// tileset's table is compressed once, keyed by its index (-1 for layers
// without a tileset).
using TilePropertyBlocks = std::map<int32_t, std::vector<uint8_t>>;

// The tile property index, then each layer's table.
bool writeTilePropertyTables(const ConverterState& state, OutputFile& output,
                             const TilePropertyBlocks& blocks)
{
    std::vector<uint32_t> index(state.layers.size() * kIndexEntryWords);
    for (size_t i = 0; i < state.layers.size(); ++i) {
        const int32_t tilesetIndex = state.layers[i].tilesetIndex;
        index[i * kIndexEntryWords + kIndexTileCount] = tileCountOf(state, tilesetIndex);
        index[i * kIndexEntryWords + kIndexBlockSize] = static_cast<uint32_t>(blocks.at(tilesetIndex).size());
    }
    toBigEndian(index.data(), static_cast<int32_t>(index.size()));
    if (!writeOutput(output, index.data(), index.size() * sizeof(uint32_t)))
        return false;
    for (const LayerRecord& layer : state.layers) {
        if (!writeBlock(output, blocks.at(layer.tilesetIndex)))
            return false;
    }
    return true;
}

// Every count and offset of the file is a 32-bit word, and every inflated
// table length too. Each count is held to the limit divided by its entry
// size, so no product is formed that could overflow.
bool fitsMapFile(const ConverterState& state)
{
    return propertiesFitMapFile(state) && state.objects.size() <= INT32_MAX / (kObjectEntryWords * 4) &&
           state.layers.size() <= INT32_MAX / (kLayerEntryWords * 4);
}

void fillHeaderCounts(ConverterState& state)
{
    uint32_t* header = state.header;
    header[kStringPoolSizeWord] = static_cast<uint32_t>(state.poolBytes.size());
    header[kRefTableSizeWord] = static_cast<uint32_t>(kRefEntrySize * state.refs.size());
    header[kRefCountWord] = static_cast<uint32_t>(state.refs.size());
    header[kMapPropertiesRefWord] = static_cast<uint32_t>(firstRef(state.mapProperties));
    header[kObjectCountWord] = static_cast<uint32_t>(state.objects.size());
    header[kLayerCountWord] = static_cast<uint32_t>(state.layers.size());
}

std::vector<uint32_t> buildObjectTable(const ConverterState& state)
{
    std::vector<uint32_t> table;
    table.reserve(state.objects.size() * kObjectEntryWords);
    for (const ObjectRecord& object : state.objects) {
        table.push_back(static_cast<uint32_t>(object.x));
        table.push_back(static_cast<uint32_t>(object.y));
        table.push_back(static_cast<uint32_t>(object.layerIndex));
        table.push_back(static_cast<uint32_t>(firstRef(object.properties)));
    }
    return table;
}

// The layer table; every layer's tile block is collected already, since its
// length is a field of the table.
std::vector<uint32_t> buildLayerTable(const ConverterState& state)
{
    std::vector<uint32_t> table;
    const bool orthogonal = state.header[kOrientationWord] == kOrthogonal;
    table.assign(state.layers.size() * kLayerEntryWords, 0);
    for (size_t i = 0; i < state.layers.size(); ++i) {
        const LayerRecord& layer = state.layers[i];
        uint32_t* entry = &table[i * kLayerEntryWords];
        entry[kLayerWidth] = static_cast<uint32_t>(layer.width);
        entry[kLayerHeight] = static_cast<uint32_t>(layer.height);
        // A layer without a tileset takes the map's tile height.
        int32_t tileHeight = state.mapTileHeight;
        if (layer.tilesetIndex >= 0)
            tileHeight = state.tilesets[static_cast<size_t>(layer.tilesetIndex)].tileHeight;
        entry[kLayerTilesetTileHeight] = orthogonal ? 0 : static_cast<uint32_t>(tileHeight);
        entry[kLayerReserved] = 0;
        entry[kLayerPropertiesRef] = static_cast<uint32_t>(firstRef(layer.properties));
        entry[kLayerMapTileWidth] = static_cast<uint32_t>(state.mapTileWidth);
        entry[kLayerMapTileHeight] = static_cast<uint32_t>(state.mapTileHeight);
        entry[kLayerTileBlockSize] = static_cast<uint32_t>(layer.compressedTiles.size());
    }
    return table;
}

std::vector<uint32_t> buildRefWords(const ConverterState& state)
{
    std::vector<uint32_t> words;
    words.reserve(state.refs.size() * 2);
    for (const PropertyRef& ref : state.refs) {
        words.push_back(ref.keyOffset);
        words.push_back(ref.valueOffset);
    }
    return words;
}

// The blocks that follow the header: the four tables in file order, and
// the tile property tables. The tile blocks stay with their layers.
struct TableBlocks {
    std::vector<uint8_t> pool, refs, objects, layers;
    TilePropertyBlocks tileProperties;
};

// Hands every block that is still to be made to the workers at once: the
// tile blocks that the walk has not handed over (the last layer's), each
// tileset's tile property table, the pool, the ref table and the object
// table; then, as its fields need every tile block's length, the layer
// table. Once all are collected the pool and the ref table are released,
// which nothing reads after them, and the block lengths go into the header.
// False when memory runs out.
bool compressTables(ConverterState& state, TableBlocks& blocks)
{
    bool ok = true;
    for (LayerRecord& layer : state.layers) {
        if (!layerTilesStarted(layer))
            ok = compressLayerTiles(state, layer) && ok;
    }
    std::map<int32_t, std::future<CompressedBlock>> propertyJobs;
    for (const LayerRecord& layer : state.layers) {
        if (propertyJobs.count(layer.tilesetIndex) == 0)
            propertyJobs.emplace(
                layer.tilesetIndex,
                compressWordsLater(state, buildTilePropertyTable(state, layer.tilesetIndex)));
    }
    const std::vector<char>& poolBytes = state.poolBytes;
    std::future<CompressedBlock> poolJob = compressLater(state, [&poolBytes]() {
        CompressedBlock block;
        block.ok = deflateWhole(poolBytes.data(), poolBytes.size(), block.stream) == DeflateResult::ok;
        return block;
    });
    std::future<CompressedBlock> refJob = compressWordsLater(state, buildRefWords(state));
    std::future<CompressedBlock> objectJob = compressWordsLater(state, buildObjectTable(state));

    for (LayerRecord& layer : state.layers) {
        if (layer.pendingTiles.valid())
            ok = collect(layer.pendingTiles, layer.compressedTiles) && ok;
    }
    std::future<CompressedBlock> layerJob;
    if (ok)
        layerJob = compressWordsLater(state, buildLayerTable(state));
    // Every job is waited for, also after a failure, since the pool's job
    // reads the pool in place.
    for (auto& job : propertyJobs)
        ok = collect(job.second, blocks.tileProperties[job.first]) && ok;
    ok = collect(poolJob, blocks.pool) && ok;
    ok = collect(refJob, blocks.refs) && ok;
    ok = collect(objectJob, blocks.objects) && ok;
    ok = ok && collect(layerJob, blocks.layers);
    if (!ok)
        return false;
    std::vector<char>().swap(state.poolBytes);
    std::vector<PropertyRef>().swap(state.refs);

    state.header[kStringPoolBlockSizeWord] = static_cast<uint32_t>(blocks.pool.size());
    state.header[kRefTableBlockSizeWord] = static_cast<uint32_t>(blocks.refs.size());
    state.header[kObjectTableBlockSizeWord] = static_cast<uint32_t>(blocks.objects.size());
    state.header[kLayerTableBlockSizeWord] = static_cast<uint32_t>(blocks.layers.size());
    return true;
}

// The file in order: the header, the four table blocks, every layer's tile
// block, the tile property index and tables.
bool writeSections(ConverterState& state, OutputFile& output, const TableBlocks& blocks)
{
    uint32_t fileHeader[kHeaderWords];
    std::copy(state.header, state.header + kHeaderWords, fileHeader);
    toBigEndian(fileHeader, kHeaderWords);
    bool ok = writeOutput(output, fileHeader, sizeof fileHeader) && writeBlock(output, blocks.pool) &&
              writeBlock(output, blocks.refs) && writeBlock(output, blocks.objects) &&
              writeBlock(output, blocks.layers);
    for (LayerRecord& layer : state.layers) {
        ok = ok && writeBlock(output, layer.compressedTiles);
        std::vector<uint8_t>().swap(layer.compressedTiles);
    }
    return ok && writeTilePropertyTables(state, output, blocks.tileProperties);
}

}  // namespace

bool collect(std::future<CompressedBlock>& job, std::vector<uint8_t>& stream)
{
    if (!job.valid())
        return false;
    CompressedBlock block = job.get();
    stream = std::move(block.stream);
    return block.ok;
}

bool layerTilesStarted(const LayerRecord& layer)
{
    return layer.pendingTiles.valid() || !layer.compressedTiles.empty();
}

bool compressLayerTiles(ConverterState& state, LayerRecord& layer)
{
    std::vector<uint32_t> tiles;
    tiles.swap(layer.tiles);
    layer.pendingTiles = compressWordsLater(state, std::move(tiles));
    // Without workers the block is made already; taking it now reports a
    // fault where it happened.
    if (!state.options.workers || workerCount(*state.options.workers) == 0)
        return collect(layer.pendingTiles, layer.compressedTiles);
    return layer.pendingTiles.valid();
}

bool writeMapFile(ConverterState& state, const char* path, const std::function<bool()>& beforeReplace)
{
    if (!fitsMapFile(state)) {
        reportTooLargeForMapFile(state);
        return false;
    }
    OutputFile output;
    if (!openOutput(output, path)) {
        reportMessage("Unable to open %s\n", path);
        return false;
    }
    fillHeaderCounts(state);
    TableBlocks blocks;
    if (!compressTables(state, blocks)) {
        reportMapError(state, "not enough memory to compress the map");
        return false;
    }
    if (!writeSections(state, output, blocks)) {
        discardOutput(output);
        reportMessage("Unable to write %s\n", path);
        return false;
    }
    if (beforeReplace && !beforeReplace()) {
        discardOutput(output);
        return false;
    }
    if (!closeOutput(output)) {
        reportMessage("Unable to write %s\n", path);
        return false;
    }
    return true;
}
