/*
 * Works out how a layer is drawn and writes that to its property list as text. state.groupLooks is
 * a stack whose top already combines all the groups entered so far, so a layer or nested group is
 * laid over that one entry. A group therefore has to be entered before its content is read and
 * left afterwards. How tiles are cut comes from the tileset record alone and does not touch the
 * stack.
 */
#include "layerlooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "colourtext.h"
#include "decimaltext.h"
#include "diagnostics.h"
#include "linetext.h"
#include "tmxelement.h"

namespace {

// A number attribute of a layer's looks; fallback when missing. False
// after its message.
bool readLookNumber(const ConverterState& state, mxml_node_t* element, const char* what, const char* name,
                    double fallback, double& value)
{
    // The caller needs no word on whether the attribute was there, since the fallback stands in
    // for a missing one.
    bool present = false;
    return readDecimalAttribute(state.inputPath, element, name, what, fallback, value, present);
}

// A tint as AARRGGBB. False after its message.
bool readTint(const ConverterState& state, mxml_node_t* element, const char* what, uint32_t& tint)
{
    // Opaque white leaves every channel unchanged in multipliedTint, so an element without a tint
    // keeps the one around it.
    tint = 0xFFFFFFFF;
    const char* text = attributeOf(element, "tintcolor");
    std::string color;
    if (!text)
        return true;
    if (!readColor(state, text, what, "\"tintcolor\"", 8, color))
        return false;
    // The + 1 skips the "#" that readColor puts in front. A tintcolor of "#ff8000" comes back as
    // "#ffff8000" and becomes 0xFFFF8000.
    tint = static_cast<uint32_t>(std::strtoul(color.c_str() + 1, nullptr, 16));
    return true;
}

// Each channel of two tints multiplied, as the editor draws a tinted layer
// inside a tinted group.
uint32_t multipliedTint(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        // Adding 127 before dividing rounds to the nearest value: 0x80 with 0x80 gives (16384 +
        // 127) / 255 = 64, or 0x40. The result is at most 255, so no channel spills into the next.
        const uint32_t channel = (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) + 127) / 255;
        result |= channel << shift;
    }
    return result;
}

// The element's own looks laid over around. False after its message.
bool readLooks(const ConverterState& state, mxml_node_t* element, const char* what, const LayerLooks& around,
               LayerLooks& looks)
{
    LayerLooks own;
    uint32_t tint = 0;
    // The fallbacks are neutral, 0 for what is added and 1 for what is multiplied. Everything is
    // read before looks is written, so a failure leaves looks as it was.
    if (!readLookNumber(state, element, what, "offsetx", 0, own.offsetX) ||
        !readLookNumber(state, element, what, "offsety", 0, own.offsetY) ||
        !readLookNumber(state, element, what, "opacity", 1, own.opacity) ||
        !readLookNumber(state, element, what, "parallaxx", 1, own.parallaxX) ||
        !readLookNumber(state, element, what, "parallaxy", 1, own.parallaxY) ||
        !readTint(state, element, what, tint))
        return false;
    const char* visible = attributeOf(element, "visible");
    looks.offsetX = around.offsetX + own.offsetX;
    looks.offsetY = around.offsetY + own.offsetY;
    // Factors multiply where offsets add: a layer of opacity 0.5 in a group of 0.5 gets 0.25.
    looks.opacity = around.opacity * own.opacity;
    // Only the exact text "0" hides an element, and nothing inside a hidden group can show itself
    // again.
    looks.visible = around.visible && !(visible && std::strcmp(visible, "0") == 0);
    looks.tint = multipliedTint(around.tint, tint);
    looks.parallaxX = around.parallaxX * own.parallaxX;
    looks.parallaxY = around.parallaxY * own.parallaxY;
    return true;
}

const LayerLooks& innermostLooks(const ConverterState& state)
{
    // Static, because the function returns a reference that has to outlive the call. The other
    // reference points into groupLooks, so don't hold it across entering or leaving a group.
    static const LayerLooks none;
    return state.groupLooks.empty() ? none : state.groupLooks.back();
}

void appendNumber(ConverterState& state, const char* key, double value, PropertyList& list)
{
    appendRef(state, key, shortestDecimal(value).c_str(), list);
}

}  // namespace

bool readColor(const ConverterState& state, const char* text, const char* what, const char* role,
               size_t digits, std::string& color)
{
    HexColour parsed;
    // A colour with alpha is refused where 6 digits are asked for, rather than losing its alpha
    // silently. color is left unchanged on failure.
    if (!parseHexColour(text, parsed) || (parsed.hasAlpha && digits != 8)) {
        reportMapError(state, "%s has a %s of \"%s\", which is not a colour", what, role,
                       escapedText(text).c_str());
        return false;
    }
    color = digits == 8 ? textOf("#%02x%02x%02x%02x", parsed.alpha, parsed.red, parsed.green, parsed.blue)
                        : textOf("#%02x%02x%02x", parsed.red, parsed.green, parsed.blue);
    return true;
}

bool enterGroupLooks(ConverterState& state, mxml_node_t* groupElement)
{
    const std::string what = "group \"" + nameForMessage(groupElement) + "\"";
    LayerLooks looks;
    // A failed group is not pushed, so it must not be matched by leaveGroupLooks, which would then
    // remove the group around it.
    if (!readLooks(state, groupElement, what.c_str(), innermostLooks(state), looks))
        return false;
    state.groupLooks.push_back(looks);
    return true;
}

void leaveGroupLooks(ConverterState& state)
{
    if (!state.groupLooks.empty())
        state.groupLooks.pop_back();
}

// Values are compared after combining, so a group offset of 16 and a layer offset of -16 cancel
// out and no OFFSETX is written. Nothing is appended when reading the looks fails.
bool appendLayerLooks(ConverterState& state, mxml_node_t* layerElement, const char* what, PropertyList& list)
{
    LayerLooks looks;
    if (!readLooks(state, layerElement, what, innermostLooks(state), looks))
        return false;
    if (looks.offsetX != 0)
        appendNumber(state, "OFFSETX", looks.offsetX, list);
    if (looks.offsetY != 0)
        appendNumber(state, "OFFSETY", looks.offsetY, list);
    if (looks.opacity != 1)
        appendNumber(state, "OPACITY", looks.opacity, list);
    if (!looks.visible)
        appendRef(state, "VISIBLE", "0", list);
    if (looks.tint != 0xFFFFFFFF) {
        char tint[16];
        // The padding to 8 digits keeps the zeros of a low alpha: 0x00ff0000 becomes "#00ff0000".
        std::snprintf(tint, sizeof tint, "#%08x", looks.tint);
        appendRef(state, "TINT", tint, list);
    }
    if (looks.parallaxX != 1)
        appendNumber(state, "PARALLAXX", looks.parallaxX, list);
    if (looks.parallaxY != 1)
        appendNumber(state, "PARALLAXY", looks.parallaxY, list);
    return true;
}

void appendTilesetCut(ConverterState& state, const TilesetRecord& tileset, PropertyList& list)
{
    int32_t tileWidth = tileset.tileWidth;
    int32_t tileHeight = tileset.tileHeight;
    // A collection has no sheet: its tiles are as large as its largest
    // image, as the editor shows them.
    if (tileset.collection) {
        // Width and height are maximised separately, so images of 32 x 64 and 48 x 16 give 48 x
        // 64, a size neither has. Without images both stay 0.
        tileWidth = 0;
        tileHeight = 0;
        for (const TileImage& image : tileset.tileImages) {
            tileWidth = std::max(tileWidth, image.width);
            tileHeight = std::max(tileHeight, image.height);
        }
    }
    const auto number = [&state, &list](const char* key, int32_t value) {
        appendRef(state, key, std::to_string(value).c_str(), list);
    };
    number("TILEWIDTH", tileWidth);
    number("TILEHEIGHT", tileHeight);
    number("COLUMNS", tileset.columns);
    const struct {
        const char* key;
        int32_t value;
    } optional[] = {{"SPACING", tileset.spacing},
                    {"MARGIN", tileset.margin},
                    {"TILEOFFSETX", tileset.tileOffsetX},
                    {"TILEOFFSETY", tileset.tileOffsetY}};
    // The test is for non-zero, not positive, so negative tile offsets are written too.
    for (const auto& entry : optional) {
        if (entry.value != 0)
            number(entry.key, entry.value);
    }
    if (!tileset.transparentColor.empty())
        appendRef(state, "TRANSPARENTCOLOR", tileset.transparentColor.c_str(), list);
}
