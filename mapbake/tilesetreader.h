// The tileset reader of the map walk: a tileset inline in the map or in a
// tileset file of its own, whose tile count comes from its image (the size
// in the image element, or the PNG file's header when the element has none)
// or, for a collection of images, from its "tilecount", and whose tiles
// carry their property lists.
#pragma once

#include <cstdint>
#include <string>

#include <mxml.h>

#include "mapmodel.h"

// Appends one TilesetRecord. False, after its message, on a tileset the map
// file cannot be made from.
bool readTileset(ConverterState& state, mxml_node_t* tilesetElement);

// Most tiles a tileset may have: its property lists are held in memory and
// its tile property table is written once per layer that uses it.
constexpr int64_t kMaxTilesetTiles = int64_t{1} << 24;

// An image path written in a document in directory (as directoryOf gives
// it), as the map file names it: relative to the output's folder,
// "/"-separated, as the editor's exports write it; an absolute path stays
// as written.
std::string imagePathForOutput(const ConverterState& state, const std::string& directory, const char* source);
