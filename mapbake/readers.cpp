#include "readers.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "layerdata.h"
#include "mapwriter.h"

namespace {

// A layer's or object's name in messages.
const char* nameForMessage(mxml_node_t* element)
{
    const char* name = attributeOf(element, "name");
    return name ? name : "";
}

bool requireNumber(ConverterState& state, mxml_node_t* element, const char* attribute,
                   const char* what, int32_t& value)
{
    if (numberAttribute(element, attribute, value))
        return true;
    reportMapError(state, "%s has no \"%s\" attribute", what, attribute);
    return false;
}

bool readImage(ConverterState& state, TilesetRecord& tileset, mxml_node_t* image, const char* what)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!requireNumber(state, image, "width", what, width) ||
        !requireNumber(state, image, "height", what, height))
        return false;
    if (tileset.tileWidth == 0 || tileset.tileHeight == 0) {
        reportMapError(state, "%s has a tile size of 0", what);
        return false;
    }
    const int64_t pixels = int64_t{width} * height;
    if (width < 0 || height < 0 || tileset.tileWidth < 0 || tileset.tileHeight < 0 ||
        pixels > INT32_MAX) {
        reportMapError(state, "%s has an image of %d x %d pixels with %d x %d tiles, which "
                       "does not give a tile count", what, width, height, tileset.tileWidth,
                       tileset.tileHeight);
        return false;
    }
    const int64_t tileCount = pixels / tileset.tileWidth / tileset.tileHeight;
    if (tileCount > kMaxTilesetTiles) {
        reportMapError(state, "%s has %lld tiles, more than the %lld a tileset may have", what,
                       static_cast<long long>(tileCount), static_cast<long long>(kMaxTilesetTiles));
        return false;
    }
    // A second image replaces the tile lists of the first.
    tileset.tileCount = static_cast<int32_t>(tileCount);
    tileset.tileProperties.assign(static_cast<size_t>(tileCount), PropertyList());
    return true;
}

}  // namespace

bool readTileset(ConverterState& state, mxml_node_t* tilesetElement)
{
    char what[64];
    std::snprintf(what, sizeof what, "tileset %zu", state.tilesets.size() + 1);
    if (const char* source = attributeOf(tilesetElement, "source")) {
        reportMapError(state, "%s refers to the external tileset \"%s\", which is not "
                       "supported; embed the tileset in the map", what, source);
        return false;
    }
    TilesetRecord tileset;
    if (!requireNumber(state, tilesetElement, "firstgid", what, tileset.firstGid) ||
        !requireNumber(state, tilesetElement, "tilewidth", what, tileset.tileWidth) ||
        !requireNumber(state, tilesetElement, "tileheight", what, tileset.tileHeight))
        return false;
    state.tilesets.push_back(std::move(tileset));
    TilesetRecord& record = state.tilesets.back();

    for (mxml_node_t* child = mxmlGetFirstChild(tilesetElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "image")) {
            if (!readImage(state, record, child, what))
                return false;
        } else if (isElementNamed(child, "tile")) {
            int32_t id = 0;
            if (!requireNumber(state, child, "id", "a tile element", id))
                return false;
            // Tiles outside the image, among them every tile before it, are ignored.
            if (id < 0 || id >= record.tileCount)
                continue;
            PropertyList& list = record.tileProperties[static_cast<size_t>(id)];
            for (mxml_node_t* p = mxmlGetFirstChild(child); p; p = mxmlGetNextSibling(p)) {
                if (isElementNamed(p, "properties"))
                    readProperties(state, p, list);
            }
            appendRef(state, nullptr, nullptr, list);
        }
    }
    return true;
}

int32_t tilesetIndexOf(const ConverterState& state, int32_t gid)
{
    size_t index = 0;
    while (index < state.tilesets.size() && gid >= state.tilesets[index].firstGid)
        ++index;
    return static_cast<int32_t>(index) - 1;
}

int32_t normalizeLayer(const ConverterState& state, std::vector<uint32_t>& tiles, bool& mixed)
{
    int32_t index = -1;
    mixed = false;
    uint32_t firstGid = 0;
    for (uint32_t& value : tiles) {
        if (value == 0)
            continue;
        const int32_t own = tilesetIndexOf(state, static_cast<int32_t>(value));
        if (index < 0) {
            index = own;
            if (index < 0)
                return -1;  // the caller refuses a layer whose first tile has no tileset
            firstGid = static_cast<uint32_t>(state.tilesets[static_cast<size_t>(index)].firstGid);
        }
        if (own != index)
            mixed = true;
        value -= firstGid;
    }
    return mixed ? -1 : index;
}

bool readLayer(ConverterState& state, mxml_node_t* layerElement)
{
    const char* name = nameForMessage(layerElement);
    char what[300];
    std::snprintf(what, sizeof what, "layer \"%.256s\"", name);

    int32_t width = 0;
    int32_t height = 0;
    if (!requireNumber(state, layerElement, "width", what, width) ||
        !requireNumber(state, layerElement, "height", what, height))
        return false;
    const int64_t tileCount = int64_t{width} * height;
    if (width < 0 || height < 0 || tileCount * 4 > INT32_MAX) {
        reportMapError(state, "%s has a size of %d x %d tiles, which does not fit a map file",
                       what, width, height);
        return false;
    }

    const bool isCollision = std::strcmp(name, "collision") == 0;
    if (!isCollision && !state.layers.empty() && state.layers.back().compressedTiles.empty() &&
        !compressLayerTiles(state.layers.back())) {
        reportMapError(state, "not enough memory to compress the layer before %s", what);
        return false;
    }

    std::vector<uint32_t> tiles;
    const char* encoding = nullptr;
    switch (decodeLayerData(layerElement, static_cast<size_t>(tileCount), tiles, encoding)) {
    case LayerDataResult::ok:
        break;
    case LayerDataResult::fatal:
        return false;
    case LayerDataResult::noData:
        reportMapError(state, "%s has no data element", what);
        return false;
    case LayerDataResult::corruptZlib:
        reportMapError(state, "%s has zlib data that does not inflate", what);
        return false;
    case LayerDataResult::unknownEncoding:
        reportMapError(state, "%s has the data encoding \"%s\"; use base64 or csv", what, encoding);
        return false;
    case LayerDataResult::compressedCsv:
        reportMapError(state, "%s has csv data with zlib compression; csv data cannot be "
                       "compressed", what);
        return false;
    case LayerDataResult::tooShort:
        reportMapError(state, "%s has data for fewer than its %d x %d tiles", what, width, height);
        return false;
    case LayerDataResult::valueTooLarge:
        reportMapError(state, "%s has a csv value above 4294967295", what);
        return false;
    }

    bool mixed = false;
    const int32_t tilesetIndex = normalizeLayer(state, tiles, mixed);
    if (tilesetIndex < 0 && !mixed) {
        for (uint32_t value : tiles) {
            if (value != 0) {
                reportMapError(state, "%s has the tile %u, which belongs to no tileset before "
                               "the layer", what, value);
                return false;
            }
        }
    }

    if (isCollision) {
        if (state.layers.empty()) {
            reportMapError(state, "%s has no layer before it to fold into", what);
            return false;
        }
        LayerRecord& target = state.layers.back();
        if (tiles.size() < target.tiles.size()) {
            reportMapError(state, "%s has fewer tiles than the layer before it (%zu < %zu)",
                           what, tiles.size(), target.tiles.size());
            return false;
        }
        for (size_t i = 0; i < target.tiles.size(); ++i)
            target.tiles[i] |= tiles[i] << 16;
        return true;
    }

    if (mixed)
        std::fprintf(stderr, "%s: warning: %s mixes tiles of several tilesets; it is stored "
                     "without a tileset\n", state.inputPath.c_str(), what);

    state.layers.emplace_back();
    LayerRecord& layer = state.layers.back();
    layer.tiles.swap(tiles);
    layer.width = width;
    layer.height = height;
    layer.tilesetIndex = tilesetIndex;
    appendRef(state, "NAME", name, layer.properties);
    for (mxml_node_t* child = mxmlGetFirstChild(layerElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "properties"))
            readProperties(state, child, layer.properties);
    }
    appendRef(state, nullptr, nullptr, layer.properties);
    return true;
}

bool readObjectGroup(ConverterState& state, mxml_node_t* groupElement)
{
    for (mxml_node_t* child = mxmlGetFirstChild(groupElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "object") && !readObject(state, child))
            return false;
    }
    return true;
}

bool readObject(ConverterState& state, mxml_node_t* objectElement)
{
    if (state.mapTileWidth == 0 || state.mapTileHeight == 0) {
        reportMapError(state, "object \"%.256s\" stands on a map with a tile size of 0",
                       nameForMessage(objectElement));
        return false;
    }
    // The editor leaves out a position of 0.
    int32_t x = 0;
    int32_t y = 0;
    numberAttribute(objectElement, "x", x);
    numberAttribute(objectElement, "y", y);

    state.objects.emplace_back();
    ObjectRecord& object = state.objects.back();
    object.x = static_cast<int32_t>(int64_t{x} / state.mapTileWidth);
    object.y = static_cast<int32_t>(int64_t{y} / state.mapTileHeight);
    object.layerIndex = static_cast<int32_t>(state.layers.size()) - 1;
    for (mxml_node_t* child = mxmlGetFirstChild(objectElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "properties"))
            readProperties(state, child, object.properties);
    }
    appendRef(state, "NAME", attributeOf(objectElement, "name"), object.properties);
    if (const char* type = attributeOf(objectElement, "type"))
        appendRef(state, "TYPE", type, object.properties);
    appendRef(state, nullptr, nullptr, object.properties);
    return true;
}
