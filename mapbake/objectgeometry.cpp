/*
 * Turns an object's position, shape, size, tile and text into entries of its list, with its
 * template's values where its own element sets none. appendObjectDetails drives the work: the
 * helpers parse and check into a shared DetailContext and local variables, and then the entries
 * are appended in a fixed order. A tile object also has its gid resolved to one of the map's
 * tilesets and a tile within it. shiftObjectDetails comes later, as it rewrites X and Y through
 * the refs and the exact positions stored in each ObjectRecord.
 */
#include "objectgeometry.h"

#include <cstring>
#include <string>
#include <vector>

#include "decimaltext.h"
#include "dirlist.h"
#include "layerreader.h"
#include "linetext.h"
#include "tmxdocument.h"
#include "tmxelement.h"
#include "turnedtiles.h"
#include "wholenumber.h"

namespace {

// These element names also become the SHAPE value and are compared as text in appendObjectDetails.
// "tile" and "rectangle" are missing because no element stands for them: they follow from a gid or
// from the lack of any shape.
const char* const kShapes[] = {"ellipse", "point", "polygon", "polyline", "text"};

// An attribute of the instance, or where it has none, of its template.
const char* ownOrTemplate(const ObjectSource& source, const char* name)
{
    const char* own = attributeOf(source.element, name);
    if (own || !source.fromTemplate)
        return own;
    return attributeOf(source.fromTemplate, name);
}

// The shape element (ellipse, point, polygon, polyline, text) of element,
// or null when it has none.
mxml_node_t* shapeElementOf(mxml_node_t* element)
{
    // Looks at direct children only and takes the first shape in document order. A null element
    // gives null, so a missing template can be passed in unchecked.
    for (mxml_node_t* child = element ? mxmlGetFirstChild(element) : nullptr; child;
         child = mxmlGetNextSibling(child)) {
        for (const char* shape : kShapes) {
            if (isElementNamed(child, shape))
                return child;
        }
    }
    return nullptr;
}

// What the helpers share while one object is read. It holds references, so it must not outlive the
// appendObjectDetails call that builds it.
struct DetailContext {
    ConverterState& state;
    const ObjectSource& source;
    ObjectRecord& object;
    std::string what;  // object "name", for messages
    // A tile object's turned form, with --turned-tiles.
    int32_t turnedTileset = -1;
    // Counted from the tileset's first tile, not a gid. The three turned fields mean something
    // only when appendTile has set its turned result.
    uint32_t turnedTile = 0;
    uint32_t turnedFlags = 0;
};

void append(DetailContext& c, const char* key, const std::string& value)
{
    appendRef(c.state, key, value.c_str(), c.object.properties);
}

// Reads a number the editor may have saved for the object (its own or its
// template's); fallback when neither has one. False after its message.
bool readDecimal(DetailContext& c, const char* name, double fallback, double& value, bool& present)
{
    // The holder is chosen for each attribute by itself, so an instance that sets only its width
    // still takes its template's height.
    mxml_node_t* holder = attributeOf(c.source.element, name) ? c.source.element : c.source.fromTemplate;
    return readDecimalAttribute(c.state.inputPath, holder, name, c.what.c_str(), fallback, value, present);
}

// "x,y x,y ..." with each number in the shortest form. False after its
// message on a list without points or with a broken pair.
bool readPoints(DetailContext& c, mxml_node_t* shape, const char* shapeName, std::string& points)
{
    const char* text = attributeOf(shape, "points");
    // A missing attribute is treated like an empty list, and both end in the "no points" message
    // below.
    const std::string list = text ? text : "";
    size_t at = 0;
    while (at < list.size()) {
        const size_t start = list.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos)
            break;
        // The last pair has no blank after it, so the search finds nothing and the end is capped
        // at the list's length. "0,0 32,16.50" gives the pairs "0,0" and "32,16.50" and becomes
        // "0,0 32,16.5".
        const size_t end = std::min(list.find_first_of(" \t\r\n", start), list.size());
        const std::string pair = list.substr(start, end - start);
        const size_t comma = pair.find(',');
        double x = 0;
        double y = 0;
        if (comma == std::string::npos || !parseDecimal(pair.substr(0, comma).c_str(), x) ||
            !parseDecimal(pair.substr(comma + 1).c_str(), y)) {
            reportMapError(c.state, "%s has a point list with a broken pair \"%s\"", c.what.c_str(),
                           escapedText(pair).c_str());
            return false;
        }
        // The caller must pass points in empty: its emptiness decides here whether a separator is
        // due, and after the loop whether any pair was found.
        if (!points.empty())
            points += ' ';
        points += shortestDecimal(x) + "," + shortestDecimal(y);
        at = end;
    }
    if (!points.empty())
        return true;
    reportMapError(c.state, "%s is a %s with no points", c.what.c_str(), shapeName);
    return false;
}

// A text object's text as written. False after its message when the text
// element holds markup (an element) rather than text.
bool readText(DetailContext& c, mxml_node_t* shape, std::string& text)
{
    for (mxml_node_t* child = mxmlGetFirstChild(shape); child; child = mxmlGetNextSibling(child)) {
        if (mxmlGetType(child) == MXML_ELEMENT) {
            reportMapError(c.state, "%s has a text element with markup inside", c.what.c_str());
            return false;
        }
    }
    text = elementText(shape);
    return true;
}

// The map's tileset that the template's tileset element names for gid,
// with gid made global in the map; -1 after its message.
int32_t templateTileset(DetailContext& c, uint32_t& gid)
{
    // The template's tileset of gid: the one with the highest first id not
    // above it.
    mxml_node_t* chosen = nullptr;
    // Starting at 0 lets any valid first id win the first comparison. With first ids 1 and 101,
    // gid 150 picks 101 and gid 100 picks 1; gid 0 picks none and is refused.
    int32_t chosenFirstGid = 0;
    // The template's tileset elements are siblings of its object element. Only those with a
    // "source" count, because the match with the map's tilesets below is made by file path.
    mxml_node_t* root = mxmlGetParent(c.source.fromTemplate);
    for (mxml_node_t* child = root ? mxmlGetFirstChild(root) : nullptr; child;
         child = mxmlGetNextSibling(child)) {
        int32_t firstGid = 0;
        if (isElementNamed(child, "tileset") && attributeOf(child, "source") &&
            numberAttribute(child, "firstgid", firstGid) && firstGid >= 1 &&
            gid >= static_cast<uint32_t>(firstGid) && firstGid > chosenFirstGid) {
            chosen = child;
            chosenFirstGid = firstGid;
        }
    }
    if (!chosen) {
        reportMapError(c.state,
                       "%s shows the tile %u of its template, which belongs to no tileset of the template",
                       c.what.c_str(), gid);
        return -1;
    }
    const char* source = attributeOf(chosen, "source");
    // The source is relative to the template's folder, not the map's. Both sides have to be
    // resolved to the same form of path, since they are compared as plain text.
    const std::string path = resolvePath(directoryOf(c.source.templatePath), source);
    for (size_t i = 0; i < c.state.tilesets.size(); ++i) {
        const TilesetRecord& tileset = c.state.tilesets[i];
        if (tileset.sourcePath == path) {
            // Moves the gid from the template's numbering to the map's: gid 5 with first id 1 in
            // the template and 101 in the map becomes 5 - 1 + 101 = 105. When the map uses the
            // file twice, the first use is taken. The upper end of the tileset is left for
            // appendTile to check.
            gid = gid - static_cast<uint32_t>(chosenFirstGid) + static_cast<uint32_t>(tileset.firstGid);
            return static_cast<int32_t>(i);
        }
    }
    reportMapError(c.state, "%s shows a tile of its template's tileset \"%s\", which the map does not use",
                   c.what.c_str(), escapedText(source).c_str());
    return -1;
}

// TILE, TILESET, FLIP and ALIGNMENT of a tile object, and its tile's size
// for a WIDTH or HEIGHT it does not save. False after its message.
bool appendTile(DetailContext& c, double& width, double& height, bool hasWidth, bool hasHeight,
                std::vector<std::pair<const char*, std::string>>& tileEntries, bool& turned)
{
    // Whose gid it is decides the numbering: the instance's own counts by the map's first ids, a
    // template's by the template's. The caller guarantees that one of the two elements has a gid.
    const char* own = attributeOf(c.source.element, "gid");
    mxml_node_t* holder = own ? c.source.element : c.source.fromTemplate;
    const char* text = attributeOf(holder, "gid");
    int64_t value = 0;
    // Parsed in 64 bits because a gid with its top bit set, such as 2147483653, is valid but does
    // not fit in an int32_t.
    if (!parseWholeNumber(text, value) || value < 0 || value > UINT32_MAX) {
        reportMapError(c.state, "%s has a \"gid\" of \"%s\", which is not a tile", c.what.c_str(),
                       escapedText(text).c_str());
        return false;
    }
    const uint32_t flags = static_cast<uint32_t>(value) & kTileFlagBits;
    uint32_t gid = static_cast<uint32_t>(value) & ~kTileFlagBits;
    int32_t index = -1;
    if (own || !c.source.fromTemplate) {
        // A gid of 0 shows no tile, so it is refused without a lookup.
        index = gid == 0 ? -1 : tilesetIndexOf(c.state, static_cast<int32_t>(gid));
        if (index < 0) {
            reportMapError(c.state, "%s shows the tile %u, which no tileset before it holds", c.what.c_str(),
                           gid);
            return false;
        }
    } else if ((index = templateTileset(c, gid)) < 0) {
        return false;
    }
    const TilesetRecord& tileset = c.state.tilesets[static_cast<size_t>(index)];
    const uint32_t local = gid - static_cast<uint32_t>(tileset.firstGid);
    // Finding a tileset only proves that the gid is not below its first id. This catches ids past
    // its last tile, a template's included, before local is used as an index.
    if (local >= static_cast<uint32_t>(tileset.tileCount)) {
        reportMapError(c.state, "%s shows the tile %u, which no tileset before it holds", c.what.c_str(),
                       gid);
        return false;
    }
    int32_t tileWidth = tileset.tileWidth;
    int32_t tileHeight = tileset.tileHeight;
    // In a collection the tiles have images of their own size; a tile beyond the recorded images
    // keeps the tileset's common size.
    if (tileset.collection && local < tileset.tileImages.size()) {
        tileWidth = tileset.tileImages[local].width;
        tileHeight = tileset.tileImages[local].height;
    }
    if (!hasWidth)
        width = tileWidth;
    if (!hasHeight)
        height = tileHeight;
    // Collected rather than appended, because SHAPE, WIDTH, HEIGHT and ROTATION come before these
    // entries in the list.
    tileEntries.emplace_back("TILE", std::to_string(local));
    tileEntries.emplace_back("TILESET", tileset.name);
    // With --turned-tiles a turned tile that can be baked shows its form,
    // whose id is known once the layers have numbered theirs.
    turned = c.state.options.turnedTiles && objectFormBakes(c.state, index, local, flags);
    if (turned) {
        c.turnedTileset = index;
        c.turnedTile = local;
        c.turnedFlags = flags;
    }
    std::string flip;
    if (flags & kFlipHorizontalBit)
        flip += 'h';
    if (flags & kFlipVerticalBit)
        flip += 'v';
    if (flags & kFlipDiagonalBit)
        flip += 'd';
    // A turned form already shows the flips, so naming them again would apply them twice.
    // Otherwise the letters keep the order h, v, d: a tile flipped both ways gives "hv".
    if (!flip.empty() && !turned)
        tileEntries.emplace_back("FLIP", flip);
    if (!tileset.objectAlignment.empty() && tileset.objectAlignment != "unspecified")
        tileEntries.emplace_back("ALIGNMENT", tileset.objectAlignment);
    return true;
}

}  // namespace

// Apart from ID, nothing is appended until every check has passed; from X onwards no step can
// fail. The order of the appends is the order of the entries in the list.
bool appendObjectDetails(ConverterState& state, const ObjectSource& source, ObjectRecord& object)
{
    DetailContext c{state, source, object, "object \"" + nameForMessage(source.element) + "\""};
    bool present = false;
    // The id is taken from the instance alone, as a template's id would be shared by all its
    // instances.
    if (const char* id = attributeOf(source.element, "id")) {
        int64_t value = 0;
        if (!parseWholeNumber(id, value) || value < INT32_MIN || value > INT32_MAX) {
            reportMapError(state, "%s has an \"id\" of \"%s\", which is not a whole number", c.what.c_str(),
                           escapedText(id).c_str());
            return false;
        }
        append(c, "ID", std::to_string(value));
    }
    // The editor leaves out a position of 0.
    if (!readDecimal(c, "x", 0, object.detailX, present) || !readDecimal(c, "y", 0, object.detailY, present))
        return false;
    double width = 0;
    double height = 0;
    double rotation = 0;
    bool hasWidth = false;
    bool hasHeight = false;
    if (!readDecimal(c, "width", 0, width, hasWidth) || !readDecimal(c, "height", 0, height, hasHeight) ||
        !readDecimal(c, "rotation", 0, rotation, present))
        return false;

    // The instance's own shape, or its template's; a gid makes a tile
    // object; without either it is a rectangle.
    mxml_node_t* shape = shapeElementOf(source.element);
    // A gid of the instance's own keeps the template's shape out, so an instance with a gid is a
    // tile even if its template is an ellipse.
    if (!shape && !attributeOf(source.element, "gid"))
        shape = shapeElementOf(source.fromTemplate);
    // A shape element outranks a gid, so an instance with its own polygon stays a polygon although
    // its template shows a tile.
    const char* shapeName = shape                          ? mxmlGetElement(shape)
                            : ownOrTemplate(source, "gid") ? "tile"
                                                           : "rectangle";
    std::vector<std::pair<const char*, std::string>> tileEntries;
    std::string points;
    std::string text;
    const bool isTile = std::strcmp(shapeName, "tile") == 0;
    bool turned = false;
    if (isTile && !appendTile(c, width, height, hasWidth, hasHeight, tileEntries, turned))
        return false;
    const bool isPath = std::strcmp(shapeName, "polygon") == 0 || std::strcmp(shapeName, "polyline") == 0;
    if (isPath && !readPoints(c, shape, shapeName, points))
        return false;
    const bool isText = std::strcmp(shapeName, "text") == 0;
    if (isText && !readText(c, shape, text))
        return false;
    const char* visible = ownOrTemplate(source, "visible");

    // X and Y go through addRef instead of append because their ref indices are needed again by
    // shiftObjectDetails.
    object.xRef = addRef(state, "X", shortestDecimal(object.detailX).c_str());
    object.properties.indices.push_back(object.xRef);
    object.yRef = addRef(state, "Y", shortestDecimal(object.detailY).c_str());
    object.properties.indices.push_back(object.yRef);
    append(c, "SHAPE", shapeName);
    // Points, polygons and polylines get no size entries.
    if (isTile || isText || std::strcmp(shapeName, "rectangle") == 0 ||
        std::strcmp(shapeName, "ellipse") == 0) {
        append(c, "WIDTH", shortestDecimal(width));
        append(c, "HEIGHT", shortestDecimal(height));
    }
    if (rotation != 0)
        append(c, "ROTATION", shortestDecimal(rotation));
    if (isPath)
        append(c, "POINTS", points);
    for (const auto& [key, value] : tileEntries) {
        // The form is queued under the index the TILE ref is about to get: with 40 refs so far,
        // that is 40. Nothing may add a ref between this call and the append.
        if (turned && std::strcmp(key, "TILE") == 0)
            queueObjectForm(state, static_cast<int32_t>(state.refs.size()), c.turnedTileset, c.turnedTile,
                            c.turnedFlags);
        append(c, key, value);
    }
    if (isText)
        append(c, "TEXT", text);
    if (visible && std::strcmp(visible, "0") == 0)
        append(c, "VISIBLE", "0");
    return true;
}

// Each new value is computed from the stored detailX and detailY, which stay unchanged, so a
// second call replaces the first shift instead of adding to it.
void shiftObjectDetails(ConverterState& state, int64_t column, int64_t row)
{
    if (column == 0 && row == 0)
        return;
    // With a first column of -16 and tiles 32 wide, dx is -512, and an object at -500.5 moves to
    // 11.5.
    const double dx = static_cast<double>(column * state.mapTileWidth);
    const double dy = static_cast<double>(row * state.mapTileHeight);
    for (ObjectRecord& object : state.objects) {
        // A negative index marks an object that has no such entry to rewrite.
        if (object.xRef >= 0)
            replaceRefValue(state, object.xRef, shortestDecimal(object.detailX - dx));
        if (object.yRef >= 0)
            replaceRefValue(state, object.yRef, shortestDecimal(object.detailY - dy));
    }
}
