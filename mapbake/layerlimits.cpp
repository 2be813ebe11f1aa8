/*
 * Guards the limits on a layer's tile count and words the refusals. Sizes pass from readLayerSize
 * through checkLayerSize to layerSizeFits, the one place that decides whether a size is
 * acceptable. reportLayerDataProblem stands apart from that path: it turns the result of a
 * decoding attempt into a message. It returns nothing, so the caller has to refuse the layer
 * itself.
 */
#include "layerlimits.h"

#include "tmxelement.h"

void reportLayerDataProblem(const ConverterState& state, LayerDataResult result,
                            const LayerDataDetail& detail, const char* what, int32_t width, int32_t height)
{
    // With no default case, each result is matched by name, and one that matches no case would
    // pass without a message. The size serves only the tooShort message.
    switch (result) {
    case LayerDataResult::ok:
    case LayerDataResult::fatal:
        return;
    case LayerDataResult::noData:
        reportMapError(state, "%s has no data element", what);
        return;
    case LayerDataResult::unknownEncoding:
        reportMapError(state, "%s has the data encoding \"%s\"; use base64 or csv", what, detail.encoding);
        return;
    case LayerDataResult::unknownCompression:
        reportMapError(state, "%s: Unsupported layer format! Use zlib compressed Base64", what);
        return;
    case LayerDataResult::damagedStream:
        reportMapError(state, "%s has %s data that does not inflate", what, detail.compression);
        return;
    case LayerDataResult::compressedCsv:
        reportMapError(state,
                       "%s has csv data with %s compression; csv data cannot be "
                       "compressed",
                       what, detail.compression);
        return;
    case LayerDataResult::compressedTiles:
        reportMapError(state,
                       "%s has tile elements with %s compression; tile elements cannot be "
                       "compressed",
                       what, detail.compression);
        return;
    case LayerDataResult::tooShort:
        reportMapError(state, "%s has data for fewer than its %d x %d tiles", what, width, height);
        return;
    case LayerDataResult::csvValueTooLarge:
        reportMapError(state, "%s has a csv value above 4294967295", what);
        return;
    case LayerDataResult::gidTooLarge:
        reportMapError(state, "%s has a tile gid above 4294967295", what);
        return;
    }
}

// A zero height is let through before the division, which would otherwise divide by zero. With
// height 16384, 536870911 / 16384 gives 32767, so a width of 32767 fits and 32768 does not.
bool layerSizeFits(int64_t width, int64_t height)
{
    // Tested by division, so that no product can overflow.
    return width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX &&
           (height == 0 || width <= kMaxLayerTiles / height);
}

bool checkLayerSize(const ConverterState& state, const char* what, int32_t width, int32_t height)
{
    if (layerSizeFits(width, height))
        return true;
    reportMapError(state, "%s has a size of %d x %d tiles, which does not fit a map file", what, width,
                   height);
    return false;
}

// The steps stop at the first failure, so height is not read after a bad width. Use width and
// height only after true: on false they may already hold a refused size.
bool readLayerSize(const ConverterState& state, mxml_node_t* element, const char* what, int32_t& width,
                   int32_t& height)
{
    return requireNumber(state.inputPath, element, "width", what, width) &&
           requireNumber(state.inputPath, element, "height", what, height) &&
           checkLayerSize(state, what, width, height);
}
