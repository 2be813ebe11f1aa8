// The map file writer: turns the whole ConverterState into one map file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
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

// Runs job, which makes a block, on the conversion's workers, or at once
// on this thread when it has none.
template <class Job> std::future<CompressedBlock> compressLater(ConverterState& state, Job job)
{
    if (state.options.workers)
        return submitJob(*state.options.workers, std::move(job));
    WorkPool onThisThread;
    return submitJob(onThisThread, std::move(job));
}

// Waits for a job's block; false when the job ran out of memory or could
// not be handed over at all.
bool collect(std::future<CompressedBlock>& job, std::vector<uint8_t>& stream);

// Writes the map file to path. False after its message ("Unable to open
// %s", "Unable to write %s", or a model too large for the format); a failed
// write leaves no file behind. beforeReplace, when given, runs once the
// whole file is written and before it takes the place of path, for files
// that are to take their places with it; false from it (after its own
// message) discards the map file. The tile arrays are left in file byte
// order.
bool writeMapFile(ConverterState& state, const char* path,
                  const std::function<bool()>& beforeReplace = nullptr);
