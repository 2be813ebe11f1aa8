#include "mapstream.h"

#include <new>
#include <vector>

#include "convert.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "layerlooks.h"
#include "layerreader.h"
#include "objectreader.h"
#include "tilesetreader.h"
#include "tmxelement.h"

namespace {

// What an open element is to the walk.
enum class Role {
    top,          // a child of the document's top node, before the map
    ignored,      // nothing the walk reads
    map,          // the map element
    group,        // a group: its children are read as the map's are
    objectGroup,  // an object group: its objects are read one by one
    tileset,      // read whole once complete...
    imageLayer,   // an image layer (--details)
    // An object group's properties element with --details: kept until the
    // group ends, when the group's layer list is made.
    objectGroupProperties,
    mapProperties,
    layer,
    object,
    groupProperties,  // ...or counted for its group's warning
    inside,           // a node inside an element that is read whole
    whole,            // the whole document is kept and walked afterwards
};

struct OpenElement {
    mxml_node_t* element = nullptr;
    Role role = Role::ignored;
    size_t warningPlace = 0;   // a group's: where its warning stands among the messages
    size_t propertyCount = 0;  // a group's: the properties of its properties elements
};

struct MapStream {
    ConverterState* state = nullptr;
    const std::string* inputPath = nullptr;
    mxml_node_t* top = nullptr;  // the first node read, which holds the rest
    bool wholeDocument = false;
    bool mapOpened = false;  // the map element is walked while read
    bool failed = false;     // the walk ended with its message; the rest is only read
    bool outOfMemory = false;
    bool hadProperties = false;
    std::vector<OpenElement> open;  // the open elements below the top node
};

bool isReadWhole(Role role)
{
    return role == Role::tileset || role == Role::mapProperties || role == Role::layer ||
           role == Role::object || role == Role::groupProperties || role == Role::imageLayer;
}

// Whether the nodes inside the innermost open element are kept.
bool keepsChildren(const MapStream& stream)
{
    if (stream.wholeDocument)
        return true;
    if (stream.open.empty())
        return !stream.mapOpened;  // the top node's children, up to the map
    const Role role = stream.open.back().role;
    return isReadWhole(role) || role == Role::inside || role == Role::objectGroupProperties;
}

// The role of an element just opened, from the element it stands in.
Role roleOf(MapStream& stream, mxml_node_t* element)
{
    if (stream.wholeDocument)
        return Role::whole;
    if (stream.open.empty()) {
        if (stream.mapOpened)
            return Role::ignored;
        if (!isElementNamed(element, "map"))
            return Role::top;
        // Everything before the map tag is kept, so the tree walk's choice
        // of map element can be made here already; where the nodes after
        // it could still change that choice, the document is kept whole.
        if (mxmlGetParent(element) == stream.top && findMapElement(stream.top) == element)
            return Role::map;
        stream.wholeDocument = true;
        return Role::whole;
    }
    const OpenElement& parent = stream.open.back();
    switch (parent.role) {
    case Role::map:
    case Role::group:
        // A group's properties are counted for its warning even after the
        // walk failed: the tree walk warns before it reads the group.
        if (parent.role == Role::group && isElementNamed(element, "properties"))
            return Role::groupProperties;
        if (stream.failed)
            return Role::ignored;
        if (isElementNamed(element, "group"))
            return Role::group;
        if (isElementNamed(element, "layer"))
            return Role::layer;
        if (isElementNamed(element, "objectgroup"))
            return Role::objectGroup;
        if (isElementNamed(element, "imagelayer") && stream.state->options.details)
            return Role::imageLayer;
        if (parent.role == Role::map && isElementNamed(element, "tileset"))
            return Role::tileset;
        if (parent.role == Role::map && isElementNamed(element, "properties"))
            return Role::mapProperties;
        return Role::ignored;
    case Role::objectGroup:
        if (stream.state->options.details && isElementNamed(element, "properties"))
            return Role::objectGroupProperties;
        return !stream.failed && isElementNamed(element, "object") ? Role::object : Role::ignored;
    case Role::tileset:
    case Role::mapProperties:
    case Role::layer:
    case Role::object:
    case Role::groupProperties:
    case Role::imageLayer:
    case Role::objectGroupProperties:
    case Role::inside:
        return Role::inside;
    default:
        return Role::ignored;
    }
}

void openElement(MapStream& stream, mxml_node_t* element)
{
    ConverterState& state = *stream.state;
    OpenElement opened;
    opened.element = element;
    opened.role = roleOf(stream, element);
    switch (opened.role) {
    case Role::map:
        stream.mapOpened = true;
        beginConversion(state, *stream.inputPath);
        stream.failed = !readMapAttributes(state, element);
        break;
    case Role::objectGroup:
        if (!stream.failed)
            beginObjectGroupLayer(state);
        break;
    case Role::group:
        opened.warningPlace = heldMessageCount();
        if (state.options.details && !stream.failed && !enterGroupLooks(state, element))
            stream.failed = true;
        break;
    case Role::layer:
        // The layer before is final once an ordinary layer begins, so its
        // tiles are compressed while this one is read.
        if (!isCollisionLayer(element) && !finishLastLayer(state, element)) {
            stream.failed = true;
            opened.role = Role::ignored;
        }
        break;
    default:
        break;
    }
    const Role role = opened.role;
    stream.open.push_back(opened);
    if (role == Role::top || role == Role::whole || role == Role::inside ||
        role == Role::objectGroupProperties || isReadWhole(role))
        mxmlRetain(element);
}

void closeElement(MapStream& stream, mxml_node_t* element)
{
    if (stream.open.empty() || stream.open.back().element != element)
        return;
    ConverterState& state = *stream.state;
    const OpenElement closed = stream.open.back();
    stream.open.pop_back();
    bool ok = true;
    switch (closed.role) {
    case Role::map:
        ok = stream.failed || endMapWalk(state, stream.hadProperties);
        break;
    case Role::group:
        if (closed.propertyCount > 0) {
            warnOfGroupProperties(state, element, closed.propertyCount);
            moveLastHeldMessage(closed.warningPlace);
        }
        if (state.options.details)
            leaveGroupLooks(state);
        break;
    case Role::objectGroup:
        ok = stream.failed || finishObjectGroupLayer(state, element);
        // Its properties elements, kept for its list, go with it.
        for (mxml_node_t* child = mxmlGetFirstChild(element); child;) {
            mxml_node_t* next = mxmlGetNextSibling(child);
            if (isElementNamed(child, "properties"))
                mxmlRelease(child);
            child = next;
        }
        break;
    case Role::imageLayer:
        ok = stream.failed || readImageLayer(state, element);
        break;
    case Role::tileset:
        ok = stream.failed || readTileset(state, element);
        break;
    case Role::mapProperties:
        if (!stream.failed) {
            ok = readMapProperties(state, element);
            stream.hadProperties = true;
        }
        break;
    case Role::layer:
        ok = stream.failed || readLayer(state, element);
        break;
    case Role::object:
        ok = stream.failed || readObject(state, element);
        break;
    case Role::groupProperties:
        if (!stream.open.empty())
            stream.open.back().propertyCount += propertyCount(element);
        break;
    default:
        break;
    }
    if (!ok)
        stream.failed = true;
    // Read and done with: Mini-XML deletes it once this call returns.
    if (isReadWhole(closed.role))
        mxmlRelease(element);
}

void takeNode(mxml_node_t* node, mxml_sax_event_t event, void* data)
{
    MapStream& stream = *static_cast<MapStream*>(data);
    if (stream.outOfMemory)
        return;
    try {
        if (!stream.top) {
            // The document's top node; only an XML declaration (or another
            // directive) holds the rest, and a document that starts with
            // the map itself is kept whole.
            stream.top = node;
            stream.wholeDocument = event != MXML_SAX_DIRECTIVE;
        }
        switch (event) {
        case MXML_SAX_ELEMENT_OPEN:
            openElement(stream, node);
            break;
        case MXML_SAX_ELEMENT_CLOSE:
            closeElement(stream, node);
            break;
        default:
            if (node == stream.top || keepsChildren(stream))
                mxmlRetain(node);
            break;
        }
    } catch (const std::bad_alloc&) {
        stream.outOfMemory = true;
        stream.failed = true;
        reportMessage("%s: not enough memory to read the map\n", stream.inputPath->c_str());
    }
}

MapLoad finishLoad(MapStream& stream, mxml_node_t* root)
{
    MapLoad load;
    load.root.reset(root);
    load.loaded = root != nullptr;
    if (!load.loaded) {
        dropHeldMessages();
        return load;
    }
    printHeldMessages();
    load.walked = stream.mapOpened || stream.outOfMemory;
    load.ok = !stream.failed;
    return load;
}

MapStream startStream(ConverterState& state, const std::string& inputPath)
{
    MapStream stream;
    stream.state = &state;
    stream.inputPath = &inputPath;
    holdMessages();
    return stream;
}

}  // namespace

MapLoad loadAndWalkFile(ConverterState& state, int fd, const std::string& inputPath)
{
    MapStream stream = startStream(state, inputPath);
    mxml_node_t* root = mxmlSAXLoadFd(nullptr, fd, documentChildType, takeNode, &stream);
    return finishLoad(stream, root);
}

MapLoad loadAndWalkText(ConverterState& state, const char* text, const std::string& inputPath)
{
    MapStream stream = startStream(state, inputPath);
    mxml_node_t* root = mxmlSAXLoadString(nullptr, text, documentChildType, takeNode, &stream);
    return finishLoad(stream, root);
}

bool convertLoaded(ConverterState& state, MapLoad& load, const std::string& inputPath, const char* outputPath)
{
    if (!load.loaded) {
        reportMessage(kTMXInvalidEmpty, inputPath.c_str());
        return false;
    }
    if (!load.walked)
        return convertDocument(state, load.root.get(), inputPath, outputPath);
    return load.ok && finishConversion(state, outputPath);
}
