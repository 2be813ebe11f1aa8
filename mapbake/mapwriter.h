// The map file writer: turns the whole ConverterState into one map file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapmodel.h"

// Hands a layer's tiles to the conversion's workers, which make its tile
// block (its tiles in file byte order, compressed) while the walk goes on;
// the tile array is released. A layer's tiles are final once the next
// ordinary layer begins (only a collision layer changes the layer before
// it), so the walk hands each layer over then, and the writer the last one.
// Without workers the block is made at once into compressedTiles. False
// when memory runs out.
bool compressLayerTiles(ConverterState& state, LayerRecord& layer);

// True once the layer's tiles have been handed over for compression.
bool layerTilesStarted(const LayerRecord& layer);

// Writes the map file to path. False after its message ("Unable to open
// %s", "Unable to write %s", or a model too large for the format); a failed
// write leaves no file behind. The tile arrays are left in file byte order.
bool writeMapFile(ConverterState& state, const char* path);
