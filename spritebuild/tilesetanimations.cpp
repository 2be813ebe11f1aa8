#include "tilesetanimations.h"

#include "description.h"
#include "diagnostics.h"
#include "linetext.h"
#include "sheetcells.h"
#include "tmxdocument.h"
#include "tmxelement.h"
#include "wholenumber.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int64_t kNoDirection = -1;

// One tile with an animation.
struct AnimatedTile {
    int64_t id = 0;
    int64_t direction = kNoDirection;  // the one its "direction" property claims
    std::vector<PlayedFrame> frames;
};

struct TilesetSheet {
    int64_t tileWidth = 0;
    int64_t tileHeight = 0;
    int64_t tileCount = 0;
    std::string image;
};

const char* textOf(const char* attribute)
{
    return attribute ? attribute : "";
}

bool reportMissing(const char* inputName, const std::string& where, const char* kind)
{
    reportMessage("%s: %s is missing or not %s; save the tileset again in Tiled\n", inputName, where.c_str(),
                  kind);
    return false;
}

bool wholeAttribute(mxml_node_t* element, const char* name, int64_t low, int64_t& value)
{
    const char* text = attributeOf(element, name);
    return text && parseWholeNumber(text, value) && value >= low;
}

// Cells lie edge to edge in a sprite sheet: a spacing or margin other than
// 0 moves every tile off the grid the game library cuts the sheet into.
bool hasNoGaps(mxml_node_t* tileset, const char* inputName)
{
    for (const char* name : {"spacing", "margin"}) {
        const char* text = attributeOf(tileset, name);
        int64_t value = 0;
        if (text && !(parseWholeNumber(text, value) && value == 0)) {
            reportMessage("%s: the tileset has a %s of \"%s\" pixels, but a sprite's cells lie edge to edge; "
                          "set it to 0 in the tileset's properties in Tiled\n",
                          inputName, name, escapedText(text).c_str());
            return false;
        }
    }
    return true;
}

mxml_node_t* childNamed(mxml_node_t* element, const char* name)
{
    for (mxml_node_t* child = mxmlGetFirstChild(element); child; child = mxmlGetNextSibling(child))
        if (isElementNamed(child, name))
            return child;
    return nullptr;
}

bool readSheet(mxml_node_t* tileset, const char* inputName, TilesetSheet& sheet)
{
    if (!wholeAttribute(tileset, "tilewidth", 1, sheet.tileWidth) || sheet.tileWidth > INT32_MAX)
        return reportMissing(inputName, "the tileset's \"tilewidth\"", "a whole number above 0");
    if (!wholeAttribute(tileset, "tileheight", 1, sheet.tileHeight) || sheet.tileHeight > INT32_MAX)
        return reportMissing(inputName, "the tileset's \"tileheight\"", "a whole number above 0");
    if (!wholeAttribute(tileset, "tilecount", 0, sheet.tileCount))
        return reportMissing(inputName, "the tileset's \"tilecount\"", "a whole number");
    if (!hasNoGaps(tileset, inputName))
        return false;
    mxml_node_t* image = childNamed(tileset, "image");
    const char* source = image ? attributeOf(image, "source") : nullptr;
    if (!source || !*source) {
        reportMessage("%s: the tileset has no image of its own; base it on one tileset image in Tiled\n",
                      inputName);
        return false;
    }
    sheet.image = source;
    return true;
}

// The direction a tile's "direction" property claims; kNoDirection without
// one.
bool readClaim(mxml_node_t* tile, const char* inputName, AnimatedTile& animated)
{
    for (mxml_node_t* p = mxmlGetFirstChild(childNamed(tile, "properties")); p; p = mxmlGetNextSibling(p)) {
        const char* name = attributeOf(p, "name");
        if (!isElementNamed(p, "property") || !name || std::string(name) != "direction")
            continue;
        const char* type = textOf(attributeOf(p, "type"));
        const char* value = attributeOf(p, "value");
        const std::string text = value ? value : elementText(p);
        int64_t direction = 0;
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

bool readFrame(mxml_node_t* frame, const TilesetSheet& sheet, const char* inputName, AnimatedTile& animated)
{
    const size_t index = animated.frames.size();
    const long long id = static_cast<long long>(animated.id);
    if (index == kSpriteFrames) {
        size_t count = 0;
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
    if (!parseWholeNumber(tileid, cell) || cell < 0 || cell >= sheet.tileCount || cell > INT32_MAX) {
        reportMessage("%s: frame %zu of tile %lld shows the tile \"%s\", which is not on the tileset's image "
                      "(tiles 0 to %lld); choose another in Tiled's Tile Animation Editor\n",
                      inputName, index, id, escapedText(tileid).c_str(),
                      static_cast<long long>(sheet.tileCount) - 1);
        return false;
    }
    const char* duration = textOf(attributeOf(frame, "duration"));
    int64_t time = 0;
    if (!parseWholeNumber(duration, time) || time < 1 || time > kLongestFrameTime) {
        reportMessage("%s: frame %zu of tile %lld has a duration of \"%s\" ms, outside 1 to %lld; set it in "
                      "Tiled's Tile Animation Editor\n",
                      inputName, index, id, escapedText(duration).c_str(),
                      static_cast<long long>(kLongestFrameTime));
        return false;
    }
    PlayedFrame played;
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
        mxml_node_t* frame = childNamed(animation, "frame");
        if (!frame)
            continue;
        AnimatedTile animated;
        if (!wholeAttribute(tile, "id", 0, animated.id))
            return reportMissing(inputName, "the \"id\" of an animated tile", "a whole number");
        if (!readClaim(tile, inputName, animated))
            return false;
        for (; frame; frame = mxmlGetNextSibling(frame))
            if (isElementNamed(frame, "frame") && !readFrame(frame, sheet, inputName, animated))
                return false;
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
    if (tiles.size() > kSpriteDirections) {
        reportMessage("%s: %zu tiles have an animation, more than the %d directions of a sprite; remove "
                      "animations in Tiled\n",
                      inputName, tiles.size(), kSpriteDirections);
        return false;
    }
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const AnimatedTile& a, const AnimatedTile& b) { return a.id < b.id; });
    const AnimatedTile* claimedBy[kSpriteDirections] = {};
    for (const AnimatedTile& tile : tiles) {
        if (tile.direction == kNoDirection)
            continue;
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
    for (const AnimatedTile& tile : tiles) {
        if (tile.direction != kNoDirection)
            continue;
        while (claimedBy[lowestFree])
            ++lowestFree;
        claimedBy[lowestFree] = &tile;
    }
    for (int d = 0; d < kSpriteDirections; ++d)
        if (claimedBy[d])
            storeDirection(sprite, d, claimedBy[d]->frames);
    return true;
}

}  // namespace

bool readTilesetAnimations(mxml_node_t* root, const char* inputName, SpriteFile& sprite)
{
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
    if (!readSheet(tileset, inputName, sheet) || !readAnimatedTiles(tileset, sheet, inputName, tiles) ||
        !storeDirections(tiles, inputName, sprite) || !storeSheetName(sprite, inputName, sheet.image))
        return false;
    sprite.param1 = static_cast<int32_t>(sheet.tileWidth);
    sprite.param2 = static_cast<int32_t>(sheet.tileHeight);
    return true;
}
