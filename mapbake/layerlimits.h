// What a layer must fit and how a layer's data is refused, shared by the
// readers of ordinary and chunked layers, which both call the layer data
// decoders: the size limits of a map file's layers and the one message per
// decoding problem.
#pragma once

#include <cstdint>

#include <mxml.h>

#include "layerdata.h"
#include "mapmodel.h"

// Most tiles a layer may have: every tile block inflates to width x height
// x 4 bytes, a 32-bit length.
constexpr int64_t kMaxLayerTiles = INT32_MAX / 4;

// Whether a layer of width x height tiles fits a map file: no side
// negative, at most kMaxLayerTiles tiles.
bool layerSizeFits(int64_t width, int64_t height);

// layerSizeFits for a size read from a document; false after the message
// "<what> has a size of W x H tiles, which does not fit a map file".
bool checkLayerSize(const ConverterState& state, const char* what, int32_t width, int32_t height);

// The size in tiles of a layer, or of the map that gives its layers their
// size: the element's "width" and "height" attributes, which must fit a
// layer (checkLayerSize). False after its message.
bool readLayerSize(const ConverterState& state, mxml_node_t* element, const char* what, int32_t& width,
                   int32_t& height);

// The message for a layer data result other than ok: what names the layer
// (or chunk), width x height its size. Prints nothing for fatal, whose
// message is out already.
void reportLayerDataProblem(const ConverterState& state, LayerDataResult result,
                            const LayerDataDetail& detail, const char* what, int32_t width, int32_t height);
