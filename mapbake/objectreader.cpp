#include "objectreader.h"

#include <cstring>
#include <string>
#include <vector>

#include "layerreader.h"
#include "linetext.h"
#include "nameddocument.h"
#include "objectgeometry.h"
#include "projecttypes.h"
#include "tmxdocument.h"
#include "tmxelement.h"

namespace {

// An object's type: "type", or "class" as Tiled 1.9 wrote it; null for none.
const char* typeOf(mxml_node_t* objectElement)
{
    const char* type = attributeOf(objectElement, "type");
    return type ? type : attributeOf(objectElement, "class");
}

bool propertiesOf(const ConverterState& state, mxml_node_t* objectElement,
                  std::vector<PropertyText>& properties)
{
    for (mxml_node_t* child = mxmlGetFirstChild(objectElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "properties") && !collectProperties(state, child, properties))
            return false;
    }
    return true;
}

// The object element of the template file that source names, relative to
// the map's folder (an absolute path stands). Each file is loaded once and
// kept for every object that names it. Null after its message.
mxml_node_t* templateObject(ConverterState& state, const char* source, std::string& path)
{
    const std::string described = "template \"" + escapedText(source) + "\"";
    const char* what = described.c_str();
    path = resolvePath(state.inputDirectory, source);
    auto known = state.templates.find(path);
    if (known == state.templates.end()) {
        DocumentHandle root = loadNamedDocument(state, path, what);
        if (!root)
            return nullptr;
        known = state.templates.emplace(path, std::move(root)).first;
    }
    mxml_node_t* templateElement = findTopLevelElement(known->second.get(), "template");
    for (mxml_node_t* child = templateElement ? mxmlGetFirstChild(templateElement) : nullptr; child;
         child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "object"))
            return child;
    }
    reportMapError(state, "%s has no template element with an object element inside", what);
    return nullptr;
}

// What an object gives the object table: its own attributes and properties,
// laid over those of its template when it names one.
struct ObjectText {
    const char* name = nullptr;
    const char* type = nullptr;
    int32_t x = 0;  // in pixels
    int32_t y = 0;
    bool showsTile = false;
    std::vector<PropertyText> properties;
    ObjectSource source;  // the elements it was read from
};

bool readObjectText(ConverterState& state, mxml_node_t* objectElement, ObjectText& text)
{
    mxml_node_t* fromTemplate = nullptr;
    if (const char* source = attributeOf(objectElement, "template")) {
        if (source[0] == '\0') {
            reportMapError(state, "object \"%s\" has an empty \"template\" attribute",
                           nameForMessage(objectElement).c_str());
            return false;
        }
        fromTemplate = templateObject(state, source, text.source.templatePath);
        if (!fromTemplate)
            return false;
    }
    text.source.element = objectElement;
    text.source.fromTemplate = fromTemplate;
    // The editor leaves out a position of 0.
    for (mxml_node_t* element : {fromTemplate, objectElement}) {
        if (!element)
            continue;
        if (const char* name = attributeOf(element, "name"))
            text.name = name;
        if (const char* type = typeOf(element))
            text.type = type;
        positionAttribute(element, "x", text.x);
        positionAttribute(element, "y", text.y);
        if (attributeOf(element, "gid"))
            text.showsTile = true;
    }
    if (!propertiesOf(state, objectElement, text.properties))
        return false;
    if (fromTemplate) {
        std::vector<PropertyText> templateProperties;
        if (!propertiesOf(state, fromTemplate, templateProperties))
            return false;
        text.properties = overlaidProperties(std::move(templateProperties), text.properties, nullptr);
    }
    if (state.options.project)
        resolveObjectProperties(*state.options.project, text.type, text.properties);
    return true;
}

}  // namespace

void beginObjectGroupLayer(ConverterState& state)
{
    if (state.options.details)
        appendLayerWithoutTiles(state);
}

bool finishObjectGroupLayer(ConverterState& state, mxml_node_t* groupElement)
{
    if (!state.options.details)
        return true;
    // The group's layer is the last one: an object group holds no layers.
    LayerRecord& layer = state.layers.back();
    if (!beginSizelessList(state, groupElement, nullptr, layer))
        return false;
    const char* order = attributeOf(groupElement, "draworder");
    if (order && std::strcmp(order, "index") == 0)
        appendRef(state, "DRAWORDER", "index", layer.properties);
    return appendOwnProperties(state, groupElement, layer);
}

bool readObjectGroup(ConverterState& state, mxml_node_t* groupElement)
{
    beginObjectGroupLayer(state);
    for (mxml_node_t* child = mxmlGetFirstChild(groupElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "object") && !readObject(state, child))
            return false;
    }
    return finishObjectGroupLayer(state, groupElement);
}

bool readObject(ConverterState& state, mxml_node_t* objectElement)
{
    if (state.mapTileWidth == 0 || state.mapTileHeight == 0) {
        reportMapError(state, "object \"%s\" stands on a map with a tile size of 0",
                       nameForMessage(objectElement).c_str());
        return false;
    }
    ObjectText text;
    if (!readObjectText(state, objectElement, text))
        return false;
    // With --details a tile object keeps its tile.
    if (text.showsTile && !state.options.details && state.tileObjectCount++ == 0)
        state.firstTileObject = escapedText(text.name ? text.name : "");

    state.objects.emplace_back();
    ObjectRecord& object = state.objects.back();
    // An infinite map's objects are moved once its chunks are all known.
    object.pixelX = text.x;
    object.pixelY = text.y;
    object.x = static_cast<int32_t>(int64_t{text.x} / state.mapTileWidth);
    object.y = static_cast<int32_t>(int64_t{text.y} / state.mapTileHeight);
    object.layerIndex = static_cast<int32_t>(state.layers.size()) - 1;
    // The list: the properties, ("NAME", the name), ("TYPE", the type) when
    // there is one, a terminator pair. The editor writes no "name" for an
    // object whose name is empty.
    appendProperties(state, text.properties, object.properties);
    appendRef(state, "NAME", text.name ? text.name : "", object.properties);
    if (text.type)
        appendRef(state, "TYPE", text.type, object.properties);
    if (state.options.details && !appendObjectDetails(state, text.source, object))
        return false;
    appendRef(state, nullptr, nullptr, object.properties);
    if (propertiesFitMapFile(state))
        return true;
    reportTooLargeForMapFile(state);
    return false;
}
