#include "tilesetreader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bigendian.h"
#include "colourtext.h"
#include "diagnostics.h"
#include "dirlist.h"
#include "linetext.h"
#include "layerlooks.h"
#include "nameddocument.h"
#include "tmxdocument.h"
#include "tmxelement.h"

namespace {

// The process's working folder, from which relative paths are taken; empty
// when it cannot be told.
std::string currentDirectory()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (size_t{1} << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

std::string imagePathForOutput(const ConverterState& state, const std::string& directory, const char* source)
{
    if (source[0] == '/')
        return source;
    return relativePath(currentDirectory(), state.options.outputDirectory, resolvePath(directory, source));
}

namespace {

// The size of a PNG image from its header (signature, then the IHDR chunk
// with width and height as big-endian words).
FileProblem readPngSize(ConverterState& state, const std::string& path, int64_t& width, int64_t& height,
                        int& error)
{
    FileProblem problem = FileProblem::none;
    FileHandle file = openDocumentFile(state.filesRead, path, problem, error);
    if (!file)
        return problem;
    static const uint8_t signature[12] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    uint8_t header[24];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header ||
        std::memcmp(header, signature, sizeof signature) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return FileProblem::notPng;
    width = loadBigEndian32(header + 16);
    height = loadBigEndian32(header + 20);
    // A PNG image is at most 2^31 - 1 pixels wide and high.
    if (width > INT32_MAX || height > INT32_MAX)
        return FileProblem::notPng;
    return FileProblem::none;
}

// The size of a tileset's image in pixels: from the image element, or, for
// what the element leaves out (older tileset files do), from the header of
// its file.
bool readImageSize(ConverterState& state, mxml_node_t* image, const std::string& directory, const char* what,
                   int64_t& width, int64_t& height)
{
    int32_t attributeWidth = 0;
    int32_t attributeHeight = 0;
    const bool hasWidth = numberAttribute(image, "width", attributeWidth);
    const bool hasHeight = numberAttribute(image, "height", attributeHeight);
    width = attributeWidth;
    height = attributeHeight;
    if (hasWidth && hasHeight)
        return true;
    const char* source = attributeOf(image, "source");
    if (!source) {
        reportMapError(state,
                       "%s has an image whose \"width\" or \"height\" is missing, with no "
                       "\"source\" to read the size from",
                       what);
        return false;
    }
    int64_t fileWidth = 0;
    int64_t fileHeight = 0;
    int error = 0;
    switch (readPngSize(state, resolvePath(directory, source), fileWidth, fileHeight, error)) {
    case FileProblem::none:
        break;
    case FileProblem::cannotOpen:
        reportMapError(state,
                       "%s has an image whose \"width\" or \"height\" is missing, and "
                       "its file \"%s\" cannot be opened: %s",
                       what, escapedText(source).c_str(), std::strerror(error));
        return false;
    case FileProblem::notRegular:
        reportMapError(state,
                       "%s has an image whose \"width\" or \"height\" is missing, and "
                       "its file \"%s\" is not a regular file",
                       what, escapedText(source).c_str());
        return false;
    case FileProblem::notPng:
        reportMapError(state,
                       "%s has an image whose \"width\" or \"height\" is missing, and "
                       "its file \"%s\" is not a PNG image",
                       what, escapedText(source).c_str());
        return false;
    }
    if (!hasWidth)
        width = fileWidth;
    if (!hasHeight)
        height = fileHeight;
    return true;
}

// Gives the tileset count tiles, each with a fresh, empty property list;
// false after its message when a tileset may not have that many.
bool setTileCount(const ConverterState& state, TilesetRecord& tileset, const char* what, int64_t count)
{
    if (count > kMaxTilesetTiles) {
        reportMapError(state, "%s has %lld tiles, more than the %lld a tileset may have", what,
                       static_cast<long long>(count), static_cast<long long>(kMaxTilesetTiles));
        return false;
    }
    tileset.tileCount = static_cast<int32_t>(count);
    tileset.tileProperties.assign(static_cast<size_t>(count), PropertyList());
    return true;
}

// What a renderer needs to cut and place the tileset's tiles: its margin
// and spacing (read with the tileset) checked, its tile offset and object
// alignment. False after its message.
bool readTilesetCut(const ConverterState& state, mxml_node_t* tilesetElement, const char* what,
                    TilesetRecord& tileset)
{
    if (tileset.margin < 0 || tileset.spacing < 0) {
        reportMapError(state, "%s has a negative margin or spacing", what);
        return false;
    }
    for (mxml_node_t* child = mxmlGetFirstChild(tilesetElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "tileoffset")) {
            numberAttribute(child, "x", tileset.tileOffsetX);
            numberAttribute(child, "y", tileset.tileOffsetY);
        }
    }
    if (const char* alignment = attributeOf(tilesetElement, "objectalignment"))
        tileset.objectAlignment = alignment;
    return true;
}

// A tile's animation as the editor reads it: its animation element, or
// without one the older "animation-frameN" and "animation-delayN"
// properties (the delay in tens of milliseconds), frame by frame from 0
// up to the first that is missing. As "id:ms id:ms ...".
std::string tileAnimation(mxml_node_t* tileElement)
{
    std::string frames;
    const auto addFrame = [&frames](int64_t id, int64_t ms) {
        if (!frames.empty())
            frames += ' ';
        frames += std::to_string(id) + ":" + std::to_string(ms);
    };
    for (mxml_node_t* child = mxmlGetFirstChild(tileElement); child; child = mxmlGetNextSibling(child)) {
        if (!isElementNamed(child, "animation"))
            continue;
        for (mxml_node_t* frame = mxmlGetFirstChild(child); frame; frame = mxmlGetNextSibling(frame)) {
            int64_t id = 0;
            int64_t duration = 0;
            if (isElementNamed(frame, "frame") && wideNumberAttribute(frame, "tileid", id) &&
                wideNumberAttribute(frame, "duration", duration))
                addFrame(id, duration);
        }
        return frames;
    }
    std::map<std::string, int64_t> numbers;
    for (mxml_node_t* child = mxmlGetFirstChild(tileElement); child; child = mxmlGetNextSibling(child)) {
        if (!isElementNamed(child, "properties"))
            continue;
        for (mxml_node_t* p = mxmlGetFirstChild(child); p; p = mxmlGetNextSibling(p)) {
            const char* name = attributeOf(p, "name");
            int64_t value = 0;
            if (isElementNamed(p, "property") && name && std::strncmp(name, "animation-", 10) == 0 &&
                wideNumberAttribute(p, "value", value))
                numbers.emplace(name, value);
        }
    }
    for (size_t n = 0;; ++n) {
        const auto frame = numbers.find("animation-frame" + std::to_string(n));
        const auto delay = numbers.find("animation-delay" + std::to_string(n));
        if (frame == numbers.end() || delay == numbers.end())
            break;
        addFrame(frame->second, delay->second * 10);
    }
    return frames;
}

// What --details takes from a tile element: a collection tile's image and
// its size, and the tile's animation. False after its message.
bool readTileDetails(ConverterState& state, TilesetRecord& tileset, mxml_node_t* tileElement,
                     const std::string& directory, const char* what)
{
    int32_t id = 0;
    numberAttribute(tileElement, "id", id);
    if (id < 0 || id >= tileset.tileCount)
        return true;
    const size_t index = static_cast<size_t>(id);
    const std::string frames = tileAnimation(tileElement);
    if (!frames.empty()) {
        tileset.animations.resize(static_cast<size_t>(tileset.tileCount));
        tileset.animations[index] = frames;
    }
    if (!tileset.collection)
        return true;
    for (mxml_node_t* child = mxmlGetFirstChild(tileElement); child; child = mxmlGetNextSibling(child)) {
        if (!isElementNamed(child, "image"))
            continue;
        int64_t width = 0;
        int64_t height = 0;
        const std::string tileWhat = "tile " + std::to_string(id) + " of " + what;
        if (!readImageSize(state, child, directory, tileWhat.c_str(), width, height))
            return false;
        tileset.tileImages.resize(static_cast<size_t>(tileset.tileCount));
        TileImage& image = tileset.tileImages[index];
        image.width = static_cast<int32_t>(std::max<int64_t>(0, width));
        image.height = static_cast<int32_t>(std::max<int64_t>(0, height));
        if (const char* source = attributeOf(child, "source"))
            image.path = imagePathForOutput(state, directory, source);
    }
    return true;
}

// The colour an image element names as transparent ("trans", six hex
// digits, with or without "#"), as the editor reads it; none when the
// attribute is missing or not a colour.
void readTransparentColor(mxml_node_t* image, ImageSource& source)
{
    const char* text = attributeOf(image, "trans");
    HexColour colour;
    if (!text || !parseHexColour(text, colour) || colour.hasAlpha)
        return;
    source.transparentColor[0] = colour.red;
    source.transparentColor[1] = colour.green;
    source.transparentColor[2] = colour.blue;
    source.hasTransparentColor = true;
}

// The file an image element names, for turning its tiles.
ImageSource imageSourceOf(mxml_node_t* image, const std::string& directory)
{
    ImageSource source;
    if (const char* file = attributeOf(image, "source"))
        source.path = resolvePath(directory, file);
    readTransparentColor(image, source);
    return source;
}

// An image element gives the tileset its tile count and a fresh, empty
// property list per tile.
bool readImage(ConverterState& state, TilesetRecord& tileset, mxml_node_t* image,
               const std::string& directory, const char* what)
{
    int64_t width = 0;
    int64_t height = 0;
    if (!readImageSize(state, image, directory, what, width, height))
        return false;
    if (tileset.tileWidth == 0 || tileset.tileHeight == 0) {
        reportMapError(state, "%s has a tile size of 0", what);
        return false;
    }
    // Both sizes are at most 2^31 - 1 here, so the product fits 64 bits.
    const int64_t pixels = width * height;
    if (width < 0 || height < 0 || tileset.tileWidth < 0 || tileset.tileHeight < 0 || pixels > INT32_MAX) {
        reportMapError(state,
                       "%s has an image of %lld x %lld pixels with %d x %d tiles, which "
                       "does not give a tile count",
                       what, static_cast<long long>(width), static_cast<long long>(height), tileset.tileWidth,
                       tileset.tileHeight);
        return false;
    }
    // A second image replaces the tile lists of the first.
    if (!setTileCount(state, tileset, what, pixels / tileset.tileWidth / tileset.tileHeight))
        return false;
    tileset.image.clear();
    tileset.imageSource = imageSourceOf(image, directory);
    if (const char* source = attributeOf(image, "source"))
        tileset.image = imagePathForOutput(state, directory, source);
    if (state.options.details) {
        // The editor counts the columns from the image, whatever the file
        // saves.
        const int64_t columns =
            (width - tileset.margin + tileset.spacing) / (int64_t{tileset.tileWidth} + tileset.spacing);
        tileset.columns = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(columns, INT32_MAX)));
        tileset.transparentColor.clear();
        if (const char* trans = attributeOf(image, "trans")) {
            if (!readColor(state, trans, what, "transparent colour", 6, tileset.transparentColor))
                return false;
        }
    }
    return true;
}

// One tile element: its properties go into the list of its id, and a
// collection's tile image is kept for turning. Tiles outside the image,
// among them every tile before it, are ignored.
bool readTile(ConverterState& state, TilesetRecord& tileset, mxml_node_t* tileElement,
              const std::string& directory, const char* what)
{
    int32_t id = 0;
    const std::string tileWhat = std::string("a tile element of ") + what;
    if (!requireNumber(state.inputPath, tileElement, "id", tileWhat.c_str(), id))
        return false;
    if (id < 0)
        return true;
    if (tileset.collection && state.options.turnedTiles) {
        for (mxml_node_t* child = mxmlGetFirstChild(tileElement); child; child = mxmlGetNextSibling(child)) {
            if (isElementNamed(child, "image"))
                tileset.turnSources[id] = imageSourceOf(child, directory);
        }
    }
    if (id >= tileset.tileCount) {
        // A collection's tile beyond its count has a list no table holds.
        if (tileset.collection && elementPropertyCount(tileElement) > 0 && tileset.tilesBeyondCount++ == 0)
            tileset.firstTileBeyondCount = id;
        return true;
    }
    const size_t index = static_cast<size_t>(id);
    PropertyList& list = tileset.tileProperties[index];
    // With --details a collection's tile names its image, and an animated
    // tile its frames, before its properties.
    if (index < tileset.tileImages.size() && !tileset.tileImages[index].path.empty())
        appendRef(state, "IMAGE", tileset.tileImages[index].path.c_str(), list);
    if (index < tileset.animations.size() && !tileset.animations[index].empty())
        appendRef(state, "ANIMATION", tileset.animations[index].c_str(), list);
    for (mxml_node_t* p = mxmlGetFirstChild(tileElement); p; p = mxmlGetNextSibling(p)) {
        if (isElementNamed(p, "properties") && !readProperties(state, p, list))
            return false;
    }
    appendRef(state, nullptr, nullptr, list);
    return true;
}

// A collection of images holds as many tiles as its "tilecount" says, or,
// without one, its highest tile id + 1, each with an empty list.
bool countCollectionTiles(const ConverterState& state, TilesetRecord& tileset, mxml_node_t* tilesetElement,
                          const char* what)
{
    int32_t count = 0;
    if (!numberAttribute(tilesetElement, "tilecount", count) || count < 0) {
        count = 0;
        for (mxml_node_t* child = mxmlGetFirstChild(tilesetElement); child;
             child = mxmlGetNextSibling(child)) {
            int32_t id = 0;
            if (isElementNamed(child, "tile") && numberAttribute(child, "id", id) && id >= count)
                count = id == INT32_MAX ? INT32_MAX : id + 1;
        }
    }
    return setTileCount(state, tileset, what, count);
}

// Reads the content of a tileset element, inline in the map or the root of
// a tileset file; image paths are relative to directory.
bool readTilesetElement(ConverterState& state, mxml_node_t* tilesetElement, int32_t firstGid,
                        const std::string& directory, const char* what)
{
    TilesetRecord tileset;
    tileset.firstGid = firstGid;
    if (const char* name = attributeOf(tilesetElement, "name"))
        tileset.name = name;
    // The grid's spacing and margin, which turning reads (and --details
    // checks).
    numberAttribute(tilesetElement, "spacing", tileset.spacing);
    numberAttribute(tilesetElement, "margin", tileset.margin);
    bool hasImage = false;
    for (mxml_node_t* child = mxmlGetFirstChild(tilesetElement); child && !hasImage;
         child = mxmlGetNextSibling(child))
        hasImage = isElementNamed(child, "image");
    if (hasImage) {
        // The tile size divides the image into tiles.
        if (!requireNumber(state.inputPath, tilesetElement, "tilewidth", what, tileset.tileWidth) ||
            !requireNumber(state.inputPath, tilesetElement, "tileheight", what, tileset.tileHeight))
            return false;
    } else {
        // A collection of images. The early editor wrote no tile size for
        // one; nothing divides by it, and its layers take the map's.
        tileset.collection = true;
        if (!numberAttribute(tilesetElement, "tilewidth", tileset.tileWidth))
            tileset.tileWidth = state.mapTileWidth;
        if (!numberAttribute(tilesetElement, "tileheight", tileset.tileHeight))
            tileset.tileHeight = state.mapTileHeight;
        if (!countCollectionTiles(state, tileset, tilesetElement, what))
            return false;
    }
    if (state.options.details && !readTilesetCut(state, tilesetElement, what, tileset))
        return false;
    state.tilesets.push_back(std::move(tileset));
    TilesetRecord& record = state.tilesets.back();

    for (mxml_node_t* child = mxmlGetFirstChild(tilesetElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "image")) {
            if (!readImage(state, record, child, directory, what))
                return false;
        } else if (isElementNamed(child, "tile")) {
            if ((state.options.details && !readTileDetails(state, record, child, directory, what)) ||
                !readTile(state, record, child, directory, what))
                return false;
        }
    }
    return true;
}

// Reads the tileset file that a map's tileset element names, with the
// element's first global id, exactly as the same tileset inline.
bool readExternalTileset(ConverterState& state, const char* source, int32_t firstGid)
{
    const std::string described = "tileset \"" + escapedText(source) + "\"";
    const char* what = described.c_str();
    const std::string path = resolvePath(state.inputDirectory, source);
    DocumentHandle root = loadNamedDocument(state, path, what);
    if (!root)
        return false;
    mxml_node_t* tilesetElement = findTopLevelElement(root.get(), "tileset");
    if (!tilesetElement) {
        reportMapError(state, "%s has no tileset element", what);
        return false;
    }
    if (!readTilesetElement(state, tilesetElement, firstGid, directoryOf(path), what))
        return false;
    state.tilesets.back().sourcePath = path;
    return true;
}

}  // namespace

bool readTileset(ConverterState& state, mxml_node_t* tilesetElement)
{
    char what[64];
    std::snprintf(what, sizeof what, "tileset %zu", state.tilesets.size() + 1);
    int32_t firstGid = 0;
    if (!requireNumber(state.inputPath, tilesetElement, "firstgid", what, firstGid))
        return false;
    if (const char* source = attributeOf(tilesetElement, "source")) {
        if (source[0] == '\0') {
            reportMapError(state, "%s has an empty \"source\" attribute", what);
            return false;
        }
        return readExternalTileset(state, source, firstGid);
    }
    return readTilesetElement(state, tilesetElement, firstGid, state.inputDirectory, what);
}
