// The chunks of an infinite map. The editor keeps the tiles of such a map in
// chunks (rectangles of cells at any column and row, negative ones too), and
// a map file holds layers of one fixed size: every tile layer becomes the
// rectangle that covers all chunks of all tile layers of the map, cells no
// chunk covers empty, and every object is moved by that rectangle's offset.
//
// The rectangle is known only once the last layer has been read, so a layer
// keeps the rectangle of its own chunks until the walk ends; everything else
// the layer reader does (flags, binding to a tileset, collision) is done when
// the layer is read, in the walk's order. At the end of the walk every layer
// is placed in the whole rectangle and only then handed over for
// compression, so both walks and every number of workers give the same
// bytes.
#pragma once

#include <cstdint>
#include <vector>

#include <mxml.h>

#include "mapmodel.h"

// Reads the chunks of a layer of an infinite map (what names it in
// messages): tiles becomes the rectangle rect that covers the layer's own
// chunks, row by row, cells no chunk covers 0, and state.chunkCover grows to
// hold them. Refused, after its message: a chunk without a place or size,
// outside the 32-bit range of columns and rows, too large for a layer, that
// overlaps another chunk of the layer or makes the map's chunks cover more
// than a layer can hold, and every fault of its data.
bool readChunkedTiles(ConverterState& state, mxml_node_t* layerElement, const char* what, CellRect& rect,
                      std::vector<uint32_t>& tiles);

// The cells a layer's tiles cover.
CellRect layerRect(const LayerRecord& layer);

// Widens the tiles of a chunked layer to cover rect, which holds its own
// rectangle: each tile keeps its column and row, new cells are empty.
void placeLayerTiles(LayerRecord& layer, const CellRect& rect);

// At the end of an infinite map's walk: every layer placed in the rectangle
// that covers all chunks (the map's declared size when it has none), every
// object moved by its offset in pixels before its position becomes whole
// tiles, and the warning that names the rectangle.
void placeChunkedLayers(ConverterState& state);
