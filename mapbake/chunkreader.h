// The chunks of an infinite map. The editor keeps the tiles of such a map in
// chunks (rectangles of cells at any column and row, negative ones too), and
// a map file holds layers of one fixed size: every tile layer becomes the
// rectangle that covers all chunks of all tile layers of the map, cells no
// chunk covers empty, and every object is moved by that rectangle's offset.
//
// The rectangle is known only once the last layer has been read. Until then
// a layer keeps only the cells its chunks cover, as runs in row order, so
// that it holds no more than its chunks do however far apart they lie; the
// layer reader does everything else (flags, binding to a tileset, collision)
// on those cells when the layer is read, in the walk's order, and row order
// is the order a whole layer's cells have. At the end of the walk every
// layer is placed in the rectangle and handed over for compression one
// after the other, so both walks and every number of workers give the same
// bytes.
#pragma once

#include <cstdint>
#include <vector>

#include <mxml.h>

#include "mapmodel.h"

// Reads the chunks of a layer of an infinite map (what names it in
// messages): runs becomes the rows of its chunks in row order and tiles
// their cells one run after the other; state.chunkCover grows to hold them.
// Tiles the data element holds outside any chunk, when it has none, are
// read as the layer's own width x height cells from column 0, row 0.
// Refused, after its message: a chunk without a place or size, outside the
// 32-bit range of columns and rows, too large for a layer, that overlaps
// another chunk of the layer or makes the map's chunks cover more than a
// layer can hold, and every fault of its data.
bool readChunkedTiles(ConverterState& state, mxml_node_t* layerElement, const char* what,
                      std::vector<CellRun>& runs, std::vector<uint32_t>& tiles);

// The column and row of the cell at index among the cells of runs.
void cellOfRuns(const std::vector<CellRun>& runs, size_t index, int32_t& column, int32_t& row);

// At the end of an infinite map's walk: every layer placed in the rectangle
// that covers all chunks (the map's declared size when it has none), its
// collision runs folded in, and handed over for compression; every object
// moved by the rectangle's offset in pixels before its position becomes
// whole tiles; and the warning that names the rectangle. False after its
// message when memory runs out.
bool placeChunkedLayers(ConverterState& state);
