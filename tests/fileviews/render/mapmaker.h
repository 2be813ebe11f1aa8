// Map files written by the test itself, carrying whatever entries a test
// gives: the drawing entries of a map converted with mapbake --details made
// by hand, so that the picture of each case is known without the converter.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"

using Entries = std::vector<std::pair<std::string, std::string>>;

struct MadeLayer {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> tiles;  // width x height words
    Entries entries;
    std::vector<Entries> tileLists;  // the tile property table, one list per tile
};

struct MadeObject {
    int32_t x = 0, y = 0;  // in tiles
    int32_t layerIndex = -1;
    Entries entries;
};

struct MadeMap {
    bool orthogonal = true;
    uint32_t tileWidth = 8, tileHeight = 8;
    Entries entries;  // the map's own list, before the generator entry
    std::vector<MadeLayer> layers;
    std::vector<MadeObject> objects;
};

// The map file's bytes, every block made by zlib at level 9.
Bytes makeMapFile(const MadeMap& map);
