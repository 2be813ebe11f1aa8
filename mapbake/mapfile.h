// The map file (.wmap) format, read by the game library: a 48-byte header of
// big-endian words, then zlib blocks for the string pool, the ref table, the
// object table and the layer table, one tile block per layer, the tile
// property index and one tile property block per layer.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMapMagic = 0xFF00E00E;
constexpr uint32_t kOrthogonal = 0x55555555;
constexpr uint32_t kNotOrthogonal = 0x55555566;
constexpr uint32_t kTerminatorWord = 0xFFFFFFFF;

// Word indices of the MapHeader.
enum MapHeaderWord : int {
    kMagicWord = 0,
    kOrientationWord = 1,
    kStringPoolSizeWord = 2,
    kStringPoolBlockSizeWord = 3,
    kRefTableSizeWord = 4,
    kRefTableBlockSizeWord = 5,
    kLayerCountWord = 6,
    kLayerTableBlockSizeWord = 7,
    kObjectCountWord = 8,
    kObjectTableBlockSizeWord = 9,
    kRefCountWord = 10,
    kMapPropertiesRefWord = 11,
    kHeaderWords = 12
};

// Table entries as the blocks hold them once inflated, in words, with the
// word index of each field.
constexpr size_t kRefEntrySize = 8;  // keyOffset, valueOffset

enum ObjectEntryWord : int {
    kObjectX = 0,
    kObjectY = 1,
    kObjectLayerIndex = 2,
    kObjectPropertiesRef = 3,
    kObjectEntryWords = 4
};

enum LayerHeaderWord : int {
    kLayerWidth = 0,
    kLayerHeight = 1,
    kLayerTilesetTileHeight = 2,
    kLayerReserved = 3,
    kLayerTileBlockSize = 4,
    kLayerPropertiesRef = 5,
    kLayerMapTileWidth = 6,
    kLayerMapTileHeight = 7,
    kLayerHeaderWords = 8
};

// One pair per layer in the tile property index.
enum TilePropertyIndexWord : int {
    kIndexTileCount = 0,
    kIndexBlockSize = 1,
    kIndexEntryWords = 2
};

constexpr const char* kGeneratorName = "wimbel-mapbake v.0.1b";
