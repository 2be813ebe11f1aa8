/*
 * Turns the animated tiles of a Tiled tileset into the directions of a sprite record. The geometry
 * and image names are read into a TilesetSheet first, because each frame is then checked against
 * its tile count or its collection. The animated tiles are given directions and stored with tile
 * ids as their cells. If a layout is wanted, a last pass loads the images and swaps those ids for
 * indexes into the layout's frames; otherwise the sheet's name and cell size go into the record.
 * The first step that fails reports one message and stops the rest, so sprite may by then be
 * partly filled.
 */
#include "tilesetanimations.h"

#include "colourtext.h"
#include "description.h"
#include "diagnostics.h"
#include "gridsheet.h"
#include "linetext.h"
#include "sheetcells.h"
#include "tmxdocument.h"
#include "tmxelement.h"
#include "wholenumber.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Lies outside 0 to kSpriteDirections - 1, the range readClaim accepts, so it cannot be mistaken
// for a claimed direction.
constexpr int64_t kNoDirection = -1;

// One tile with an animation.
struct AnimatedTile {
    // Also decides the order in which tiles without a claim receive their directions.
    int64_t id = 0;
    int64_t direction = kNoDirection;  // the one its "direction" property claims
    // The cell of each entry is a tile id of the tileset. readFrame lets at most kSpriteFrames in.
    std::vector<PlayedFrame> frames;
};

// A tile's own image in a collection of images.
struct CollectionTile {
    // Not empty: readCollection passes over a tile whose image names no source.
    std::string image;
    std::string trans;
};

// Filled by readSheet in one of two shapes. With image set, tiles are numbered across one picture
// and tileCount bounds their ids. With image empty, only the keys of collection are valid ids and
// tileCount is not consulted.
struct TilesetSheet {
    int64_t tileWidth = 0;
    int64_t tileHeight = 0;
    // Taken from "tilecount", or computed from the image's size when that attribute is absent.
    int64_t tileCount = 0;
    // Pixels between neighbouring tiles. This and margin can be other than 0 only when the run
    // lays out its own grid; readGaps refuses them otherwise.
    int64_t spacing = 0;
    int64_t margin = 0;
    std::string image;  // empty for a collection of images
    std::string trans;  // the image's colour that stands for transparency, as given
    std::unordered_map<int64_t, CollectionTile> collection;  // by tile id
};

// Makes an absent attribute an empty string, so it can be printed, copied into a std::string or
// handed to parseWholeNumber, which does not accept empty text as a number.
const char* textOf(const char* attribute)
{
    return attribute ? attribute : "";
}

// Returns false in every case, so a caller can report and fail in one return statement.
bool reportMissing(const char* inputName, const std::string& where, const char* kind)
{
    reportMessage("%s: %s is missing or not %s; save the tileset again in Tiled\n", inputName, where.c_str(),
                  kind);
    return false;
}

// True only if the attribute is present, is a whole number and is at least low. A number below low
// has already been written to value when this returns false, so callers must not use value after a
// failure.
bool wholeAttribute(mxml_node_t* element, const char* name, int64_t low, int64_t& value)
{
    const char* text = attributeOf(element, name);
    return text && parseWholeNumber(text, value) && value >= low;
}

// Cells lie edge to edge in a sprite sheet: a spacing or margin other than
// 0 moves every tile off the grid the game library cuts the sheet into,
// unless the run lays the tiles out on a grid of its own.
bool readGaps(mxml_node_t* tileset, const char* inputName, bool layingOut, TilesetSheet& sheet)
{
    // An absent attribute leaves its field at 0. The first letter of the name picks the field that
    // receives the number.
    for (const char* name : {"spacing", "margin"}) {
        const char* text = attributeOf(tileset, name);
        int64_t value = 0;
        if (!text)
            continue;
        const bool whole = parseWholeNumber(text, value);
        // The upper limit, like those on tile and image sides in readSheet, keeps the sums and
        // products of the later 64-bit arithmetic from overflowing.
        if (layingOut && (!whole || value < 0 || value > INT32_MAX))
            return reportMissing(inputName, std::string("the tileset's \"") + name + "\"", "a whole number");
        // Without a layout, text that is no number is refused in the same way as a number other
        // than 0, and the message quotes it as it stands.
        if (!layingOut && !(whole && value == 0)) {
            reportMessage(
                "%s: the tileset has a %s of \"%s\" pixels, but a sprite's cells lie edge to edge; "
                "set it to 0 in the tileset's properties in Tiled; or convert with --sheet FILE.png "
                "to lay the frames out on a grid\n",
                inputName, name, escapedText(text).c_str());
            return false;
        }
        (name[0] == 's' ? sheet.spacing : sheet.margin) = value;
    }
    return true;
}

// Looks at direct children only and returns the first match. Callers pass the result of one search
// straight into the next, so element may be null; Mini-XML gives a null node no first child and
// the answer is null again.
mxml_node_t* childNamed(mxml_node_t* element, const char* name)
{
    for (mxml_node_t* child = mxmlGetFirstChild(element); child; child = mxmlGetNextSibling(child))
        if (isElementNamed(child, name))
            return child;
    return nullptr;
}

// The tiles along one side of the image, as the editor counts them: the
// margin is taken once, at the top and left.
int64_t tilesAlong(int64_t imageSide, int64_t tileSide, const TilesetSheet& sheet)
{
    // The last tile needs no spacing after it, so one spacing is added before dividing. With a
    // side of 100, a margin of 2, a spacing of 1 and tiles of 16, room is 99 and 99 / 17 gives 5
    // tiles. Without the addition, an image that ends exactly at its last tile would lose that
    // tile.
    const int64_t room = imageSide - sheet.margin + sheet.spacing;
    // A margin that uses up the whole side leaves no tiles rather than a negative number of them.
    return room <= 0 ? 0 : room / (tileSide + sheet.spacing);
}

// The tiles of a collection of images, each with its own image.
bool readCollection(mxml_node_t* tileset, const char* inputName, TilesetSheet& sheet)
{
    for (mxml_node_t* tile = mxmlGetFirstChild(tileset); tile; tile = mxmlGetNextSibling(tile)) {
        mxml_node_t* image = isElementNamed(tile, "tile") ? childNamed(tile, "image") : nullptr;
        const char* source = image ? attributeOf(image, "source") : nullptr;
        // A tile without an image is no error here. It is refused later, and only if some frame
        // shows it.
        if (!source || !*source)
            continue;
        int64_t id = 0;
        if (!wholeAttribute(tile, "id", 0, id))
            return reportMissing(inputName, "the \"id\" of a tile with an image", "a whole number");
        // If two tiles carry the same id, the later one in the document replaces the earlier.
        sheet.collection[id] = CollectionTile{source, textOf(attributeOf(image, "trans"))};
    }
    return true;
}

// Decides which shape the sheet takes. The gaps must be read before the tile count is computed,
// since tilesAlong uses both of them.
bool readSheet(mxml_node_t* tileset, const char* inputName, bool layingOut, TilesetSheet& sheet)
{
    // The sides end up in 32-bit fields of the record, hence the upper limit. A side of at least 1
    // also keeps the divisor in tilesAlong above 0.
    if (!wholeAttribute(tileset, "tilewidth", 1, sheet.tileWidth) || sheet.tileWidth > INT32_MAX)
        return reportMissing(inputName, "the tileset's \"tilewidth\"", "a whole number above 0");
    if (!wholeAttribute(tileset, "tileheight", 1, sheet.tileHeight) || sheet.tileHeight > INT32_MAX)
        return reportMissing(inputName, "the tileset's \"tileheight\"", "a whole number above 0");
    // Absence is remembered apart from the value, because a "tilecount" of 0 is valid and must not
    // start the fallback that measures the image.
    const bool counted = attributeOf(tileset, "tilecount") != nullptr;
    if (counted && !wholeAttribute(tileset, "tilecount", 0, sheet.tileCount))
        return reportMissing(inputName, "the tileset's \"tilecount\"", "a whole number");
    if (!readGaps(tileset, inputName, layingOut, sheet))
        return false;
    mxml_node_t* image = childNamed(tileset, "image");
    const char* source = image ? attributeOf(image, "source") : nullptr;
    // An image element with an empty source counts as no image, so sheet.image is empty exactly
    // when the tileset is a collection.
    if (!source || !*source) {
        if (layingOut)
            return readCollection(tileset, inputName, sheet);
        reportMessage("%s: the tileset has no image of its own; base it on one tileset image in Tiled; or "
                      "convert with --sheet FILE.png to lay the frames out on a grid\n",
                      inputName);
        return false;
    }
    sheet.image = source;
    sheet.trans = textOf(attributeOf(image, "trans"));
    if (counted)
        return true;
    // Older tilesets leave the count out; the editor counts the tiles that
    // the image's size holds.
    int64_t imageWidth = 0;
    int64_t imageHeight = 0;
    // The sizes are needed only to replace the missing count, so the message names "tilecount" and
    // not the width or height.
    if (!wholeAttribute(image, "width", 0, imageWidth) || !wholeAttribute(image, "height", 0, imageHeight) ||
        imageWidth > INT32_MAX || imageHeight > INT32_MAX)
        return reportMissing(inputName, "the tileset's \"tilecount\"", "a whole number");
    // Each factor is at most INT32_MAX, so the product fits 64 bits.
    sheet.tileCount =
        tilesAlong(imageWidth, sheet.tileWidth, sheet) * tilesAlong(imageHeight, sheet.tileHeight, sheet);
    return true;
}

// The direction a tile's "direction" property claims; kNoDirection without
// one.
bool readClaim(mxml_node_t* tile, const char* inputName, AnimatedTile& animated)
{
    // A tile without a "properties" child gives an empty loop, and direction keeps the
    // kNoDirection it was built with.
    for (mxml_node_t* p = mxmlGetFirstChild(childNamed(tile, "properties")); p; p = mxmlGetNextSibling(p)) {
        const char* name = attributeOf(p, "name");
        if (!isElementNamed(p, "property") || !name || std::string(name) != "direction")
            continue;
        const char* type = textOf(attributeOf(p, "type"));
        const char* value = attributeOf(p, "value");
        // A property may carry its value as an attribute or as the text between its tags.
        const std::string text = value ? value : elementText(p);
        int64_t direction = 0;
        // The type is checked as well as the digits: a string property holding "3" is refused. The
        // range check must come here because storeDirections uses the direction as an array index.
        if (std::string(type) != "int" || !parseWholeNumber(text.c_str(), direction) || direction < 0 ||
            direction >= kSpriteDirections) {
            reportMessage(
                "%s: tile %lld has the \"direction\" \"%s\" (type \"%s\"), which is no int from 0 to "
                "%d; make it an int property from 0 to %d in Tiled\n",
                inputName, static_cast<long long>(animated.id), escapedText(text).c_str(),
                escapedText(type).c_str(), kSpriteDirections - 1, kSpriteDirections - 1);
            return false;
        }
        animated.direction = direction;
    }
    return true;
}

// Checks one frame and appends it to animated. The frame's position in messages is the number of
// frames already accepted, so frames must be passed in document order.
bool readFrame(mxml_node_t* frame, const TilesetSheet& sheet, const char* inputName, AnimatedTile& animated)
{
    const size_t index = animated.frames.size();
    const long long id = static_cast<long long>(animated.id);
    // Frames are added one at a time, so the limit is met exactly and equality is enough.
    if (index == kSpriteFrames) {
        size_t count = 0;
        // Counts the frame at hand and those after it, so the message gives the animation's full
        // length: the accepted frames plus this count.
        for (; frame; frame = mxmlGetNextSibling(frame))
            if (isElementNamed(frame, "frame"))
                ++count;
        reportMessage(
            "%s: tile %lld plays %zu frames, more than the %d of a direction; shorten its animation "
            "in Tiled's Tile Animation Editor\n",
            inputName, id, index + count, kSpriteFrames);
        return false;
    }
    const char* tileid = textOf(attributeOf(frame, "tileid"));
    int64_t cell = 0;
    const bool isCollection = sheet.image.empty();
    // Ids in a collection may have gaps, so membership is tested and not a range. The limit to
    // INT32_MAX is for the 32-bit cell the id is stored in.
    if (isCollection &&
        !(parseWholeNumber(tileid, cell) && sheet.collection.count(cell) && cell <= INT32_MAX)) {
        reportMessage(
            "%s: frame %zu of tile %lld shows the tile \"%s\", which has no image in the collection; "
            "choose another in Tiled's Tile Animation Editor\n",
            inputName, index, id, escapedText(tileid).c_str());
        return false;
    }
    // Ids start at 0, so with a count of 12 the last valid one is 11. An empty sheet has a count
    // of 0 and refuses every id.
    if (!isCollection &&
        (!parseWholeNumber(tileid, cell) || cell < 0 || cell >= sheet.tileCount || cell > INT32_MAX)) {
        reportMessage("%s: frame %zu of tile %lld shows the tile \"%s\", which is not on the tileset's image "
                      "(tiles 0 to %lld); choose another in Tiled's Tile Animation Editor\n",
                      inputName, index, id, escapedText(tileid).c_str(),
                      static_cast<long long>(sheet.tileCount) - 1);
        return false;
    }
    const char* duration = textOf(attributeOf(frame, "duration"));
    int64_t time = 0;
    // An absent duration reads as empty text and is refused here; no default is put in its place.
    if (!parseWholeNumber(duration, time) || time < 1 || time > kLongestFrameTime) {
        reportMessage("%s: frame %zu of tile %lld has a duration of \"%s\" ms, outside 1 to %lld; set it in "
                      "Tiled's Tile Animation Editor\n",
                      inputName, index, id, escapedText(duration).c_str(),
                      static_cast<long long>(kLongestFrameTime));
        return false;
    }
    PlayedFrame played;
    // Both casts keep the value, since the checks above bound cell and time.
    played.cell = static_cast<int32_t>(cell);
    played.time = static_cast<int32_t>(time);
    animated.frames.push_back(played);
    return true;
}

// Every tile with a frame in its animation, with its claim.
bool readAnimatedTiles(mxml_node_t* tileset, const TilesetSheet& sheet, const char* inputName,
                       std::vector<AnimatedTile>& tiles)
{
    for (mxml_node_t* tile = mxmlGetFirstChild(tileset); tile; tile = mxmlGetNextSibling(tile)) {
        mxml_node_t* animation = isElementNamed(tile, "tile") ? childNamed(tile, "animation") : nullptr;
        // An animation without a single frame is treated like no animation at all, so each tile
        // kept has at least one frame.
        mxml_node_t* frame = childNamed(animation, "frame");
        if (!frame)
            continue;
        AnimatedTile animated;
        if (!wholeAttribute(tile, "id", 0, animated.id))
            return reportMissing(inputName, "the \"id\" of an animated tile", "a whole number");
        if (!readClaim(tile, inputName, animated))
            return false;
        // Starts at the frame already found and skips other nodes between frames, such as white
        // space.
        for (; frame; frame = mxmlGetNextSibling(frame))
            if (isElementNamed(frame, "frame") && !readFrame(frame, sheet, inputName, animated))
                return false;
        // Added only after the claim and all frames have been accepted.
        tiles.push_back(std::move(animated));
    }
    return true;
}

// Claimed directions first, then the others in tile id order into the
// lowest free ones.
bool storeDirections(std::vector<AnimatedTile>& tiles, const char* inputName, SpriteFile& sprite)
{
    if (tiles.empty()) {
        reportMessage("%s: no tile has an animation; animate a tile in Tiled's Tile Animation Editor\n",
                      inputName);
        return false;
    }
    // Refused before directions are given out, because the search for a free one below has no
    // bound of its own.
    if (tiles.size() > kSpriteDirections) {
        reportMessage("%s: %zu tiles have an animation, more than the %d directions of a sprite; remove "
                      "animations in Tiled\n",
                      inputName, tiles.size(), kSpriteDirections);
        return false;
    }
    // Must happen before claimedBy takes addresses of the elements, since sorting moves them.
    // Document order does not matter afterwards, except between tiles with equal ids.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const AnimatedTile& a, const AnimatedTile& b) { return a.id < b.id; });
    // Points into tiles, which must not grow or be reordered from here on. A null entry is a free
    // direction.
    const AnimatedTile* claimedBy[kSpriteDirections] = {};
    for (const AnimatedTile& tile : tiles) {
        if (tile.direction == kNoDirection)
            continue;
        // A reference to the slot, so the assignment at the end of the loop marks the direction as
        // taken.
        const AnimatedTile*& owner = claimedBy[tile.direction];
        if (owner) {
            reportMessage(
                "%s: tiles %lld and %lld both claim direction %lld; give each its own \"direction\" "
                "in Tiled\n",
                inputName, static_cast<long long>(owner->id), static_cast<long long>(tile.id),
                static_cast<long long>(tile.direction));
            return false;
        }
        owner = &tile;
    }
    // At most 32 tiles, so a direction is left for each unclaimed one.
    int lowestFree = 0;
    // Needs the claims to be complete: a tile with a low id must not take a direction that a later
    // tile claims.
    for (const AnimatedTile& tile : tiles) {
        if (tile.direction != kNoDirection)
            continue;
        // The search never goes back, since everything below lowestFree is taken. With directions
        // 0 and 2 claimed, unclaimed tiles 4 and 9 get 1 and 3.
        while (claimedBy[lowestFree])
            ++lowestFree;
        claimedBy[lowestFree] = &tile;
    }
    // Directions that no tile took are left as fillDefaults set them.
    for (int d = 0; d < kSpriteDirections; ++d)
        if (claimedBy[d])
            storeDirection(sprite, d, claimedBy[d]->frames);
    return true;
}

// Loads an image the tileset names, its "trans" colour made transparent.
bool loadTileImage(SheetSources& sources, const char* inputName, const std::string& name,
                   const std::string& trans, size_t& index)
{
    // The colour is six hexadecimal digits after an optional "#".
    HexColour key;
    // The colour is checked before the image is loaded. Eight digits parse as a colour with alpha
    // but are refused, because the key is compared without one.
    if (!trans.empty() && (!parseHexColour(trans, key) || key.hasAlpha)) {
        reportMessage("%s: the image %s has the \"trans\" colour \"%s\", which is no RRGGBB colour; choose "
                      "the transparent colour again in Tiled\n",
                      inputName, escapedText(name).c_str(), escapedText(trans).c_str());
        return false;
    }
    // Remembered so that an image added by this call can be told from one that was already in the
    // list: a new one gets exactly this index.
    const size_t loaded = sources.images.size();
    if (!loadSheetImage(sources, inputName, besideInput(inputName, name), index))
        return false;
    // Only a newly added image is cleared. The key is packed as red, green, blue from the top, so
    // "#ff8000" becomes 0xFF8000.
    if (!trans.empty() && index == loaded)
        clearColour(sources.images[index].pixels,
                    uint32_t{key.red} << 16 | uint32_t{key.green} << 8 | key.blue);
    return true;
}

// Where a tile's pixels lie: its place on the tileset image, cut with the
// margin (top and left) and spacing, or the whole image of a collection's
// tile, which stands at the bottom left of its cell as the editor draws it.
bool tileSource(const TilesetSheet& sheet, int64_t id, const char* inputName, SheetSources& sources,
                FrameSource& source)
{
    // The lookup throws for an unknown id, but readFrame has let through only ids that are in the
    // collection.
    if (sheet.image.empty()) {
        const CollectionTile& tile = sheet.collection.at(id);
        if (!loadTileImage(sources, inputName, tile.image, tile.trans, source.image))
            return false;
        // Taken after the load, which can add to the list of images and so move its elements.
        const RgbaImage& pixels = sources.images[source.image].pixels;
        source.w = source.frameWidth = pixels.width;
        source.h = source.frameHeight = pixels.height;
        source.alignBottom = true;
        return true;
    }
    if (!loadTileImage(sources, inputName, sheet.image, sheet.trans, source.image))
        return false;
    const RgbaImage& pixels = sources.images[source.image].pixels;
    // Measured again from the loaded pixels, because the tileset's own count or image size may no
    // longer match the picture on disk.
    const int64_t columns = tilesAlong(pixels.width, sheet.tileWidth, sheet);
    const int64_t rows = tilesAlong(pixels.height, sheet.tileHeight, sheet);
    const int64_t tiles = columns * rows;
    // Also guards the divisions below: with no columns, tiles is 0 and any id stops here.
    if (id >= tiles) {
        reportMessage("%s: tile %lld is not on the %ux%u image %s, which holds %lld tiles; save the tileset "
                      "again in Tiled\n",
                      inputName, static_cast<long long>(id), pixels.width, pixels.height,
                      sources.images[source.image].path.c_str(), static_cast<long long>(tiles));
        return false;
    }
    // With 5 columns, a margin of 2, a spacing of 1 and tiles of 16 by 16, tile 7 is in column 2
    // of row 1, so x is 2 + 2 * 17 = 36 and y is 2 + 1 * 17 = 19.
    source.x = sheet.margin + id % columns * (sheet.tileWidth + sheet.spacing);
    source.y = sheet.margin + id / columns * (sheet.tileHeight + sheet.spacing);
    source.w = source.frameWidth = sheet.tileWidth;
    source.h = source.frameHeight = sheet.tileHeight;
    return true;
}

// Points every played frame, which holds its tile id, at the source of its
// tile instead, one source per tile.
bool tileSources(const TilesetSheet& sheet, const char* inputName, SpriteFile& sprite, SheetSources& sources)
{
    // Maps a tile id to its index in sources.frames and is shared by all directions, so a tile
    // played in several of them is cut out once.
    std::unordered_map<int32_t, int32_t> sourceOf;
    for (SpriteDirection& direction : sprite.directions) {
        for (uint32_t k = 0; k < direction.frameCount; ++k) {
            SpriteFrame& frame = direction.frames[k];
            // value2 still holds a tile id here. It is overwritten exactly once per frame, so this
            // pass must not run twice on the same sprite.
            const auto found = sourceOf.find(frame.value2);
            if (found != sourceOf.end()) {
                frame.value2 = found->second;
                continue;
            }
            FrameSource source;
            if (!tileSource(sheet, frame.value2, inputName, sources, source))
                return false;
            const int32_t index = static_cast<int32_t>(sources.frames.size());
            sources.frames.push_back(source);
            // The id must be recorded before value2 is overwritten. With sources.frames empty at
            // first, frames showing tiles 5, 9, 5 become 0, 1, 0.
            sourceOf[frame.value2] = index;
            frame.value2 = index;
        }
    }
    return true;
}

}  // namespace

bool readTilesetAnimations(mxml_node_t* root, const char* inputName, SpriteFile& sprite, SheetSources* layout)
{
    // Comes first, so that what the tileset does not set keeps its default.
    fillDefaults(sprite);
    mxml_node_t* tileset = findTopLevelElement(root, "tileset");
    if (!tileset) {
        reportMessage(
            "%s: XML whose root is not \"tileset\" is no Tiled tileset; export the tileset as a .tsx "
            "file in Tiled\n",
            inputName);
        return false;
    }
    TilesetSheet sheet;
    std::vector<AnimatedTile> tiles;
    // The order matters: frames are checked against the sheet, and directions can be shared out
    // only when all animated tiles are known. A failure skips the steps after it.
    if (!readSheet(tileset, inputName, layout != nullptr, sheet) ||
        !readAnimatedTiles(tileset, sheet, inputName, tiles) || !storeDirections(tiles, inputName, sprite))
        return false;
    if (layout)
        return tileSources(sheet, inputName, sprite, *layout);
    if (!storeSheetName(sprite, inputName, sheet.image))
        return false;
    // Both fit, because readSheet refuses sides above INT32_MAX.
    sprite.param1 = static_cast<int32_t>(sheet.tileWidth);
    sprite.param2 = static_cast<int32_t>(sheet.tileHeight);
    return true;
}
