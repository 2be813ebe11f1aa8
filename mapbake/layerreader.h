// The layer reader of the map walk. The flip and rotation flags of the tiles
// are cleared first, since the upper bits of a tile word hold its collision
// value. Each layer is then bound to the one tileset of its first non-zero
// tile and its ids are made local to that tileset, or, when its tiles come
// from several tilesets and the run splits such layers, stored as one layer
// per tileset; a layer named "collision" is folded into the upper 16 bits
// of the tiles of the layer before it (of each layer it became). The layers
// of an infinite map are read from their chunks (chunkreader.h).
#pragma once

#include <cstdint>
#include <vector>

#include <mxml.h>

#include "layerdata.h"
#include "layerlimits.h"
#include "mapmodel.h"

// Appends one LayerRecord, or folds a collision layer into the last one.
// False, after its message, on a layer the map file cannot be made from.
bool readLayer(ConverterState& state, mxml_node_t* layerElement);

// With --details, an image layer as a layer of 0 x 0 tiles: NAME, IMAGE,
// its looks, REPEATX and REPEATY where set, its own properties. Without
// it, nothing. False after its message.
bool readImageLayer(ConverterState& state, mxml_node_t* imageLayerElement);

// Appends a layer of 0 x 0 tiles for an image layer or an object group,
// with an empty list, and returns its index.
size_t appendLayerWithoutTiles(ConverterState& state);

// Begins the list of such a layer with NAME, IMAGE (when image is not
// null) and the element's looks. False after its message.
bool beginSizelessList(ConverterState& state, mxml_node_t* element, const char* image, LayerRecord& layer);

// Appends the element's own properties and the terminator to the layer's
// list. False after its message.
bool appendOwnProperties(ConverterState& state, mxml_node_t* element, LayerRecord& layer);

// True for a layer named exactly "collision", which changes the layer
// before it instead of becoming a layer of its own.
bool isCollisionLayer(mxml_node_t* layerElement);

// The index of the tileset that gid belongs to: the last tileset, in reading
// order, whose firstGid is not above gid (signed comparison); -1 for none.
int32_t tilesetIndexOf(const ConverterState& state, int32_t gid);

// Makes the non-zero tiles local to the tileset of the first non-zero tile
// and returns that tileset's index, or -1 when there is no non-zero tile or
// the tiles belong to several tilesets (mixed is then set). With found, the
// indices of the tilesets the tiles belong to go there, each once, in the
// order first met (-1 for tiles of no tileset).
int32_t normalizeLayer(const ConverterState& state, std::vector<uint32_t>& tiles, bool& mixed,
                       std::vector<int32_t>* found = nullptr);

// The editor's flip and rotation flags in the top bits of a tile id:
// horizontal, vertical, diagonal, and the 120-degree rotation of hexagonal
// maps.
constexpr uint32_t kFlipHorizontalBit = 0x80000000;
constexpr uint32_t kFlipVerticalBit = 0x40000000;
constexpr uint32_t kFlipDiagonalBit = 0x20000000;
constexpr uint32_t kRotated120Bit = 0x10000000;
constexpr uint32_t kTileFlagBits = kFlipHorizontalBit | kFlipVerticalBit | kFlipDiagonalBit | kRotated120Bit;

// Where a layer's tiles carried flags, which are cleared.
struct FlippedTiles {
    size_t count = 0;
    size_t first = 0;  // index of the first flagged tile, row by row
};

struct FlaggedCell;

// Clears the flag bits of every tile, so the ids are the tiles' own; with
// flagged, each flagged cell goes there with its word as it was.
FlippedTiles clearTileFlags(std::vector<uint32_t>& tiles, std::vector<FlaggedCell>* flagged = nullptr);
