#include "objectreader.h"

#include "tmxelement.h"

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
        reportMapError(state, "object \"%s\" stands on a map with a tile size of 0",
                       nameForMessage(objectElement).c_str());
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
    // The editor writes no "name" for an object whose name is empty.
    const char* name = attributeOf(objectElement, "name");
    appendRef(state, "NAME", name ? name : "", object.properties);
    if (const char* type = attributeOf(objectElement, "type"))
        appendRef(state, "TYPE", type, object.properties);
    appendRef(state, nullptr, nullptr, object.properties);
    return true;
}
