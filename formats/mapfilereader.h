// The read side of the map file (.wmap): decodes a whole file into plain
// records and checks every structural rule of the format on the way, so a
// damaged file yields as much of its content as can still be located, plus
// one violation per broken rule.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "mapformat.h"
#include "report.h"

struct MapRef {
    uint32_t keyOffset = 0;
    uint32_t valueOffset = 0;
};

struct MapObject {
    int32_t x = 0;
    int32_t y = 0;
    int32_t layerIndex = 0;  // -1: before every layer
    uint32_t propertiesRef = 0;
};

struct MapLayer {
    // The layer table entry.
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tilesetTileHeight = 0;
    uint32_t reserved = 0;
    uint32_t tileBlockSize = 0;
    uint32_t propertiesRef = 0;
    uint32_t mapTileWidth = 0;
    uint32_t mapTileHeight = 0;
    // The tile block: width x height words, row by row from the top left.
    uint64_t tileBlockOffset = 0;
    bool tilesRead = false;
    std::vector<uint32_t> tiles;
    // The tile property index pair and the tile property table: the first
    // ref of each tile's list, by local tile id.
    bool indexRead = false;
    uint32_t tileCount = 0;
    uint32_t tilePropertyBlockSize = 0;
    uint64_t tilePropertyBlockOffset = 0;
    bool tilePropertiesRead = false;
    std::vector<uint32_t> tileProperties;
};

// Where each section starts in the file and whether it could be read; a
// section that could not be located keeps offset 0 and read false.
struct MapSection {
    uint64_t offset = 0;
    uint64_t length = 0;  // on disk
    bool read = false;
};

struct DecodedMap {
    uint32_t header[kHeaderWords] = {};
    bool headerRead = false;
    MapSection poolBlock, refBlock, objectBlock, layerBlock, tilePropertyIndex;
    std::vector<uint8_t> pool;
    std::vector<MapRef> refs;
    // For each ref index, the index of the first terminator pair at or
    // after it (refs.size() when there is none), so a list is checked
    // without walking it.
    std::vector<uint32_t> nextTerminator;
    std::vector<MapObject> objects;
    std::vector<MapLayer> layers;
};

// Decodes file into map and adds every violation of the format to report,
// with the offset where it was found. Reading goes on past a violation for
// as long as the sections after it can still be located. True when the
// file is well formed.
bool decodeMapFile(ByteView file, DecodedMap& map, FormatReport& report);

inline bool isTerminatorRef(const MapRef& ref)
{
    return ref.keyOffset == kTerminatorWord && ref.valueOffset == kTerminatorWord;
}

// The string at offset in the pool, up to its NUL or the end of the pool;
// empty when offset lies outside.
std::string mapPoolString(const DecodedMap& map, uint32_t offset);

using MapPropertyList = std::vector<std::pair<std::string, std::string>>;

// The (key, value) pairs of the list whose first ref is first, up to its
// terminator pair or the end of the ref table. Safe on a damaged map.
MapPropertyList mapPropertyList(const DecodedMap& map, uint32_t first);

// Whether first names a list that can be followed: inside the ref table, at
// the start of a run, and ended by a terminator pair.
bool mapListIsSound(const DecodedMap& map, uint32_t first);
