#include "tilesetreader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bigendian.h"
#include "diagnostics.h"
#include "dirlist.h"
#include "linetext.h"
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

// The colour an image element names as transparent ("trans", six hex
// digits, with or without "#"), as the editor reads it; none when the
// attribute is missing or not a colour.
void readTransparentColor(mxml_node_t* image, ImageSource& source)
{
    const char* text = attributeOf(image, "trans");
    if (!text)
        return;
    if (text[0] == '#')
        ++text;
    if (std::strlen(text) != 6 || std::strspn(text, "0123456789abcdefABCDEF") != 6)
        return;
    for (int i = 0; i < 3; ++i) {
        const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        source.transparentColor[i] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
    }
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
    if (!requireNumber(state, tileElement, "id", tileWhat.c_str(), id))
        return false;
    if (id < 0)
        return true;
    if (tileset.collection && state.options.turnedTiles) {
        for (mxml_node_t* child = mxmlGetFirstChild(tileElement); child; child = mxmlGetNextSibling(child)) {
            if (isElementNamed(child, "image"))
                tileset.tileImages[id] = imageSourceOf(child, directory);
        }
    }
    if (id >= tileset.tileCount) {
        // A collection's tile beyond its count has a list no table holds.
        if (tileset.collection && elementPropertyCount(tileElement) > 0 && tileset.tilesBeyondCount++ == 0)
            tileset.firstTileBeyondCount = id;
        return true;
    }
    PropertyList& list = tileset.tileProperties[static_cast<size_t>(id)];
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
    // The grid's spacing and margin, which only turning reads.
    numberAttribute(tilesetElement, "spacing", tileset.spacing);
    numberAttribute(tilesetElement, "margin", tileset.margin);
    bool hasImage = false;
    for (mxml_node_t* child = mxmlGetFirstChild(tilesetElement); child && !hasImage;
         child = mxmlGetNextSibling(child))
        hasImage = isElementNamed(child, "image");
    if (hasImage) {
        // The tile size divides the image into tiles.
        if (!requireNumber(state, tilesetElement, "tilewidth", what, tileset.tileWidth) ||
            !requireNumber(state, tilesetElement, "tileheight", what, tileset.tileHeight))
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
    state.tilesets.push_back(std::move(tileset));
    TilesetRecord& record = state.tilesets.back();

    for (mxml_node_t* child = mxmlGetFirstChild(tilesetElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "image")) {
            if (!readImage(state, record, child, directory, what))
                return false;
        } else if (isElementNamed(child, "tile")) {
            if (!readTile(state, record, child, directory, what))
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
    return readTilesetElement(state, tilesetElement, firstGid, directoryOf(path), what);
}

}  // namespace

bool readTileset(ConverterState& state, mxml_node_t* tilesetElement)
{
    char what[64];
    std::snprintf(what, sizeof what, "tileset %zu", state.tilesets.size() + 1);
    int32_t firstGid = 0;
    if (!requireNumber(state, tilesetElement, "firstgid", what, firstGid))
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
