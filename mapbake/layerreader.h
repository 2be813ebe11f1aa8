// The layer reader of the map walk. Each layer is bound to the one tileset
// of its first non-zero tile and its ids are made local to that tileset; a
// layer named "collision" is folded into the upper 16 bits of the tiles of
// the layer before it.
#pragma once

#include <cstdint>
#include <vector>

#include <mxml.h>

#include "mapmodel.h"

// Appends one LayerRecord, or folds a collision layer into the last one.
// False, after its message, on a layer the map file cannot be made from.
bool readLayer(ConverterState& state, mxml_node_t* layerElement);

// True for a layer named exactly "collision", which changes the layer
// before it instead of becoming a layer of its own.
bool isCollisionLayer(mxml_node_t* layerElement);

// The index of the tileset that gid belongs to: the last tileset, in reading
// order, whose firstGid is not above gid (signed comparison); -1 for none.
int32_t tilesetIndexOf(const ConverterState& state, int32_t gid);

// Makes the non-zero tiles local to the tileset of the first non-zero tile
// and returns that tileset's index, or -1 when there is no non-zero tile or
// the tiles belong to several tilesets (mixed is then set).
int32_t normalizeLayer(const ConverterState& state, std::vector<uint32_t>& tiles, bool& mixed);
