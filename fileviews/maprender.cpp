/*
 * Draws a decoded map into an RGBA picture the way the map editor shows it, from the cells,
 * objects and text property lists that the map carries. renderMap starts a RenderRun, which holds
 * the image cache and the failure message for the whole drawing. drawMap then works in a fixed
 * order: plan the grid and layers, size the picture, read the tilesets, paint the layers in map
 * order, lay the collision colours over them, and enlarge last. Helpers that can fail return false
 * or null with the message already set, so callers just pass the failure up. Cell positions are
 * computed in map pixels and moved by the canvas origin and the layer's offset when drawn.
 */
#include "maprender.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <map>
#include <memory>
#include <new>

#include "colourtext.h"
#include "diagnostics.h"

namespace {

// Pixel counts of a map lie far inside the range a double holds exactly.
double real(int64_t value)
{
    return static_cast<double>(value);
}

enum class Orientation { orthogonal, isometric, staggered, hexagonal };

// The cell geometry of the map's orientation, with the editor's sizes of a
// staggered or hexagonal cell: tile sizes rounded down to even, the side
// length on the stagger axis only.
struct Grid {
    // planMap fills the tile size and the cell counts first, because readGrid derives the stagger
    // fields below from them. An infinite map's columns and rows are enlarged to whole blocks
    // after that.
    Orientation orientation = Orientation::orthogonal;
    int64_t tileWidth = 0, tileHeight = 0;  // the map's tile size
    int64_t columns = 0, rows = 0;          // the map's size in cells
    bool staggerX = false;
    bool staggerEven = false;
    int64_t sideLengthX = 0, sideLengthY = 0;
    int64_t sideOffsetX = 0, sideOffsetY = 0;
    int64_t columnWidth = 0, rowHeight = 0;
    int64_t evenWidth = 0, evenHeight = 0;
    // An infinite map's stored rectangle stands this many cells into the
    // editor's rectangle.
    int64_t columnShift = 0, rowShift = 0;
};

// The editor holds an infinite map's cells in blocks of this many columns
// and rows, and its picture covers every block that holds a stored cell.
constexpr int64_t kEditorBlockCells = 16;

// Rounds a cell number down to a multiple of 16, also below zero, where plain division would round
// towards zero. Cell 17 gives 16, cell -1 gives -(16 / 16) * 16 = -16, and cell -17 gives -(32 /
// 16) * 16 = -32.
int64_t blockStart(int64_t cell)
{
    return (cell >= 0 ? cell / kEditorBlockCells : -((-cell + kEditorBlockCells - 1) / kEditorBlockCells)) *
           kEditorBlockCells;
}

// One drawing's shared state. Most of it refers to things renderMap's caller owns, so a run must
// not outlive that call. renderMap fills it by position, so a change in the order of the fields
// has to be made there too.
struct RenderRun {
    const DecodedMap& map;
    const char* mapName;
    std::string folder;
    const RenderOptions& options;
    std::string& message;
    // Images by path and transparent colour, each decoded once.
    std::map<std::string, std::unique_ptr<RgbaImage>> images;
    // Refers to the result's own list, so the paths read before a failure are still there
    // afterwards.
    std::vector<std::string>& imagesRead;
};

// Declared apart from its definition to carry the format attribute, which has the compiler check
// the arguments against the format text.
bool fail(RenderRun& run, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces the message and returns false, so that a caller can report and leave in one statement.
// A later call overwrites an earlier message, so a failure should be passed up without a second
// report.
bool fail(RenderRun& run, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    run.message = formattedText(format, arguments);
    va_end(arguments);
    return false;
}

// A property list with its owner's name for messages.
struct Entries {
    // Pointers that entry returns point into this list, so they hold only while the Entries object
    // lives and its list is unchanged.
    MapPropertyList list;
    std::string owner;
    bool lastWins = false;  // the map's and objects' own properties come before the drawing entries
};

// Finds a key's value, or null when the list lacks it. With a duplicate key the first one counts,
// or the last one with lastWins. That way a user's own property called "TILE" on an object does
// not hide the drawing entry of the same name that follows it.
const std::string* entry(const Entries& entries, const char* key)
{
    const std::string* found = nullptr;
    for (const auto& [k, v] : entries.list) {
        if (k == key) {
            found = &v;
            if (!entries.lastWins)
                break;
        }
    }
    return found;
}

// The line for an entry whose text the drawing cannot take.
bool badEntry(RenderRun& run, const Entries& entries, const char* key, const std::string& text)
{
    return fail(run, "%s: %s has a bad %s: \"%s\"\n", run.mapName, entries.owner.c_str(), key,
                escapedText(text).c_str());
}

// Takes the text only as a whole: "12px" stops before the end and fails, as do empty text, a
// leading space and a leading plus sign. from_chars ignores the locale, so the decimal point is a
// dot on any system. It also reads "inf" and "nan", which isfinite turns away.
bool parseNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// A number entry; fallback when the entry is absent.
bool numberEntry(RenderRun& run, const Entries& entries, const char* key, double fallback, double& value)
{
    value = fallback;
    const std::string* text = entry(entries, key);
    if (!text)
        return true;
    if (!parseNumber(*text, value))
        return badEntry(run, entries, key, *text);
    return true;
}

// A whole number entry from low to high.
bool wholeEntry(RenderRun& run, const Entries& entries, const char* key, int64_t low, int64_t high,
                int64_t fallback, int64_t& value)
{
    value = fallback;
    const std::string* text = entry(entries, key);
    if (!text)
        return true;
    double number = 0;
    // The number is read as a double, so "3.0" and "1e3" pass as whole numbers. The range is
    // tested before the cast below, since casting a double that does not fit an int64_t is
    // undefined. The fallback is not tested against the range.
    if (!parseNumber(*text, number) || number != std::floor(number) || number < double(low) ||
        number > double(high))
        return badEntry(run, entries, key, *text);
    value = static_cast<int64_t>(number);
    return true;
}

// Tests for absence first, so the fallback of 0 handed to wholeEntry is never used.
bool requiredWhole(RenderRun& run, const Entries& entries, const char* key, int64_t low, int64_t high,
                   int64_t& value)
{
    if (!entry(entries, key))
        return fail(run, "%s: %s has no %s entry\n", run.mapName, entries.owner.c_str(), key);
    return wholeEntry(run, entries, key, low, high, 0, value);
}

// "#RRGGBB" or "#AARRGGBB", as mapbake writes its colours.
bool parseColour(const std::string& text, Colour& colour)
{
    HexColour parsed;
    if (text.empty() || text[0] != '#' || !parseHexColour(text, parsed))
        return false;
    colour = Colour{parsed.red, parsed.green, parsed.blue, parsed.alpha};
    return true;
}

// Leaves colour as it was when the entry is absent, so a default set by the caller stands. present
// lets a caller tell an absent colour from a given one.
bool colourEntry(RenderRun& run, const Entries& entries, const char* key, bool& present, Colour& colour)
{
    const std::string* text = entry(entries, key);
    present = text != nullptr;
    if (present && !parseColour(*text, colour))
        return fail(run, "%s: %s has a bad %s: \"%s\"\n", run.mapName, entries.owner.c_str(), key,
                    escapedText(*text).c_str());
    return true;
}

Entries entriesOf(const DecodedMap& map, uint32_t first, std::string owner, bool lastWins)
{
    Entries entries;
    entries.owner = std::move(owner);
    entries.lastWins = lastWins;
    // A reference that fails this test leaves the list empty. Its entries then all read as absent,
    // and optional ones fall back to their defaults.
    if (mapListIsSound(map, first))
        entries.list = mapPropertyList(map, first);
    return entries;
}

// Rounds half up, as the editor places a layer at a fractional offset.
int64_t roundedHalfUp(double value)
{
    // Differs from std::lround on negative halves: -2.5 gives floor(-2.0) = -2, where lround gives
    // -3. Halves on both sides of zero thus move the same way, 2.5 to 3 and -2.5 to -2.
    return static_cast<int64_t>(std::floor(value + 0.5));
}

// The image at path, its pixels of the colour key made transparent; decoded
// once per path and key.
const RgbaImage* loadImage(RenderRun& run, const std::string& name, const Colour* key)
{
    // A name that starts with a slash is used as it stands. Any other name is appended to the
    // folder, which therefore has to be empty or end in a slash, as imageFolderOf returns it.
    const std::string path = !name.empty() && name[0] == '/' ? name : run.folder + name;
    // The key colour is part of the cache key, because keying changes the decoded pixels. One file
    // used with and without a key is held as two images.
    std::string cacheKey = path;
    if (key)
        cacheKey += textOf("\n%02X%02X%02X", key->r, key->g, key->b);
    auto found = run.images.find(cacheKey);
    if (found != run.images.end())
        return found->second.get();
    // The image goes into the cache only after it has been read and keyed, so a failed read leaves
    // no entry behind.
    auto image = std::make_unique<RgbaImage>();
    std::string why;
    if (!readPngFile(path.c_str(), *image, why)) {
        fail(run, "%s: cannot read image %s: %s\n", run.mapName, path.c_str(), why.c_str());
        return nullptr;
    }
    if (key) {
        // Four bytes a pixel, in the order red, green, blue, alpha. Only fully opaque pixels of
        // the exact colour are cleared, and the key's own alpha plays no part.
        for (size_t at = 0; at < image->pixels.size(); at += 4) {
            uint8_t* p = &image->pixels[at];
            if (p[0] == key->r && p[1] == key->g && p[2] == key->b && p[3] == 255)
                p[3] = 0;
        }
    }
    // Looked up by path alone, so a file decoded under two colour keys is listed once.
    if (std::find(run.imagesRead.begin(), run.imagesRead.end(), path) == run.imagesRead.end())
        run.imagesRead.push_back(path);
    // The cache owns the image. Each one sits behind its own pointer and none is removed during a
    // run, so the returned address stays good for the ImageParts that keep it.
    return run.images.emplace(cacheKey, std::move(image)).first->second.get();
}

// How a layer bound to a tileset cuts its tiles. A tileset with an image of
// its own is a sheet; a collection names one image per tile in its tiles'
// lists.
struct Tileset {
    std::string name;
    const MapLayer* layer = nullptr;  // whose tile property table names the tiles' lists
    size_t layerIndex = 0;
    std::string layerName;
    // Null marks a collection. The tile size, columns, spacing and margin below are read only for
    // a sheet.
    const RgbaImage* sheet = nullptr;
    bool hasKey = false;
    Colour key;
    int64_t tileWidth = 0, tileHeight = 0, columns = 0, spacing = 0, margin = 0;
    int64_t offsetX = 0, offsetY = 0;
    // Each tile id's part once looked up: 0 not yet, 1 drawn, 2 nothing.
    std::vector<uint8_t> state;
    // Runs parallel to state and is indexed by tile id. Both stay empty until tilePart first needs
    // them.
    std::vector<ImagePart> parts;
};

// A tile's list; empty for an id beyond the tile property table (no ref
// lies at the terminator word).
Entries tileEntries(const RenderRun& run, const Tileset& tileset, uint32_t id)
{
    const MapLayer& layer = *tileset.layer;
    return entriesOf(
        run.map, id < layer.tileProperties.size() ? layer.tileProperties[id] : kTerminatorWord,
        textOf("tile %u of layer %zu \"%s\"", id, tileset.layerIndex, escapedText(tileset.layerName).c_str()),
        false);
}

// The first frame of the tile's animation, or the tile itself.
bool shownTile(RenderRun& run, Tileset& tileset, uint32_t id, uint32_t& shown)
{
    shown = id;
    const Entries entries = tileEntries(run, tileset, id);
    const std::string* animation = entry(entries, "ANIMATION");
    if (!animation)
        return true;
    // A value such as "7:100 8:100" is cut at the first space or colon and gives "7". Text with
    // neither is taken whole, because substr accepts npos as a length.
    const std::string first = animation->substr(0, animation->find_first_of(" :"));
    double frame = 0;
    // The upper bound is tested before the cast to 32 bits below. Whether the tileset has such a
    // tile is left to tilePart.
    if (!parseNumber(first, frame) || frame < 0 || frame != std::floor(frame) || frame > UINT32_MAX)
        return badEntry(run, entries, "ANIMATION", *animation);
    shown = static_cast<uint32_t>(frame);
    return true;
}

// The part of an image that shows tile id; part.image stays null when the
// tileset has no such tile, which draws nothing.
bool tilePart(RenderRun& run, Tileset& tileset, uint32_t id, ImagePart& part)
{
    // Cleared at once, so each early return of true below hands back a part that draws nothing.
    part = ImagePart();
    const uint32_t count = tileset.layer->tileCount;
    if (id >= count)
        return true;
    // Sized on first use, which spares the tables for tilesets that no drawn cell or object uses.
    if (tileset.state.size() < count) {
        tileset.state.assign(count, 0);
        tileset.parts.assign(count, ImagePart());
    }
    if (tileset.state[id] != 0) {
        part = tileset.parts[id];
        return true;
    }
    // Marked as nothing before the work starts, so the returns below that find no tile leave the
    // right answer for the next lookup. Only the end of the function turns the mark into 1.
    tileset.state[id] = 2;
    uint32_t shown = id;
    if (!shownTile(run, tileset, id, shown))
        return false;
    // An animation may name a frame beyond the tileset, which draws nothing, as an id out of range
    // does. The frame's own animation is not followed.
    if (shown >= count)
        return true;
    if (tileset.sheet) {
        // For 32 x 32 tiles with margin 1, spacing 2 and 8 columns, tile 10 lies in column 2, row
        // 1, so x = 1 + 2 * 34 = 69 and y = 1 + 1 * 34 = 35. readTileset demands at least one
        // column for a sheet, which keeps the division sound.
        const int64_t column = shown % tileset.columns, row = shown / tileset.columns;
        const int64_t x = tileset.margin + column * (tileset.tileWidth + tileset.spacing);
        const int64_t y = tileset.margin + row * (tileset.tileHeight + tileset.spacing);
        // Only a whole tile of the image is a tile.
        if (x + tileset.tileWidth > tileset.sheet->width || y + tileset.tileHeight > tileset.sheet->height)
            return true;
        part = ImagePart{tileset.sheet, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                         static_cast<uint32_t>(tileset.tileWidth), static_cast<uint32_t>(tileset.tileHeight)};
    } else {
        // The image comes from the list of the shown frame, not from that of the tile asked for.
        // The whole image is the part, so tiles of a collection may differ in size.
        const Entries entries = tileEntries(run, tileset, shown);
        const std::string* image = entry(entries, "IMAGE");
        if (!image)
            return fail(run, "%s: %s names no image\n", run.mapName, entries.owner.c_str());
        const RgbaImage* loaded = loadImage(run, *image, nullptr);
        if (!loaded)
            return false;
        part = ImagePart{loaded, 0, 0, loaded->width, loaded->height};
    }
    tileset.state[id] = 1;
    tileset.parts[id] = part;
    return true;
}

enum class LayerKind { tiles, image, objects };

// What readLayerPlan learns about one layer, completed in stages: planMap adds the objects,
// readTileset the tileset, and drawLayers the image just before it is drawn.
struct LayerPlan {
    size_t index = 0;
    std::string name;
    Entries entries;
    LayerKind kind = LayerKind::tiles;
    bool visible = true;
    bool selected = true;
    int64_t offsetX = 0, offsetY = 0;
    Look look;
    // Points into the list of tilesets that drawMap owns. It stays null for a tile layer that
    // names no tileset, and drawLayers then skips that layer.
    Tileset* tileset = nullptr;  // a tile layer's
    const RgbaImage* image = nullptr;
    bool repeatX = false, repeatY = false;
    bool indexOrder = false;
    std::vector<size_t> objects;  // the indices of the map's objects on the layer, in order
};

bool readGrid(RenderRun& run, const Entries& mapEntries, Grid& grid)
{
    // The orientation is what shows that the map carries drawing entries at all. Its absence
    // therefore ends the drawing with advice on the conversion, while an unknown value is reported
    // as a bad entry.
    const std::string* orientation = entry(mapEntries, "ORIENTATION");
    if (!orientation)
        return fail(run, "%s names no tileset images; convert it with mapbake --details\n", run.mapName);
    static const std::pair<const char*, Orientation> names[] = {{"orthogonal", Orientation::orthogonal},
                                                                {"isometric", Orientation::isometric},
                                                                {"staggered", Orientation::staggered},
                                                                {"hexagonal", Orientation::hexagonal}};
    bool known = false;
    for (const auto& [name, value] : names) {
        if (*orientation == name) {
            grid.orientation = value;
            known = true;
        }
    }
    if (!known)
        return badEntry(run, mapEntries, "ORIENTATION", *orientation);
    const bool staggered =
        grid.orientation == Orientation::staggered || grid.orientation == Orientation::hexagonal;
    if (staggered) {
        const std::string* axis = entry(mapEntries, "STAGGERAXIS");
        const std::string* index = entry(mapEntries, "STAGGERINDEX");
        if (axis && *axis != "x" && *axis != "y")
            return badEntry(run, mapEntries, "STAGGERAXIS", *axis);
        if (index && *index != "odd" && *index != "even")
            return badEntry(run, mapEntries, "STAGGERINDEX", *index);
        // The editor's defaults where a map saves none.
        grid.staggerX = axis && *axis == "x";
        // False means that the odd rows or columns are the shifted ones, which is also what a
        // missing entry gives.
        grid.staggerEven = index && *index == "even";
    }
    // Stays 0 for a staggered map, so the same formulas serve both kinds: a staggered cell is a
    // hexagon whose side has no length.
    int64_t side = 0;
    if (grid.orientation == Orientation::hexagonal &&
        !wholeEntry(run, mapEntries, "HEXSIDELENGTH", 0, 1 << 20, 0, side))
        return false;
    // Clearing the lowest bit rounds down to even, 33 to 32, so that the halves below lose nothing
    // to odd tile sizes.
    grid.evenWidth = grid.tileWidth & ~int64_t{1};
    grid.evenHeight = grid.tileHeight & ~int64_t{1};
    grid.sideLengthX = grid.staggerX ? side : 0;
    grid.sideLengthY = grid.staggerX ? 0 : side;
    grid.sideOffsetX = (grid.evenWidth - grid.sideLengthX) / 2;
    grid.sideOffsetY = (grid.evenHeight - grid.sideLengthY) / 2;
    // The step from one staggered column or row to the next. With tiles of 28 x 32, a side of 16
    // and stagger along y, sideOffsetY = (32 - 16) / 2 = 8 and rowHeight = 8 + 16 = 24, so rows
    // overlap by 8 pixels. Across, sideOffsetX and columnWidth are both 14, the shift of a
    // staggered row.
    grid.columnWidth = grid.sideOffsetX + grid.sideLengthX;
    grid.rowHeight = grid.sideOffsetY + grid.sideLengthY;
    return true;
}

// The size of the map's rectangle in pixels, as the editor's renderer of
// the orientation bounds it.
void mapRectangle(const Grid& g, int64_t& width, int64_t& height)
{
    switch (g.orientation) {
    case Orientation::orthogonal:
        width = g.columns * g.tileWidth;
        height = g.rows * g.tileHeight;
        return;
    case Orientation::isometric:
        // Each step along either axis moves half a tile across and half a tile down, so both sizes
        // depend on the sum. 10 columns and 20 rows of 64 x 32 tiles give 30 * 64 / 2 = 960 by 30
        // * 32 / 2 = 480.
        width = (g.columns + g.rows) * g.tileWidth / 2;
        height = (g.columns + g.rows) * g.tileHeight / 2;
        return;
    case Orientation::staggered:
    case Orientation::hexagonal:
        if (g.staggerX) {
            width = g.columns * g.columnWidth + g.sideOffsetX;
            height = g.rows * (g.evenHeight + g.sideLengthY);
            // Shifted columns reach lower than the others, but a single column has no neighbour to
            // be shifted against, so it needs no extra height. The rows below follow the same rule
            // for width.
            if (g.columns > 1)
                height += g.rowHeight;
        } else {
            width = g.columns * (g.evenWidth + g.sideLengthX);
            height = g.rows * g.rowHeight + g.sideOffsetY;
            if (g.rows > 1)
                width += g.columnWidth;
        }
        return;
    }
}

// Where the top corner of an isometric map's first cell lies, in whole
// pixels as the editor counts it.
int64_t isometricOriginX(const Grid& g)
{
    // Integer division drops a half pixel: 3 rows of width 63 give 189 / 2 = 94, not 94.5. Cells
    // and objects both take the origin from here, so they stay in line with each other.
    const int64_t origin = g.rows * g.tileWidth / 2;
    return origin;
}

// The top left corner of the cell's box, where a tile's bottom left corner
// lies one cell height below.
void cellCorner(const Grid& g, int64_t column, int64_t row, double& x, double& y)
{
    switch (g.orientation) {
    case Orientation::orthogonal:
        x = double(column * g.tileWidth);
        y = double(row * g.tileHeight);
        return;
    case Orientation::isometric: {
        // With 20 rows of 64 x 32 tiles the origin is 640. Cell (0, 0) gets x = 0 + 640 - 32 =
        // 608, and the last cell of the first column, (0, 19), gets -608 + 640 - 32 = 0, the left
        // edge of the rectangle. Halves are kept here and rounded by the callers.
        x = real((column - row) * g.tileWidth) / 2.0 + real(isometricOriginX(g)) - real(g.tileWidth) / 2.0;
        y = real((column + row) * g.tileHeight) / 2.0;
        return;
    }
    case Orientation::staggered:
    case Orientation::hexagonal:
        if (g.staggerX) {
            x = double(column * g.columnWidth);
            y = double(row * (g.evenHeight + g.sideLengthY));
            // True for odd columns by default and for even ones with staggerEven. On an infinite
            // map the callers add columnShift first. Blocks are 16 cells wide, an even number, so
            // the shifted column is odd just when the map's own column number is.
            if (((column & 1) != 0) != g.staggerEven)
                y += double(g.rowHeight);
        } else {
            x = double(column * (g.evenWidth + g.sideLengthX));
            y = double(row * g.rowHeight);
            if (((row & 1) != 0) != g.staggerEven)
                x += double(g.columnWidth);
        }
        return;
    }
}

// The height that cellCorner's boxes have, with the rounding down to even of the staggered kinds.
// Tiles are set on the bottom edge of this box.
double cellHeight(const Grid& g)
{
    return double(g.orientation == Orientation::staggered || g.orientation == Orientation::hexagonal
                      ? g.evenHeight
                      : g.tileHeight);
}

// The cells in the editor's drawing order: row by row; an isometric map by
// its screen rows, each from left to right; a map staggered along x row by
// row, each row's upper columns before its lower ones.
template <typename Visit> bool forEachCell(const Grid& g, int64_t columns, int64_t rows, Visit visit)
{
    if (g.orientation == Orientation::isometric) {
        // Each sum of column and row is one screen row, and the bounds keep both numbers inside
        // the map. With 3 columns and 2 rows, sum 2 runs from column max(0, 1) = 1 to min(2, 2) =
        // 2 and visits (1, 1) and (2, 0). If either size is 0, nothing is visited.
        for (int64_t sum = 0; sum + 1 < columns + rows; ++sum)
            for (int64_t column = std::max<int64_t>(0, sum - rows + 1); column <= std::min(sum, columns - 1);
                 ++column)
                if (!visit(column, sum - column))
                    return false;
        return true;
    }
    const bool staggerX = g.orientation != Orientation::orthogonal && g.staggerX;
    for (int64_t row = 0; row < rows; ++row) {
        if (!staggerX) {
            for (int64_t column = 0; column < columns; ++column)
                if (!visit(column, row))
                    return false;
            continue;
        }
        // The columns that stagger lie half a cell lower.
        const int64_t upperFirst = g.staggerEven ? 1 : 0;
        // Two passes over the row, one for each parity. With staggerEven and 5 columns the order
        // is 1, 3, then 0, 2, 4. Without it the order is 0, 2, 4, then 1, 3.
        for (int64_t first : {upperFirst, 1 - upperFirst})
            for (int64_t column = first; column < columns; column += 2)
                if (!visit(column, row))
                    return false;
    }
    return true;
}

// The target of the drawing with the origin from pictureSize. Drawing code adds the origin to its
// positions, because offsets to the left or up make the map start inside the picture.
struct Canvas {
    RgbaImage& picture;
    int64_t originX = 0, originY = 0;  // where the map's rectangle starts
};

// Paints the cells in editor order, so later tiles cover earlier ones where they overlap. Stops at
// the first tile whose list or image cannot be read.
bool drawTileLayer(RenderRun& run, const Grid& grid, const LayerPlan& plan, Canvas& canvas)
{
    const MapLayer& layer = run.map.layers[plan.index];
    Tileset& tileset = *plan.tileset;
    const double height = cellHeight(grid);
    const int64_t width = layer.width;
    return forEachCell(grid, layer.width, layer.height, [&](int64_t column, int64_t row) {
        // The collision value in the upper bits does not change the tile.
        const uint32_t id = layer.tiles[size_t(row * width + column)] & 0xFFFF;
        if (id == 0)
            return true;  // empty: the file stores the tileset's first tile the same way
        ImagePart part;
        if (!tilePart(run, tileset, id, part))
            return false;
        if (!part.image)
            return true;
        double x = 0, y = 0;
        // The shift moves only the place on the picture. The tile itself is looked up above by its
        // stored column and row.
        cellCorner(grid, column + grid.columnShift, row + grid.rowShift, x, y);
        const int64_t left = canvas.originX + plan.offsetX + roundedHalfUp(x) + tileset.offsetX;
        // Tiles stand on the bottom edge of their cell, so a taller one rises above it. A tile 48
        // high in a cell 32 high at y 64 has its bottom at 96 and its top at 48. The sum is
        // rounded before the height is taken off, which leaves whole pixels.
        const int64_t top =
            canvas.originY + plan.offsetY + roundedHalfUp(y + height) - part.height + tileset.offsetY;
        drawPart(canvas.picture, part, left, top, plan.look);
        return true;
    });
}

void drawImageLayer(const LayerPlan& plan, Canvas& canvas)
{
    const RgbaImage& image = *plan.image;
    // An image without width or height would make the loops below step by 0 and the remainder
    // divide by 0.
    if (image.width == 0 || image.height == 0)
        return;
    const ImagePart part{&image, 0, 0, image.width, image.height};
    // A repeated image covers the whole picture, its copies aligned with
    // the one at the layer's place.
    auto starts = [](int64_t at, int64_t size, bool repeat, int64_t limit, int64_t& first, int64_t& last) {
        first = last = at;
        if (!repeat)
            return;
        // Finds the last copy that starts at or before the edge. With place 70 and size 32 the
        // remainder is 6, and stepping back one copy gives -26, so the copies start at -26, 6, 38,
        // 70 and so on. Adding size before the second remainder brings negative places into range:
        // -10 gives 22, then -10.
        first = ((at % size) + size) % size;
        if (first > 0)
            first -= size;
        last = limit;
    };
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    starts(canvas.originX + plan.offsetX, image.width, plan.repeatX, canvas.picture.width, x0, x1);
    starts(canvas.originY + plan.offsetY, image.height, plan.repeatY, canvas.picture.height, y0, y1);
    // The bounds are inclusive because an image that does not repeat has its first and last start
    // equal, which must give one copy, not none.
    for (int64_t y = y0; y <= y1; y += image.height)
        for (int64_t x = x0; x <= x1; x += image.width)
            drawPart(canvas.picture, part, x, y, plan.look);
}

// A tile object ready to draw, kept so that the whole layer can be read before it is sorted. The
// position is as the map holds it; drawObjectLayer turns it into picture pixels.
struct TileObject {
    size_t index = 0;
    double x = 0, y = 0;
    Placement placement;
    ImagePart part;
    double offsetX = 0, offsetY = 0;
};

// Where the editor anchors a tile object of the given size: the point of
// its rectangle that its position names.
bool alignmentOffset(const std::string& alignment, double width, double height, double& x, double& y)
{
    // Each anchor as fractions of the width and height. "bottom" on a 32 x 48 tile gives (16, 48).
    // An unknown name returns false and leaves x and y alone.
    static const struct {
        const char* name;
        double x, y;
    } anchors[] = {{"topleft", 0, 0},    {"top", 0.5, 0},      {"topright", 1, 0},
                   {"left", 0, 0.5},     {"center", 0.5, 0.5}, {"right", 1, 0.5},
                   {"bottomleft", 0, 1}, {"bottom", 0.5, 1},   {"bottomright", 1, 1}};
    for (const auto& anchor : anchors) {
        if (alignment == anchor.name) {
            x = anchor.x * width;
            y = anchor.y * height;
            return true;
        }
    }
    return false;
}

// The first match wins when several layers use tilesets of the same name. The returned pointer
// stays valid while the list grows, because each tileset has its own allocation.
Tileset* tilesetNamed(std::vector<std::unique_ptr<Tileset>>& tilesets, const std::string& name)
{
    for (auto& tileset : tilesets)
        if (tileset->name == name)
            return tileset.get();
    return nullptr;
}

// Reads one tile object; visible false for any other object or a hidden one.
bool readTileObject(RenderRun& run, const Grid& grid, std::vector<std::unique_ptr<Tileset>>& tilesets,
                    size_t index, TileObject& object, bool& drawn)
{
    // Returning true with drawn still false means that the object is skipped without an error.
    // Only the last lines set it.
    drawn = false;
    const MapObject& o = run.map.objects[index];
    const Entries entries = entriesOf(run.map, o.propertiesRef, textOf("object %zu", index), true);
    const std::string* shape = entry(entries, "SHAPE");
    const std::string* visible = entry(entries, "VISIBLE");
    if (!shape || *shape != "tile" || (visible && *visible == "0"))
        return true;
    const std::string* tilesetName = entry(entries, "TILESET");
    if (!tilesetName)
        return fail(run, "%s: %s has no %s entry\n", run.mapName, entries.owner.c_str(), "TILESET");
    Tileset* tileset = tilesetNamed(tilesets, *tilesetName);
    if (!tileset)
        return fail(run, "%s: %s shows a tile of tileset \"%s\", which no layer of the map draws\n",
                    run.mapName, entries.owner.c_str(), escapedText(*tilesetName).c_str());
    // The part is looked up before the sizes are read, because its width and height are the
    // defaults for an object that gives none.
    int64_t tile = 0;
    if (!requiredWhole(run, entries, "TILE", 0, UINT32_MAX, tile) ||
        !tilePart(run, *tileset, static_cast<uint32_t>(tile), object.part))
        return false;
    if (!object.part.image)
        return true;
    Placement& p = object.placement;
    double width = 0, height = 0;
    if (!numberEntry(run, entries, "X", 0, object.x) || !numberEntry(run, entries, "Y", 0, object.y) ||
        !numberEntry(run, entries, "WIDTH", object.part.width, width) ||
        !numberEntry(run, entries, "HEIGHT", object.part.height, height) ||
        !numberEntry(run, entries, "ROTATION", 0, p.rotation))
        return false;
    if (const std::string* flip = entry(entries, "FLIP")) {
        for (char c : *flip) {
            // The letters may come in any order and mix. Any other letter fails the drawing, so an
            // unknown kind of flip is not silently dropped.
            if (c != 'h' && c != 'v' && c != 'd')
                return badEntry(run, entries, "FLIP", *flip);
        }
        p.horizontal = flip->find('h') != std::string::npos;
        p.vertical = flip->find('v') != std::string::npos;
        p.diagonal = flip->find('d') != std::string::npos;
    }
    const std::string* alignment = entry(entries, "ALIGNMENT");
    const std::string anchor = alignment                                    ? *alignment
                               : grid.orientation == Orientation::isometric ? "bottom"
                                                                            : "bottomleft";
    double ax = 0, ay = 0;
    if (!alignmentOffset(anchor, width, height, ax, ay))
        return badEntry(run, entries, "ALIGNMENT", anchor);
    // The box is placed relative to the anchor point, so the anchor's distance from the top left
    // corner is negated. "bottom" on a 32 x 48 tile gives left -16 and top -48, which centres the
    // tile above the point.
    p.left = -ax;
    p.top = -ay;
    p.width = width;
    p.height = height;
    object.index = index;
    // The tile offset grows with the tile, as the editor scales it.
    object.offsetX = real(tileset->offsetX) * width / object.part.width;
    object.offsetY = real(tileset->offsetY) * height / object.part.height;
    drawn = true;
    return true;
}

// An object's position on the picture: an isometric map holds positions
// along its axes, both counted in tile heights.
void objectPoint(const Grid& g, double x, double y, double& screenX, double& screenY)
{
    if (g.orientation != Orientation::isometric) {
        screenX = x;
        screenY = y;
        return;
    }
    // Both are divided by the tile height, since that is the unit on either axis. With 64 x 32
    // tiles and 20 rows, the object at (64, 32) has tileX 2 and tileY 1. It lands at x = 1 * 64 /
    // 2 + 640 = 672 and y = 3 * 32 / 2 = 48.
    const double tileX = x / double(g.tileHeight), tileY = y / double(g.tileHeight);
    screenX = (tileX - tileY) * real(g.tileWidth) / 2.0 + real(isometricOriginX(g));
    screenY = (tileX + tileY) * real(g.tileHeight) / 2.0;
}

// Reads the whole layer first and then paints it, as the order may depend on all the objects. An
// object that cannot be read stops the drawing before any of its layer is painted.
bool drawObjectLayer(RenderRun& run, const Grid& grid, std::vector<std::unique_ptr<Tileset>>& tilesets,
                     const LayerPlan& plan, Canvas& canvas)
{
    std::vector<TileObject> objects;
    for (size_t i : plan.objects) {
        TileObject object;
        bool drawn = false;
        if (!readTileObject(run, grid, tilesets, i, object, drawn))
            return false;
        if (drawn)
            objects.push_back(object);
    }
    // Sorted by the y the map holds, so objects further down cover those above. The sort must be
    // stable, so that objects of equal y keep their order in the map. A layer with "index" as its
    // draw order skips this.
    if (!plan.indexOrder)
        std::stable_sort(objects.begin(), objects.end(),
                         [](const TileObject& a, const TileObject& b) { return a.y < b.y; });
    for (TileObject& object : objects) {
        double x = 0, y = 0;
        objectPoint(grid, object.x, object.y, x, y);
        // The position keeps its fraction of a pixel, unlike a tile's, which is rounded. Only the
        // canvas origin and the layer's offset are whole.
        object.placement.anchorX = double(canvas.originX + plan.offsetX) + x;
        object.placement.anchorY = double(canvas.originY + plan.offsetY) + y;
        object.placement.left += object.offsetX;
        object.placement.top += object.offsetY;
        drawPlaced(canvas.picture, object.part, object.placement, plan.look);
    }
    return true;
}

// Gives the layer a Tileset of its own, even if another layer uses one of the same name. A tile
// layer with neither a name nor an image is accepted while its tile ids are all 0; it may still
// hold collision values in the upper bits.
bool readTileset(RenderRun& run, LayerPlan& plan, std::vector<std::unique_ptr<Tileset>>& tilesets)
{
    const MapLayer& layer = run.map.layers[plan.index];
    const Entries& e = plan.entries;
    const std::string* name = entry(e, "TILESET");
    const std::string* image = entry(e, "IMAGE");
    if (!name && !image) {
        // A layer without a tileset: nothing to draw unless it has tiles.
        for (uint32_t word : layer.tiles)
            if ((word & 0xFFFF) != 0)
                return fail(run, "%s: %s has tiles but names no tileset to cut them from\n", run.mapName,
                            e.owner.c_str());
        return true;
    }
    auto tileset = std::make_unique<Tileset>();
    tileset->name = name ? *name : std::string();
    tileset->layer = &layer;
    tileset->layerIndex = plan.index;
    tileset->layerName = plan.name;
    if (!colourEntry(run, e, "TRANSPARENTCOLOR", tileset->hasKey, tileset->key) ||
        !wholeEntry(run, e, "TILEOFFSETX", INT32_MIN, INT32_MAX, 0, tileset->offsetX) ||
        !wholeEntry(run, e, "TILEOFFSETY", INT32_MIN, INT32_MAX, 0, tileset->offsetY))
        return false;
    if (image) {
        // The tile size and the column count must be at least 1, since tilePart divides by the
        // columns. Spacing and margin may be absent and then count as 0.
        if (!requiredWhole(run, e, "TILEWIDTH", 1, 1 << 20, tileset->tileWidth) ||
            !requiredWhole(run, e, "TILEHEIGHT", 1, 1 << 20, tileset->tileHeight) ||
            !requiredWhole(run, e, "COLUMNS", 1, UINT32_MAX, tileset->columns) ||
            !wholeEntry(run, e, "SPACING", 0, 1 << 20, 0, tileset->spacing) ||
            !wholeEntry(run, e, "MARGIN", 0, 1 << 20, 0, tileset->margin))
            return false;
        tileset->sheet = loadImage(run, *image, tileset->hasKey ? &tileset->key : nullptr);
        if (!tileset->sheet)
            return false;
    }
    // Taken before the move below, which hands over ownership but does not move the tileset
    // itself.
    plan.tileset = tileset.get();
    tilesets.push_back(std::move(tileset));
    return true;
}

bool readLayerPlan(RenderRun& run, size_t index, LayerPlan& plan)
{
    const MapLayer& layer = run.map.layers[index];
    plan.index = index;
    // The owner is left empty at first, because the layer's name comes from this very list. It is
    // set before any entry that could fail is read.
    plan.entries = entriesOf(run.map, layer.propertiesRef, "", false);
    if (const std::string* name = entry(plan.entries, "NAME"))
        plan.name = *name;
    plan.entries.owner = textOf("layer %zu \"%s\"", index, escapedText(plan.name).c_str());
    const Entries& e = plan.entries;
    double x = 0, y = 0, opacity = 1;
    bool tinted = false;
    if (!numberEntry(run, e, "OFFSETX", 0, x) || !numberEntry(run, e, "OFFSETY", 0, y) ||
        !numberEntry(run, e, "OPACITY", 1, opacity) || !colourEntry(run, e, "TINT", tinted, plan.look.tint))
        return false;
    // Bounds both offsets to about a thousand million pixels, which keeps the casts in
    // roundedHalfUp and the later sums inside int64_t. The shift binds tighter than the
    // comparison.
    if (std::fabs(x) > 1 << 30 || std::fabs(y) > 1 << 30)
        return badEntry(run, e, "OFFSETX", textOf("%g, %g", x, y));
    plan.offsetX = roundedHalfUp(x);
    plan.offsetY = roundedHalfUp(y);
    plan.look.opacity = std::clamp(opacity, 0.0, 1.0);
    const std::string* visible = entry(e, "VISIBLE");
    plan.visible = !(visible && *visible == "0");
    // An empty selection leaves each layer selected. Hidden and unselected layers still get a
    // plan, because pictureSize and the tile objects need them.
    if (!run.options.layers.empty())
        plan.selected = std::find(run.options.layers.begin(), run.options.layers.end(), plan.name) !=
                        run.options.layers.end();
    // The size is tested before the image, because a tile layer also has an IMAGE entry when its
    // tileset is a sheet. What has no cells is an image layer if it names an image, otherwise an
    // object layer.
    if (layer.width != 0 || layer.height != 0) {
        plan.kind = LayerKind::tiles;
        return true;
    }
    const std::string* image = entry(e, "IMAGE");
    plan.kind = image ? LayerKind::image : LayerKind::objects;
    if (image) {
        const std::string* repeatX = entry(e, "REPEATX");
        const std::string* repeatY = entry(e, "REPEATY");
        plan.repeatX = repeatX && *repeatX == "1";
        plan.repeatY = repeatY && *repeatY == "1";
    } else {
        const std::string* order = entry(e, "DRAWORDER");
        plan.indexOrder = order && *order == "index";
    }
    return true;
}

// Each collision value's colour: hues spread by the golden angle so that
// neighbouring values differ, half transparent over the tiles.
Colour collisionColour(uint32_t value)
{
    // The fraction of value times the golden ratio's fraction gives the hue in six sectors. Value
    // 1 gives 0.618 * 6 = 3.708, so sector 3 with f = 0.708 and falling = 74, the colour (0, 74,
    // 255). Value 2 gives 1.416, so sector 1 and (149, 255, 0). The result depends on the value
    // alone, so it is the same in each map.
    const double hue = std::fmod(value * 0.6180339887498949, 1.0) * 6.0;
    const int sector = static_cast<int>(hue);
    const double f = hue - sector;
    const auto level = [](double v) { return static_cast<uint8_t>(std::lround(v * 255)); };
    const uint8_t full = 255, rising = level(f), falling = level(1 - f), none = 0;
    switch (sector) {
    case 0:
        return Colour{full, rising, none, 144};
    case 1:
        return Colour{falling, full, none, 144};
    case 2:
        return Colour{none, full, rising, 144};
    case 3:
        return Colour{none, falling, full, 144};
    case 4:
        return Colour{rising, none, full, 144};
    default:
        return Colour{full, none, falling, 144};
    }
}

void drawCollision(const DecodedMap& map, const Grid& grid, const std::vector<LayerPlan>& plans,
                   Canvas& canvas, std::vector<CollisionColour>& legend)
{
    // Collected across the layers and ordered by value, so the legend comes out in rising order
    // with one line for each value.
    std::map<uint32_t, CollisionColour> found;
    for (const LayerPlan& plan : plans) {
        // Visibility is not tested, so a hidden layer's collision values are painted and counted.
        // Collision is often kept on a layer that is not meant to be seen.
        if (plan.kind != LayerKind::tiles || !plan.selected)
            continue;
        const MapLayer& layer = map.layers[plan.index];
        forEachCell(grid, layer.width, layer.height, [&](int64_t column, int64_t row) {
            const uint32_t value = layer.tiles[size_t(row * int64_t{layer.width} + column)] >> 16;
            if (value == 0)
                return true;
            // emplace leaves an existing entry alone, so the count of 0 applies only to a value's
            // first cell and the next line counts that cell too.
            auto [place, isNew] = found.emplace(value, CollisionColour{value, collisionColour(value), 0});
            ++place->second.cells;
            double x = 0, y = 0;
            cellCorner(grid, column + grid.columnShift, row + grid.rowShift, x, y);
            // The fill covers the cell itself, so the height of the tile and the tileset's offset
            // play no part here.
            const int64_t left = canvas.originX + plan.offsetX + roundedHalfUp(x);
            const int64_t top = canvas.originY + plan.offsetY + roundedHalfUp(y);
            if (grid.orientation == Orientation::isometric)
                fillDiamond(canvas.picture, left, top, grid.tileWidth, grid.tileHeight, place->second.colour);
            else
                fillRectangle(canvas.picture, left, top,
                              grid.orientation == Orientation::orthogonal ? grid.tileWidth : grid.evenWidth,
                              int64_t(cellHeight(grid)), place->second.colour);
            return true;
        });
    }
    for (const auto& [value, colour] : found)
        legend.push_back(colour);
}

// The picture's size: the map's rectangle, widened on each side by the
// largest offset any layer has towards it; origin is where the rectangle
// starts.
bool pictureSize(RenderRun& run, const Grid& grid, const std::vector<LayerPlan>& plans, int64_t& width,
                 int64_t& height, int64_t& originX, int64_t& originY)
{
    mapRectangle(grid, width, height);
    int64_t right = 0, bottom = 0;
    originX = originY = 0;
    // All layers count, also hidden and unselected ones, so pictures of single layers have the
    // same size and lie on top of each other. For a map 640 wide with layer offsets of -16 and 24,
    // originX is 16, right is 24 and the width is 680.
    for (const LayerPlan& plan : plans) {
        originX = std::max(originX, -plan.offsetX);
        right = std::max(right, plan.offsetX);
        originY = std::max(originY, -plan.offsetY);
        bottom = std::max(bottom, plan.offsetY);
    }
    width += originX + right;
    height += originY + bottom;
    const auto scale = int64_t{run.options.scale};
    const long long shownWidth = width * scale, shownHeight = height * scale;
    if (width <= 0 || height <= 0)
        return fail(run, "%s: the map has nothing to draw: its picture would be %lld x %lld pixels\n",
                    run.mapName, shownWidth, shownHeight);
    // Compares by dividing the limit, so the full product is not formed. At width 100, height 50,
    // scale 2 and limit 20000, 50 * 4 = 200 is not more than 20000 / 100 = 200, so exactly the
    // limit passes. The test above has already ruled out a width of 0.
    if (uint64_t(height) * uint64_t(scale * scale) > run.options.pixelLimit / uint64_t(width))
        return fail(run, "%s: the picture would be %lld x %lld pixels, more than %llu\n", run.mapName,
                    shownWidth, shownHeight, static_cast<unsigned long long>(run.options.pixelLimit));
    return true;
}

// Paints from the first layer to the last, so later layers cover earlier ones.
bool drawLayers(RenderRun& run, const Grid& grid, std::vector<LayerPlan>& plans,
                std::vector<std::unique_ptr<Tileset>>& tilesets, Canvas& canvas)
{
    for (LayerPlan& plan : plans) {
        if (!plan.visible || !plan.selected)
            continue;
        switch (plan.kind) {
        case LayerKind::tiles:
            if (plan.tileset && !drawTileLayer(run, grid, plan, canvas))
                return false;
            break;
        case LayerKind::image:
            // An image layer's file is opened only here, so a missing one does no harm while its
            // layer is hidden or unselected. The entry is there, because readLayerPlan chose this
            // kind on finding it.
            plan.image = loadImage(run, *entry(plan.entries, "IMAGE"), nullptr);
            if (!plan.image)
                return false;
            drawImageLayer(plan, canvas);
            break;
        case LayerKind::objects:
            if (!drawObjectLayer(run, grid, tilesets, plan, canvas))
                return false;
            break;
        }
    }
    return true;
}

// The map's grid and each layer's plan.
bool planMap(RenderRun& run, const Entries& mapEntries, Grid& grid, std::vector<LayerPlan>& plans)
{
    const DecodedMap& map = run.map;
    // The tile size is the last layer's, while the grid takes the largest width and height of all
    // layers. Image and object layers have no cells and leave the counts as they are.
    for (const MapLayer& layer : map.layers) {
        grid.tileWidth = layer.mapTileWidth;
        grid.tileHeight = layer.mapTileHeight;
        grid.columns = std::max<int64_t>(grid.columns, layer.width);
        grid.rows = std::max<int64_t>(grid.rows, layer.height);
    }
    // Cells of no size would all be drawn onto one place, however many.
    const bool noSize = grid.columns > 0 && grid.rows > 0 && (grid.tileWidth == 0 || grid.tileHeight == 0);
    if (noSize || grid.tileWidth > 1 << 20 || grid.tileHeight > 1 << 20)
        return fail(run, "%s: the map's tiles of %lld x %lld pixels cannot be drawn\n", run.mapName,
                    static_cast<long long>(grid.tileWidth), static_cast<long long>(grid.tileHeight));
    if (!readGrid(run, mapEntries, grid))
        return false;
    // An infinite map: the editor's picture reaches to the edges of the
    // blocks around the stored rectangle.
    if (entry(mapEntries, "ORIGINX") || entry(mapEntries, "ORIGINY")) {
        int64_t column = 0, row = 0;
        if (!wholeEntry(run, mapEntries, "ORIGINX", INT32_MIN, INT32_MAX, 0, column) ||
            !wholeEntry(run, mapEntries, "ORIGINY", INT32_MIN, INT32_MAX, 0, row))
            return false;
        // Stored columns from -5, 20 of them, reach to 14. blockStart(-5) is -16, so the shift is
        // 11, and columns becomes blockStart(-5 + 20 + 15) + 16 = 16 + 16 = 32, the two blocks
        // from -16 to 15.
        grid.columnShift = column - blockStart(column);
        grid.rowShift = row - blockStart(row);
        grid.columns = blockStart(column + grid.columns + kEditorBlockCells - 1) - blockStart(column);
        grid.rows = blockStart(row + grid.rows + kEditorBlockCells - 1) - blockStart(row);
    }
    plans.resize(map.layers.size());
    for (size_t i = 0; i < map.layers.size(); ++i)
        if (!readLayerPlan(run, i, plans[i]))
            return false;
    for (size_t i = 0; i < map.objects.size(); ++i) {
        const int32_t layer = map.objects[i].layerIndex;
        // Objects whose layer index names no layer are left out. The rest keep the map's order,
        // which drawObjectLayer relies on for equal y and for index order.
        if (layer >= 0 && size_t(layer) < plans.size())
            plans[size_t(layer)].objects.push_back(i);
    }
    // A requested name that matches no layer is an error, since the picture would otherwise just
    // lack it without a word.
    for (const std::string& name : run.options.layers) {
        if (std::none_of(plans.begin(), plans.end(), [&](const LayerPlan& p) { return p.name == name; }))
            return fail(run, "%s: no layer is named \"%s\"\n", run.mapName, escapedText(name).c_str());
    }
    return true;
}

// Everything is drawn at a scale of 1, and the picture is enlarged at the very end. The plans
// point into tilesets, so both have to live until the layers are drawn.
bool drawMap(RenderRun& run, MapPicture& result)
{
    const Entries mapEntries = entriesOf(run.map, run.map.header[kMapPropertiesRefWord], "the map", true);
    Grid grid;
    std::vector<LayerPlan> plans;
    int64_t width = 0, height = 0, originX = 0, originY = 0;
    if (!planMap(run, mapEntries, grid, plans) ||
        !pictureSize(run, grid, plans, width, height, originX, originY))
        return false;
    bool hasBackground = false;
    Colour background;
    if (!colourEntry(run, mapEntries, "BACKGROUNDCOLOR", hasBackground, background))
        return false;
    RgbaImage& picture = result.picture;
    if (!makeRgbaImage(picture, static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
        return fail(run, "%s: not enough memory to draw it\n", run.mapName);
    // Filled before any layer and over the whole picture, with the margins that layer offsets add.
    if (hasBackground)
        fillRectangle(picture, 0, 0, width, height, background);
    // Every tile layer's tileset, whether drawn or not: tile objects find
    // theirs by its name.
    std::vector<std::unique_ptr<Tileset>> tilesets;
    // All tilesets are read before the first layer is drawn, because an object layer may show
    // tiles of a tileset whose tile layer comes later.
    for (LayerPlan& plan : plans)
        if (plan.kind == LayerKind::tiles && !readTileset(run, plan, tilesets))
            return false;
    Canvas canvas{picture, originX, originY};
    if (!drawLayers(run, grid, plans, tilesets, canvas))
        return false;
    // After the layers, so the half transparent colours lie on top of the tiles.
    if (run.options.collision)
        drawCollision(run.map, grid, plans, canvas, result.legend);
    if (!enlargePicture(picture, run.options.scale))
        return fail(run, "%s: not enough memory to draw it\n", run.mapName);
    return true;
}

}  // namespace

bool renderMap(const DecodedMap& map, const char* mapName, const std::string& folder,
               const RenderOptions& options, MapPicture& result, std::string& message)
{
    // The result and the message are cleared first, so nothing of an earlier call shows through.
    // After a success the message is empty.
    result = MapPicture();
    message.clear();
    RenderRun run{map, mapName, folder, options, message, {}, result.imagesRead};
    bool drawn = false;
    try {
        // drawn stays false if an allocation throws part way, so the clean-up below treats that
        // like any other failure. Other exceptions pass through to the caller.
        drawn = drawMap(run, result);
    } catch (const std::bad_alloc&) {
        fail(run, "%s: not enough memory to draw it\n", mapName);
    }
    // A failed drawing gives back no half painted picture or legend. The list of images read is
    // kept, and tells which files were used up to the failure.
    if (!drawn) {
        result.picture = RgbaImage();
        result.legend.clear();
    }
    return drawn;
}

std::string imageFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The slash is kept, so that loadImage can append a name directly: "maps/town.map" gives
    // "maps/". A path without a slash gives an empty folder, and image names are then relative to
    // the current directory.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
