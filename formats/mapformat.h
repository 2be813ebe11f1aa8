// The map file (.wmap), read by the game library: the header, then zlib
// blocks for the string pool, the ref table, the object table and the layer
// table, one tile block per layer, the tile property index (uncompressed)
// and one tile property block per layer. Every field is a big-endian 32-bit
// word; each block's compressed length is recorded in the header, the layer
// table or the tile property index, never inside the stream.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMapMagic = 0xFF00E00E;
constexpr uint32_t kOrthogonal = 0x55555555;
constexpr uint32_t kNotOrthogonal = 0x55555566;
// Both words of the ref that closes every property list.
constexpr uint32_t kTerminatorWord = 0xFFFFFFFF;

struct MapHeader {
    uint8_t magic[4];
    uint8_t orientation[4];
    uint8_t stringPoolSize[4];       // inflated
    uint8_t stringPoolBlockSize[4];  // compressed
    uint8_t refTableSize[4];         // inflated: 8 x refCount
    uint8_t refTableBlockSize[4];
    uint8_t layerCount[4];
    uint8_t layerTableBlockSize[4];
    uint8_t objectCount[4];
    uint8_t objectTableBlockSize[4];
    uint8_t refCount[4];
    uint8_t mapPropertiesRef[4];  // first ref of the map's own list
};

// The inflated ref table: one pair per ref, offsets into the string pool.
struct MapRefEntry {
    uint8_t keyOffset[4];
    uint8_t valueOffset[4];
};

// The inflated object table.
struct MapObjectEntry {
    uint8_t x[4];
    uint8_t y[4];
    uint8_t layerIndex[4];  // -1: before every layer
    uint8_t propertiesRef[4];
};

// The inflated layer table: one entry per layer, in layer order.
struct MapLayerEntry {
    uint8_t width[4];
    uint8_t height[4];
    uint8_t tilesetTileHeight[4];  // 0 in an orthogonal map
    uint8_t reserved[4];           // written as 0
    uint8_t tileBlockSize[4];      // compressed length of the layer's tile block
    uint8_t propertiesRef[4];
    uint8_t mapTileWidth[4];
    uint8_t mapTileHeight[4];
};

// The tile property index: one pair per layer, stored uncompressed.
struct MapTilePropertyIndexEntry {
    uint8_t tileCount[4];  // words in the layer's inflated tile property block
    uint8_t blockSize[4];  // compressed length of that block
};

static_assert(sizeof(MapHeader) == 48, "header layout");
static_assert(offsetof(MapHeader, layerCount) == 24, "header layout");
static_assert(offsetof(MapHeader, mapPropertiesRef) == 44, "header layout");
static_assert(sizeof(MapRefEntry) == 8, "ref layout");
static_assert(sizeof(MapObjectEntry) == 16, "object layout");
static_assert(offsetof(MapObjectEntry, propertiesRef) == 12, "object layout");
static_assert(sizeof(MapLayerEntry) == 32, "layer layout");
static_assert(offsetof(MapLayerEntry, tileBlockSize) == 16, "layer layout");
static_assert(offsetof(MapLayerEntry, mapTileHeight) == 28, "layer layout");
static_assert(sizeof(MapTilePropertyIndexEntry) == 8, "index layout");

// The writer builds the header and the tables as arrays of host-order words
// before it converts them, and the reader keeps the header that way: a
// field's word is its byte offset divided by 4.
constexpr int mapWordIndex(size_t offset)
{
    return static_cast<int>(offset / 4);
}

enum MapHeaderWord : int {
    kMagicWord = mapWordIndex(offsetof(MapHeader, magic)),
    kOrientationWord = mapWordIndex(offsetof(MapHeader, orientation)),
    kStringPoolSizeWord = mapWordIndex(offsetof(MapHeader, stringPoolSize)),
    kStringPoolBlockSizeWord = mapWordIndex(offsetof(MapHeader, stringPoolBlockSize)),
    kRefTableSizeWord = mapWordIndex(offsetof(MapHeader, refTableSize)),
    kRefTableBlockSizeWord = mapWordIndex(offsetof(MapHeader, refTableBlockSize)),
    kLayerCountWord = mapWordIndex(offsetof(MapHeader, layerCount)),
    kLayerTableBlockSizeWord = mapWordIndex(offsetof(MapHeader, layerTableBlockSize)),
    kObjectCountWord = mapWordIndex(offsetof(MapHeader, objectCount)),
    kObjectTableBlockSizeWord = mapWordIndex(offsetof(MapHeader, objectTableBlockSize)),
    kRefCountWord = mapWordIndex(offsetof(MapHeader, refCount)),
    kMapPropertiesRefWord = mapWordIndex(offsetof(MapHeader, mapPropertiesRef)),
    kHeaderWords = mapWordIndex(sizeof(MapHeader))
};

constexpr size_t kRefEntrySize = sizeof(MapRefEntry);

enum ObjectEntryWord : int {
    kObjectX = mapWordIndex(offsetof(MapObjectEntry, x)),
    kObjectY = mapWordIndex(offsetof(MapObjectEntry, y)),
    kObjectLayerIndex = mapWordIndex(offsetof(MapObjectEntry, layerIndex)),
    kObjectPropertiesRef = mapWordIndex(offsetof(MapObjectEntry, propertiesRef)),
    kObjectEntryWords = mapWordIndex(sizeof(MapObjectEntry))
};

enum LayerEntryWord : int {
    kLayerWidth = mapWordIndex(offsetof(MapLayerEntry, width)),
    kLayerHeight = mapWordIndex(offsetof(MapLayerEntry, height)),
    kLayerTilesetTileHeight = mapWordIndex(offsetof(MapLayerEntry, tilesetTileHeight)),
    kLayerReserved = mapWordIndex(offsetof(MapLayerEntry, reserved)),
    kLayerTileBlockSize = mapWordIndex(offsetof(MapLayerEntry, tileBlockSize)),
    kLayerPropertiesRef = mapWordIndex(offsetof(MapLayerEntry, propertiesRef)),
    kLayerMapTileWidth = mapWordIndex(offsetof(MapLayerEntry, mapTileWidth)),
    kLayerMapTileHeight = mapWordIndex(offsetof(MapLayerEntry, mapTileHeight)),
    kLayerEntryWords = mapWordIndex(sizeof(MapLayerEntry))
};

enum TilePropertyIndexWord : int {
    kIndexTileCount = mapWordIndex(offsetof(MapTilePropertyIndexEntry, tileCount)),
    kIndexBlockSize = mapWordIndex(offsetof(MapTilePropertyIndexEntry, blockSize)),
    kIndexEntryWords = mapWordIndex(sizeof(MapTilePropertyIndexEntry))
};
