// The tileset, layer and object readers of the map walk. Each layer is
// bound to the one tileset of its first non-zero tile and its ids are made
// local to that tileset; a layer named "collision" is folded into the upper
// 16 bits of the tiles of the layer before it.
#pragma once

#include <cstdint>
#include <vector>

#include <mxml.h>

#include "mapmodel.h"

// Each reader returns false, after its message, on input the map file
// cannot be made from.
bool readTileset(ConverterState& state, mxml_node_t* tilesetElement);
bool readLayer(ConverterState& state, mxml_node_t* layerElement);
bool readObjectGroup(ConverterState& state, mxml_node_t* groupElement);
bool readObject(ConverterState& state, mxml_node_t* objectElement);

// The index of the tileset that gid belongs to: the last tileset, in reading
// order, whose firstGid is not above gid (signed comparison); -1 for none.
int32_t tilesetIndexOf(const ConverterState& state, int32_t gid);

// Makes the non-zero tiles local to the tileset of the first non-zero tile
// and returns that tileset's index, or -1 when there is no non-zero tile or
// the tiles belong to several tilesets (mixed is then set).
int32_t normalizeLayer(const ConverterState& state, std::vector<uint32_t>& tiles, bool& mixed);

// Most tiles a tileset may have: its property lists are held in memory and
// its tile property table is written once per layer that uses it.
constexpr int64_t kMaxTilesetTiles = int64_t{1} << 24;
