// The map file writer: turns the whole ConverterState into one map file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapmodel.h"

// One complete level-9 zlib stream of length bytes, into block. False when
// zlib fails (no memory).
bool compressBlock(const void* data, size_t length, std::vector<uint8_t>& block);

// Makes a layer's tile block: its tiles in file byte order, compressed into
// compressedTiles, after which the tile array is released. A layer's tiles
// are final once the next ordinary layer begins (only a collision layer
// changes the layer before it), so the walk compresses each layer then, and
// the writer the last one. False when memory runs out.
bool compressLayerTiles(LayerRecord& layer);

// Writes the map file to path. False after its message ("Unable to open
// %s", "Unable to write %s", or a model too large for the format); a failed
// write leaves no file behind. The tile arrays are left in file byte order.
bool writeMapFile(ConverterState& state, const char* path);
