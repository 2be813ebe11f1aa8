#include "convert.h"

#include <cstdio>
#include <cstring>

#include "mapwriter.h"
#include "readers.h"

std::string outputPathFor(const std::string& inputPath)
{
    const size_t cut = inputPath.find(".tmx");
    return inputPath.substr(0, cut) + ".wmap";
}

namespace {

// Declarations and document type nodes hold what follows them as children.
bool isDeclaration(mxml_node_t* node)
{
    const char* name = mxmlGetElement(node);
    return name && (name[0] == '?' || name[0] == '!');
}

mxml_node_t* firstTopLevelMap(mxml_node_t* node, int depth)
{
    for (; node; node = mxmlGetNextSibling(node)) {
        if (isElementNamed(node, "map"))
            return node;
        // A few nested declarations at most; never follow a deep chain.
        if (depth < 8 && isDeclaration(node)) {
            if (mxml_node_t* found = firstTopLevelMap(mxmlGetFirstChild(node), depth + 1))
                return found;
        }
    }
    return nullptr;
}

}  // namespace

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
    return firstTopLevelMap(root, 0);
}

bool readMap(ConverterState& state, mxml_node_t* mapElement)
{
    const char* orientation = attributeOf(mapElement, "orientation");
    if (!orientation) {
        reportMapError(state, "the map has no \"orientation\" attribute");
        return false;
    }
    state.header[kOrientationWord] = std::strcmp(orientation, "orthogonal") == 0 ? kOrthogonal
                                                                                : kNotOrthogonal;
    for (const char* attribute : {"tilewidth", "tileheight"}) {
        int32_t value = 0;
        if (!numberAttribute(mapElement, attribute, value)) {
            reportMapError(state, "the map has no \"%s\" attribute", attribute);
            return false;
        }
        (attribute[4] == 'w' ? state.mapTileWidth : state.mapTileHeight) = value;
    }

    bool hadProperties = false;
    for (mxml_node_t* child = mxmlGetFirstChild(mapElement); child; child = mxmlGetNextSibling(child)) {
        bool ok = true;
        if (isElementNamed(child, "layer")) {
            ok = readLayer(state, child);
        } else if (isElementNamed(child, "tileset")) {
            ok = readTileset(state, child);
        } else if (isElementNamed(child, "objectgroup")) {
            ok = readObjectGroup(state, child);
        } else if (isElementNamed(child, "properties")) {
            // The map's run lies where its properties element stands.
            readProperties(state, child, state.mapProperties);
            appendRef(state, "generator", kGeneratorName, state.mapProperties);
            appendRef(state, nullptr, nullptr, state.mapProperties);
            hadProperties = true;
        }
        if (!ok)
            return false;
    }
    if (!hadProperties) {
        appendRef(state, "wmap-generator", kGeneratorName, state.mapProperties);
        appendRef(state, nullptr, nullptr, state.mapProperties);
    }
    return true;
}

bool convertDocument(ConverterState& state, mxml_node_t* root, const std::string& inputPath,
                     const char* outputPath)
{
    mxml_node_t* mapElement = findMapElement(root);
    if (!mapElement) {
        std::fprintf(stderr, "%s is not a TMX\n", inputPath.c_str());
        return false;
    }
    initConverterState(state, inputPath);
    if (!readMap(state, mapElement))
        return false;
    PropertyList emptyList;
    appendRef(state, nullptr, nullptr, emptyList);
    state.emptyListRef = emptyList.indices.front();
    std::fprintf(stderr, "%i refs\n", static_cast<int>(state.refs.size()));
    return writeMapFile(state, outputPath);
}

void deleteDocument(mxml_node_t* root)
{
    while (root) {
        mxml_node_t* next = mxmlGetNextSibling(root);
        mxmlDelete(root);
        root = next;
    }
}
