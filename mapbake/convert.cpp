#include "convert.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "bigendian.h"
#include "chunkreader.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "layerlooks.h"
#include "layerreader.h"
#include "mapwriter.h"
#include "objectgeometry.h"
#include "objectreader.h"
#include "outputfile.h"
#include "projecttypes.h"
#include "tilesetreader.h"
#include "tmxdocument.h"
#include "tmxelement.h"
#include "turnedtiles.h"

std::string outputPathFor(const std::string& inputPath)
{
    const size_t cut = inputPath.find(".tmx");
    return inputPath.substr(0, cut) + ".wmap";
}

mxml_node_t* findMapElement(mxml_node_t* root)
{
    mxml_node_t* candidate = mxmlGetNextSibling(mxmlGetFirstChild(root));
    if (candidate && isElementNamed(candidate, "map"))
        return candidate;
    if (isElementNamed(root, "map"))
        return root;
    // A declaration whose only child is the map tag, with no line break
    // between them, is no map document.
    if (!candidate)
        return nullptr;
    return findTopLevelElement(root, "map");
}

bool finishLastLayer(ConverterState& state, mxml_node_t* nextLayer)
{
    // The last layer may have become several records, one per tileset; a
    // layer of an infinite map is final only at the end of the walk.
    if (state.infinite)
        return true;
    bool ok = true;
    for (size_t i = state.layers.size(); i > 0 && !layerTilesStarted(state.layers[i - 1]); --i)
        ok = compressLayerTiles(state, state.layers[i - 1]) && ok;
    if (ok)
        return true;
    reportMapError(state, "not enough memory to compress the layer before layer \"%s\"",
                   nameForMessage(nextLayer).c_str());
    return false;
}

void warnOfGroupProperties(const ConverterState& state, mxml_node_t* groupElement, size_t count)
{
    if (count == 0)
        return;
    reportMapWarning(state,
                     "group \"%s\" has %zu %s, which a map file cannot carry "
                     "since it has no groups; in the editor, set the group's "
                     "properties on its layers instead",
                     nameForMessage(groupElement).c_str(), count, count == 1 ? "property" : "properties");
}

namespace {

// What --details records of the map element: the editor's orientation, a
// staggered or hexagonal map's stagger axis and index and a hexagonal
// map's side length (with the editor's defaults), the background colour.
bool readMapDetails(ConverterState& state, mxml_node_t* mapElement, const char* orientation)
{
    auto& details = state.mapDetails;
    details.emplace_back("ORIENTATION", orientation);
    if (state.hexagonal || std::strcmp(orientation, "staggered") == 0) {
        const char* axis = attributeOf(mapElement, "staggeraxis");
        const char* index = attributeOf(mapElement, "staggerindex");
        details.emplace_back("STAGGERAXIS", axis ? axis : "y");
        details.emplace_back("STAGGERINDEX", index ? index : "odd");
    }
    if (state.hexagonal) {
        int32_t side = 0;
        numberAttribute(mapElement, "hexsidelength", side);
        details.emplace_back("HEXSIDELENGTH", std::to_string(side));
    }
    if (const char* background = attributeOf(mapElement, "backgroundcolor")) {
        std::string color;
        if (!readColor(state, background, "the map", "background colour", 8, color))
            return false;
        details.emplace_back("BACKGROUNDCOLOR", color);
    }
    return true;
}

// The map's entries of --details in one of its runs; an infinite map's
// origin is set when the walk ends.
void appendMapDetails(ConverterState& state)
{
    for (const auto& [key, value] : state.mapDetails)
        appendRef(state, key.c_str(), value.c_str(), state.mapProperties);
    if (!state.infinite)
        return;
    for (const char* key : {"ORIGINX", "ORIGINY"}) {
        state.originRefs.push_back(addRef(state, key, "0"));
        state.mapProperties.indices.push_back(state.originRefs.back());
    }
}

}  // namespace

bool readMapAttributes(ConverterState& state, mxml_node_t* mapElement)
{
    // An infinite map keeps its tiles in chunks; without any, its layers
    // take the map's declared size.
    int32_t infinite = 0;
    if (numberAttribute(mapElement, "infinite", infinite) && infinite == 1) {
        state.infinite = true;
        if (!readLayerSize(state, mapElement, "the map", state.declaredWidth, state.declaredHeight))
            return false;
    }
    const char* orientation = attributeOf(mapElement, "orientation");
    if (!orientation) {
        reportMapError(state, "the map has no \"orientation\" attribute");
        return false;
    }
    state.hexagonal = std::strcmp(orientation, "hexagonal") == 0;
    state.header[kOrientationWord] =
        std::strcmp(orientation, "orthogonal") == 0 ? kOrthogonal : kNotOrthogonal;
    if (state.options.details && !readMapDetails(state, mapElement, orientation))
        return false;
    for (const char* attribute : {"tilewidth", "tileheight"}) {
        int32_t value = 0;
        if (!numberAttribute(mapElement, attribute, value)) {
            reportMapError(state, "the map has no \"%s\" attribute", attribute);
            return false;
        }
        (attribute[4] == 'w' ? state.mapTileWidth : state.mapTileHeight) = value;
    }
    return true;
}

bool readMapProperties(ConverterState& state, mxml_node_t* propertiesElement)
{
    // The map's run lies where its properties element stands.
    if (!readProperties(state, propertiesElement, state.mapProperties))
        return false;
    if (state.options.details)
        appendMapDetails(state);
    appendRef(state, "generator", kGeneratorName, state.mapProperties);
    appendRef(state, nullptr, nullptr, state.mapProperties);
    return true;
}

namespace {

void warnOfTileObjects(const ConverterState& state)
{
    if (state.tileObjectCount == 1)
        reportMapWarning(state,
                         "1 object is a tile object (object \"%s\"); a map file has no "
                         "place for an object's tile, so only its position, name, type and "
                         "properties are stored; in the editor, put the tile on a tile layer",
                         state.firstTileObject.c_str());
    else if (state.tileObjectCount > 1)
        reportMapWarning(state,
                         "%zu objects are tile objects (the first is object \"%s\"); a map "
                         "file has no place for an object's tile, so only their position, name, "
                         "type and properties are stored; in the editor, put the tiles on a tile "
                         "layer",
                         state.tileObjectCount, state.firstTileObject.c_str());
}

// One layer element, at the top level or inside a group: tile layers,
// object groups and image layers go to their readers (image layers are
// passed over without --details).
bool readLayerElement(ConverterState& state, mxml_node_t* element)
{
    if (isElementNamed(element, "layer"))
        return (isCollisionLayer(element) || finishLastLayer(state, element)) && readLayer(state, element);
    if (isElementNamed(element, "objectgroup"))
        return readObjectGroup(state, element);
    if (isElementNamed(element, "imagelayer"))
        return readImageLayer(state, element);
    return true;
}

}  // namespace

bool endMapWalk(ConverterState& state, bool hadProperties)
{
    if (!hadProperties) {
        if (state.options.details)
            appendMapDetails(state);
        appendRef(state, "wmap-generator", kGeneratorName, state.mapProperties);
        appendRef(state, nullptr, nullptr, state.mapProperties);
    }
    if (state.infinite && !placeChunkedLayers(state))
        return false;
    if (state.infinite && !isEmptyRect(state.chunkCover)) {
        shiftObjectDetails(state, state.chunkCover.left, state.chunkCover.top);
        for (size_t i = 0; i < state.originRefs.size(); ++i) {
            const int64_t origin = i % 2 == 0 ? state.chunkCover.left : state.chunkCover.top;
            replaceRefValue(state, state.originRefs[i], std::to_string(origin));
        }
    }
    warnOfTileObjects(state);
    return true;
}

bool readMap(ConverterState& state, mxml_node_t* mapElement)
{
    if (!readMapAttributes(state, mapElement))
        return false;

    // The children of a group are read in document order as if they stood
    // at the top level; the walk goes into each group and comes back to the
    // element after it, nested groups included, without recursion.
    bool hadProperties = false;
    std::vector<mxml_node_t*> after;  // where the walk goes on after each open group
    mxml_node_t* child = mxmlGetFirstChild(mapElement);
    while (child || !after.empty()) {
        if (!child) {
            child = after.back();
            after.pop_back();
            if (state.options.details)
                leaveGroupLooks(state);
            continue;
        }
        const bool topLevel = after.empty();
        bool ok = true;
        if (isElementNamed(child, "group")) {
            warnOfGroupProperties(state, child, elementPropertyCount(child));
            if (state.options.details && !enterGroupLooks(state, child))
                return false;
            after.push_back(mxmlGetNextSibling(child));
            child = mxmlGetFirstChild(child);
            continue;
        }
        if (topLevel && isElementNamed(child, "tileset")) {
            ok = readTileset(state, child);
        } else if (topLevel && isElementNamed(child, "properties")) {
            ok = readMapProperties(state, child);
            hadProperties = true;
        } else {
            ok = readLayerElement(state, child);
        }
        if (!ok)
            return false;
        child = mxmlGetNextSibling(child);
    }
    return endMapWalk(state, hadProperties);
}

void beginConversion(ConverterState& state, const std::string& inputPath)
{
    initConverterState(state, inputPath);
    struct stat documentInfo {};
    if (stat(inputPath.c_str(), &documentInfo) == 0)
        recordReadFile(state.filesRead, inputPath, documentInfo);
    // The map file never replaces the project either, and a build tool
    // converts again when it changes.
    if (state.options.project)
        state.filesRead.push_back(state.options.project->file);
}

bool finishConversion(ConverterState& state, const char* outputPath)
{
    // With --strict a conversion that warned is refused before the output
    // is looked at, so whatever stands there stays as it was.
    if (state.options.strict && state.warningCount == 1) {
        reportMapError(state, "not converted: --strict makes the warning above an error");
        return false;
    }
    if (state.options.strict && state.warningCount > 1) {
        reportMapError(state, "not converted: --strict makes the %zu warnings above errors",
                       state.warningCount);
        return false;
    }
    // Every input has been read; only now is the output looked at, and it
    // is replaced only when it is a map file (or empty) and none of them.
    uint8_t magic[4];
    storeBigEndian32(magic, kMapMagic);
    OutputFormat mapFile;
    mapFile.kind = "a map file";
    mapFile.magic = magic;
    mapFile.magicLength = sizeof magic;
    if (!outputMayReplace(outputPath, mapFile, state.filesRead))
        return false;
    // The turned forms' images are made and their paths checked before
    // anything is written, and they point the layers' IMAGE at them.
    std::vector<TurnedImage> images;
    if (state.options.turnedTiles && !prepareTurnedImages(state, outputPath, images))
        return false;
    PropertyList emptyList;
    appendRef(state, nullptr, nullptr, emptyList);
    state.emptyListRef = emptyList.indices.front();
    reportMessage(kRefCount, static_cast<int>(state.refs.size()));
    if (state.options.turnedTiles)
        return writeMapWithTurnedImages(state, outputPath, images);
    return writeMapFile(state, outputPath);
}

bool convertDocument(ConverterState& state, mxml_node_t* root, const std::string& inputPath,
                     const char* outputPath)
{
    mxml_node_t* mapElement = findMapElement(root);
    if (!mapElement) {
        reportMessage(kNotATMX, inputPath.c_str());
        return false;
    }
    beginConversion(state, inputPath);
    return readMap(state, mapElement) && finishConversion(state, outputPath);
}
