// An independent reader of map files, written from the format: it checks
// every length and decodes every section, so a test can look at what the
// writer produced without using any of its code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport.h"

struct ReadRef {
    uint32_t keyOffset, valueOffset;
};

struct ReadObject {
    int32_t x, y, layerIndex;
    uint32_t propertiesRef;
};

struct ReadLayer {
    uint32_t width, height, tilesetTileHeight, reserved, tileBlockSize, propertiesRef;
    uint32_t mapTileWidth, mapTileHeight;
    std::vector<uint32_t> tiles;
    uint32_t tileCount = 0;
    std::vector<uint32_t> tileProperties;  // first ref per tile
};

struct ReadMap {
    uint32_t header[12] = {};
    Bytes pool;
    std::vector<ReadRef> refs;
    std::vector<ReadObject> objects;
    std::vector<ReadLayer> layers;
};

using PropertyPairs = std::vector<std::pair<std::string, std::string>>;

// Decodes a whole map file; on failure returns false with a reason.
bool readMapFile(const Bytes& file, ReadMap& map, std::string& why);

// The properties of the list that starts at ref index first, up to the first
// terminator pair.
PropertyPairs listAt(const ReadMap& map, uint32_t first);
