#include "mapwriter.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "bigendian.h"
#include "outputfile.h"
#include "zblock.h"

namespace {

bool compressWords(std::vector<uint32_t>& words, std::vector<uint8_t>& block)
{
    toBigEndian(words.data(), static_cast<int32_t>(words.size()));
    return compressBlock(words.data(), words.size() * sizeof(uint32_t), block);
}

bool writeBlock(OutputFile& output, const std::vector<uint8_t>& block)
{
    return writeOutput(output, block.data(), block.size());
}

// The tile property table of a layer: per tile of its tileset the first ref
// of the tile's list, or emptyListRef for a tile without a list. A layer
// without a tileset gets a table of 0 tiles. Layers that share a tileset
// carry identical tables, so each tileset's table is compressed once.
bool compressTileProperties(const ConverterState& state, int32_t tilesetIndex,
                            std::map<int32_t, std::vector<uint8_t>>& byTileset,
                            std::vector<uint8_t>& block, uint32_t& tileCount)
{
    tileCount = 0;
    if (tilesetIndex >= 0)
        tileCount = static_cast<uint32_t>(state.tilesets[static_cast<size_t>(tilesetIndex)].tileCount);
    auto known = byTileset.find(tilesetIndex);
    if (known != byTileset.end()) {
        block = known->second;
        return true;
    }
    std::vector<uint32_t> table;
    if (tilesetIndex >= 0) {
        const TilesetRecord& tileset = state.tilesets[static_cast<size_t>(tilesetIndex)];
        table.reserve(tileset.tileProperties.size());
        for (const PropertyList& list : tileset.tileProperties)
            table.push_back(static_cast<uint32_t>(list.indices.empty() ? state.emptyListRef
                                                                       : list.indices.front()));
    }
    if (!compressWords(table, block))
        return false;
    byTileset.emplace(tilesetIndex, block);
    return true;
}

// Sections 7 and 8: the tile property index, then the tables.
bool writeTilePropertyTables(ConverterState& state, OutputFile& output)
{
    std::map<int32_t, std::vector<uint8_t>> byTileset;
    std::vector<uint32_t> index(state.layers.size() * kIndexEntryWords);
    for (size_t i = 0; i < state.layers.size(); ++i) {
        LayerRecord& layer = state.layers[i];
        uint32_t tileCount = 0;
        if (!compressTileProperties(state, layer.tilesetIndex, byTileset,
                                    layer.compressedTileProperties, tileCount))
            return false;
        index[i * kIndexEntryWords + kIndexTileCount] = tileCount;
        index[i * kIndexEntryWords + kIndexBlockSize] =
            static_cast<uint32_t>(layer.compressedTileProperties.size());
    }
    toBigEndian(index.data(), static_cast<int32_t>(index.size()));
    if (!writeOutput(output, index.data(), index.size() * sizeof(uint32_t)))
        return false;
    for (LayerRecord& layer : state.layers) {
        if (!writeBlock(output, layer.compressedTileProperties))
            return false;
        std::vector<uint8_t>().swap(layer.compressedTileProperties);
    }
    return true;
}

// Every count and offset of the file is a 32-bit word, and every inflated
// table length too. Each count is held to the limit divided by its entry
// size, so no product is formed that could overflow.
bool fitsMapFile(const ConverterState& state)
{
    return state.poolBytes.size() <= INT32_MAX && state.refs.size() <= INT32_MAX / kRefEntrySize &&
           state.objects.size() <= INT32_MAX / (kObjectEntryWords * 4) &&
           state.layers.size() <= INT32_MAX / (kLayerHeaderWords * 4);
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

// The layer table, with the tile block of every layer that the walk has
// not compressed yet (the last one) made on the way, since its length is a
// field of the table. False when memory runs out.
bool buildLayerTable(ConverterState& state, std::vector<uint32_t>& table)
{
    const bool orthogonal = state.header[kOrientationWord] == kOrthogonal;
    table.assign(state.layers.size() * kLayerHeaderWords, 0);
    for (size_t i = 0; i < state.layers.size(); ++i) {
        LayerRecord& layer = state.layers[i];
        uint32_t* entry = &table[i * kLayerHeaderWords];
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
        if (layer.compressedTiles.empty() && !compressLayerTiles(layer))
            return false;
        entry[kLayerTileBlockSize] = static_cast<uint32_t>(layer.compressedTiles.size());
    }
    return true;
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

// The four table blocks that follow the header, in file order.
struct TableBlocks {
    std::vector<uint8_t> pool, refs, objects, layers;
};

// Builds and compresses the tables, then releases the pool and the ref
// table, which nothing reads after them, and records the block lengths in
// the header. False when memory runs out.
bool compressTables(ConverterState& state, TableBlocks& blocks)
{
    std::vector<uint32_t> objectTable = buildObjectTable(state);
    std::vector<uint32_t> layerTable;
    if (!buildLayerTable(state, layerTable))
        return false;
    std::vector<uint32_t> refWords = buildRefWords(state);
    if (!compressBlock(state.poolBytes.data(), state.poolBytes.size(), blocks.pool) ||
        !compressWords(refWords, blocks.refs) || !compressWords(objectTable, blocks.objects) ||
        !compressWords(layerTable, blocks.layers))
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
    return ok && writeTilePropertyTables(state, output);
}

}  // namespace

bool compressLayerTiles(LayerRecord& layer)
{
    const bool ok = compressWords(layer.tiles, layer.compressedTiles);
    std::vector<uint32_t>().swap(layer.tiles);
    return ok;
}

bool compressBlock(const void* data, size_t length, std::vector<uint8_t>& block)
{
    return deflateWhole(data, length, block) == DeflateResult::ok;
}

bool writeMapFile(ConverterState& state, const char* path)
{
    if (!fitsMapFile(state)) {
        reportMapError(state, "the map has more properties, objects or layers than a map file can hold");
        return false;
    }
    OutputFile output;
    if (!openOutput(output, path)) {
        std::fprintf(stderr, "Unable to open %s\n", path);
        return false;
    }
    fillHeaderCounts(state);
    TableBlocks blocks;
    if (!compressTables(state, blocks)) {
        reportMapError(state, "not enough memory to compress the map");
        return false;
    }
    if (!writeSections(state, output, blocks) || !closeOutput(output)) {
        discardOutput(output);
        std::fprintf(stderr, "Unable to write %s\n", path);
        return false;
    }
    return true;
}
