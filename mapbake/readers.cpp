/*
 * Turns the tileset, layer, object group and object elements of a parsed map into records appended
 * to the shared ConverterState. A tileset goes from readTileset, directly or through a tileset
 * file, into readTilesetElement, where readImage sizes the lists that the tile elements then fill.
 * Layers look up their ids in the tilesets read so far, and objects take the index of the newest
 * layer, so elements have to be read in document order. A reader that fails returns false and
 * leaves the records appended before that in the state.
 */
#include "readers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

#include "bigendian.h"
#include "inputfile.h"
#include "layerdata.h"
#include "linetext.h"
#include "mapwriter.h"
#include "tmxdocument.h"

namespace {

// A layer's or object's name as it stands in one-line messages.
std::string nameForMessage(mxml_node_t* element)
{
    const char* name = attributeOf(element, "name");
    return escapedText(name ? name : "");
}

// Lets callers chain required attributes with ||: the first one missing is reported and ends the
// chain, so an element gives a single message. The what text is the subject of that message, such
// as "tileset 2".
bool requireNumber(ConverterState& state, mxml_node_t* element, const char* attribute,
                   const char* what, int32_t& value)
{
    if (numberAttribute(element, attribute, value))
        return true;
    reportMapError(state, "%s has no \"%s\" attribute", what, attribute);
    return false;
}

// openDocumentFile yields the first three values; readPngSize adds notPng once the file is open.
enum class FileProblem { none, cannotOpen, notRegular, notPng };

// Opens path for reading when it is a regular file and records it among
// the files the conversion read; otherwise problem says why, with the error
// number in error for a file that cannot be opened.
FileHandle openDocumentFile(ConverterState& state, const std::string& path, FileProblem& problem,
                            int& error)
{
    struct stat info;
    FileHandle file(openRegularFile(path.c_str(), info));
    problem = FileProblem::none;
    if (!file) {
        // errno has to be read before another library call can change it. A value of 0 stands for
        // a path refused for not being a regular file, so error holds a reason only together with
        // cannotOpen.
        error = errno;
        problem = error == 0 ? FileProblem::notRegular : FileProblem::cannotOpen;
    } else {
        // A PNG opened just for its size is recorded too, in the same way as a tileset file.
        recordReadFile(state.filesRead, path, info);
    }
    return file;
}

// The size of a PNG image from its header (signature, then the IHDR chunk
// with width and height as big-endian words).
FileProblem readPngSize(ConverterState& state, const std::string& path, int64_t& width,
                        int64_t& height, int& error)
{
    FileProblem problem = FileProblem::none;
    FileHandle file = openDocumentFile(state, path, problem, error);
    if (!file)
        return problem;
    static const uint8_t signature[12] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    // These 24 bytes reach exactly to the end of the height: 0 to 11 are compared with signature,
    // 12 to 15 with the chunk name, 16 to 19 hold the width and 20 to 23 the height. A file
    // shorter than that counts as notPng.
    uint8_t header[24];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header ||
        std::memcmp(header, signature, sizeof signature) != 0 ||
        std::memcmp(header + 12, "IHDR", 4) != 0)
        return FileProblem::notPng;
    width = loadBigEndian32(header + 16);
    height = loadBigEndian32(header + 20);
    // A PNG image is at most 2^31 - 1 pixels wide and high.
    if (width > INT32_MAX || height > INT32_MAX)
        return FileProblem::notPng;
    return FileProblem::none;
}

// Derives the tile count from the image's pixel area and sizes tileProperties to match. It has to
// run before the tile elements are read, because their ids are checked against tileCount, and the
// tile sizes must already be set in tileset.
bool readImage(ConverterState& state, TilesetRecord& tileset, mxml_node_t* image,
               const std::string& directory, const char* what)
{
    int32_t attributeWidth = 0;
    int32_t attributeHeight = 0;
    const bool hasWidth = numberAttribute(image, "width", attributeWidth);
    const bool hasHeight = numberAttribute(image, "height", attributeHeight);
    int64_t width = attributeWidth;
    int64_t height = attributeHeight;
    // One missing attribute is enough to need the file, so a complete image element never has its
    // file opened here.
    if (!hasWidth || !hasHeight) {
        // Older tileset files leave the image's size out; its file has it.
        const char* source = attributeOf(image, "source");
        if (!source) {
            reportMapError(state, "%s has an image whose \"width\" or \"height\" is missing, with no "
                           "\"source\" to read the size from", what);
            return false;
        }
        int64_t fileWidth = 0;
        int64_t fileHeight = 0;
        int error = 0;
        // The error number is used for cannotOpen alone; the other failures have no system reason
        // to print.
        switch (readPngSize(state, resolvePath(directory, source), fileWidth, fileHeight, error)) {
        case FileProblem::none:
            break;
        case FileProblem::cannotOpen:
            reportMapError(state, "%s has an image whose \"width\" or \"height\" is missing, and "
                           "its file \"%s\" cannot be opened: %s", what, escapedText(source).c_str(), std::strerror(error));
            return false;
        case FileProblem::notRegular:
            reportMapError(state, "%s has an image whose \"width\" or \"height\" is missing, and "
                           "its file \"%s\" is not a regular file", what, escapedText(source).c_str());
            return false;
        case FileProblem::notPng:
            reportMapError(state, "%s has an image whose \"width\" or \"height\" is missing, and "
                           "its file \"%s\" is not a PNG image", what, escapedText(source).c_str());
            return false;
        }
        // An attribute that is present wins over the file: with width="64" and no height, the
        // width stays 64 and just the height comes from the PNG header.
        if (!hasWidth)
            width = fileWidth;
        if (!hasHeight)
            height = fileHeight;
    }
    // Both values are divisors below, so 0 has to be refused first.
    if (tileset.tileWidth == 0 || tileset.tileHeight == 0) {
        reportMapError(state, "%s has a tile size of 0", what);
        return false;
    }
    // Both sizes are at most 2^31 - 1 here, so the product fits 64 bits.
    const int64_t pixels = width * height;
    if (width < 0 || height < 0 || tileset.tileWidth < 0 || tileset.tileHeight < 0 ||
        pixels > INT32_MAX) {
        reportMapError(state, "%s has an image of %lld x %lld pixels with %d x %d tiles, which "
                       "does not give a tile count", what, static_cast<long long>(width),
                       static_cast<long long>(height), tileset.tileWidth, tileset.tileHeight);
        return false;
    }
    // The count is the area divided down, with remainders dropped: 256 x 192 pixels are 49152,
    // which 16 x 16 tiles turn into 3072 and then 192. An image of no pixels gives 0 tiles, and
    // every tile id is then out of range.
    const int64_t tileCount = pixels / tileset.tileWidth / tileset.tileHeight;
    // Checked before the assign below, which creates one property list per tile and so would let
    // the input choose the size of the allocation.
    if (tileCount > kMaxTilesetTiles) {
        reportMapError(state, "%s has %lld tiles, more than the %lld a tileset may have", what,
                       static_cast<long long>(tileCount), static_cast<long long>(kMaxTilesetTiles));
        return false;
    }
    // A second image replaces the tile lists of the first.
    tileset.tileCount = static_cast<int32_t>(tileCount);
    tileset.tileProperties.assign(static_cast<size_t>(tileCount), PropertyList());
    return true;
}

// Reads the content of a tileset element, inline in the map or the root of
// a tileset file; image paths are relative to directory.
bool readTilesetElement(ConverterState& state, mxml_node_t* tilesetElement, int32_t firstGid,
                        const std::string& directory, const char* what)
{
    // Filled as a local first, so that a missing tile size leaves no half-made record in
    // state.tilesets.
    TilesetRecord tileset;
    tileset.firstGid = firstGid;
    if (!requireNumber(state, tilesetElement, "tilewidth", what, tileset.tileWidth) ||
        !requireNumber(state, tilesetElement, "tileheight", what, tileset.tileHeight))
        return false;
    state.tilesets.push_back(std::move(tileset));
    // The reference stays valid only while nothing else is appended to state.tilesets, so the loop
    // below must not add a tileset.
    TilesetRecord& record = state.tilesets.back();

    bool hasImage = false;
    bool hasTiles = false;
    for (mxml_node_t* child = mxmlGetFirstChild(tilesetElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "image")) {
            hasImage = true;
            if (!readImage(state, record, child, directory, what))
                return false;
        } else if (isElementNamed(child, "tile")) {
            hasTiles = true;
            int32_t id = 0;
            const std::string tileWhat = std::string("a tile element of ") + what;
            // A tile without an id fails the whole tileset, while an id that is merely out of
            // range is skipped below.
            if (!requireNumber(state, child, "id", tileWhat.c_str(), id))
                return false;
            // Tiles outside the image, among them every tile before it, are ignored.
            if (id < 0 || id >= record.tileCount)
                continue;
            // Tile elements that repeat an id share this one list.
            PropertyList& list = record.tileProperties[static_cast<size_t>(id)];
            for (mxml_node_t* p = mxmlGetFirstChild(child); p; p = mxmlGetNextSibling(p)) {
                if (isElementNamed(p, "properties"))
                    readProperties(state, p, list);
            }
            // The call with neither key nor value comes last, after the tile's properties; layers
            // and objects finish their lists the same way. It is made even for a tile without
            // properties.
            appendRef(state, nullptr, nullptr, list);
        }
    }
    // A collection of images has no tileset image to count tiles in.
    if (!hasImage && hasTiles)
        std::fprintf(stderr, "%s: warning: %s is a collection of images; its tiles' properties "
                     "are not carried\n", state.inputPath.c_str(), what);
    return true;
}

// Reads the tileset file that a map's tileset element names, with the
// element's first global id, exactly as the same tileset inline.
bool readExternalTileset(ConverterState& state, const char* source, int32_t firstGid)
{
    // Has to outlive what, which points into it and is passed on to readTilesetElement.
    const std::string described = "tileset \"" + escapedText(source) + "\"";
    const char* what = described.c_str();
    const std::string path = resolvePath(state.inputDirectory, source);
    FileProblem problem = FileProblem::none;
    int error = 0;
    FileHandle file = openDocumentFile(state, path, problem, error);
    if (!file) {
        // openDocumentFile never reports notPng, so the other case is always cannotOpen and error
        // is set.
        if (problem == FileProblem::notRegular)
            reportMapError(state, "%s is not a regular file", what);
        else
            reportMapError(state, "%s cannot be opened: %s", what, std::strerror(error));
        return false;
    }
    std::string diagnostic;
    // The handle owns the parsed tree, and tilesetElement points into it, so root must live until
    // readTilesetElement returns.
    DocumentHandle root(loadDocumentFileQuietly(file.get(), diagnostic));
    if (!root) {
        reportMapError(state, "%s is not XML: %s", what,
                       diagnostic.empty() ? "the file is empty" : diagnostic.c_str());
        return false;
    }
    mxml_node_t* tilesetElement = findTopLevelElement(root.get(), "tileset");
    if (!tilesetElement) {
        reportMapError(state, "%s has no tileset element", what);
        return false;
    }
    // Image paths in a tileset file are relative to that file, not to the map, hence the directory
    // of path. The first id still comes from the map's element.
    return readTilesetElement(state, tilesetElement, firstGid, directoryOf(path), what);
}

}  // namespace

bool readTileset(ConverterState& state, mxml_node_t* tilesetElement)
{
    char what[64];
    // Numbered from 1 in reading order. The record is appended later, so the size plus 1 is this
    // tileset's own number.
    std::snprintf(what, sizeof what, "tileset %zu", state.tilesets.size() + 1);
    int32_t firstGid = 0;
    if (!requireNumber(state, tilesetElement, "firstgid", what, firstGid))
        return false;
    if (const char* source = attributeOf(tilesetElement, "source")) {
        // resolvePath would turn an empty source into the bare map directory, so it gets a message
        // of its own.
        if (source[0] == '\0') {
            reportMapError(state, "%s has an empty \"source\" attribute", what);
            return false;
        }
        return readExternalTileset(state, source, firstGid);
    }
    return readTilesetElement(state, tilesetElement, firstGid, state.inputDirectory, what);
}

int32_t tilesetIndexOf(const ConverterState& state, int32_t gid)
{
    // Counts the leading tilesets whose firstGid is not above gid and stops at the first that is,
    // so the answer is one less than the count. With first ids 1 and 101, gid 100 gives 0, gid 101
    // gives 1 and gid 0 gives -1.
    size_t index = 0;
    while (index < state.tilesets.size() && gid >= state.tilesets[index].firstGid)
        ++index;
    return static_cast<int32_t>(index) - 1;
}

// With first ids 1 and 101, the tiles 0, 105, 103 become 0, 4, 2 and the result is 1.
int32_t normalizeLayer(const ConverterState& state, std::vector<uint32_t>& tiles, bool& mixed)
{
    int32_t index = -1;
    mixed = false;
    uint32_t firstGid = 0;
    for (uint32_t& value : tiles) {
        // 0 marks an empty cell; it neither picks the tileset nor gets shifted.
        if (value == 0)
            continue;
        // The cast makes a value with its top bit set negative, so it lies below every
        // non-negative firstGid.
        const int32_t own = tilesetIndexOf(state, static_cast<int32_t>(value));
        if (index < 0) {
            index = own;
            // Nothing has been subtracted at this point, so the caller still finds the original id
            // to print.
            if (index < 0)
                return -1;  // the caller refuses a layer whose first tile has no tileset
            firstGid = static_cast<uint32_t>(state.tilesets[static_cast<size_t>(index)].firstGid);
        }
        if (own != index)
            mixed = true;
        // Also done for tiles of other tilesets: the whole layer is shifted by one firstGid, even
        // when mixed.
        value -= firstGid;
    }
    return mixed ? -1 : index;
}

bool readLayer(ConverterState& state, mxml_node_t* layerElement)
{
    const char* nameAttribute = attributeOf(layerElement, "name");
    const char* name = nameAttribute ? nameAttribute : "";
    // Messages use the escaped name, while the raw one is compared with "collision" and stored as
    // NAME.
    const std::string described = "layer \"" + nameForMessage(layerElement) + "\"";
    const char* what = described.c_str();

    int32_t width = 0;
    int32_t height = 0;
    if (!requireNumber(state, layerElement, "width", what, width) ||
        !requireNumber(state, layerElement, "height", what, height))
        return false;
    const int64_t tileCount = int64_t{width} * height;
    if (width < 0 || height < 0 || tileCount * 4 > INT32_MAX) {
        reportMapError(state, "%s has a size of %d x %d tiles, which does not fit a map file",
                       what, width, height);
        return false;
    }

    const bool isCollision = std::strcmp(name, "collision") == 0;
    // A layer is compressed only when the next ordinary layer arrives, because a collision layer
    // in between still has to change its tiles. The last layer of the map is therefore not
    // compressed here. The test for empty compressedTiles avoids doing it twice.
    if (!isCollision && !state.layers.empty() && state.layers.back().compressedTiles.empty() &&
        !compressLayerTiles(state.layers.back())) {
        reportMapError(state, "not enough memory to compress the layer before %s", what);
        return false;
    }

    std::vector<uint32_t> tiles;
    const char* encoding = nullptr;
    switch (decodeLayerData(layerElement, static_cast<size_t>(tileCount), tiles, encoding)) {
    case LayerDataResult::ok:
        break;
    // The one failure that gets no message here.
    case LayerDataResult::fatal:
        return false;
    case LayerDataResult::noData:
        reportMapError(state, "%s has no data element", what);
        return false;
    case LayerDataResult::corruptZlib:
        reportMapError(state, "%s has zlib data that does not inflate", what);
        return false;
    case LayerDataResult::unknownEncoding:
        reportMapError(state, "%s has the data encoding \"%s\"; use base64 or csv", what, encoding);
        return false;
    case LayerDataResult::compressedCsv:
        reportMapError(state, "%s has csv data with zlib compression; csv data cannot be "
                       "compressed", what);
        return false;
    case LayerDataResult::tooShort:
        reportMapError(state, "%s has data for fewer than its %d x %d tiles", what, width, height);
        return false;
    case LayerDataResult::valueTooLarge:
        reportMapError(state, "%s has a csv value above 4294967295", what);
        return false;
    }

    bool mixed = false;
    const int32_t tilesetIndex = normalizeLayer(state, tiles, mixed);
    // -1 without mixed means either an all-empty layer, which is accepted, or a first non-zero
    // tile without a tileset. The loop tells them apart, and the first non-zero value it meets is
    // the offending id.
    if (tilesetIndex < 0 && !mixed) {
        for (uint32_t value : tiles) {
            if (value != 0) {
                reportMapError(state, "%s has the tile %u, which belongs to no tileset before "
                               "the layer", what, value);
                return false;
            }
        }
    }

    if (isCollision) {
        if (state.layers.empty()) {
            reportMapError(state, "%s has no layer before it to fold into", what);
            return false;
        }
        LayerRecord& target = state.layers.back();
        // Keeps the loop below within tiles. A larger collision layer is accepted and its surplus
        // tiles are ignored.
        if (tiles.size() < target.tiles.size()) {
            reportMapError(state, "%s has fewer tiles than the layer before it (%zu < %zu)",
                           what, tiles.size(), target.tiles.size());
            return false;
        }
        // Cells are paired by position in the list, not by row and column. A tile 5 under a
        // collision tile 2 becomes 2 * 65536 + 5 = 131077. A second collision layer in a row is
        // folded into the same target.
        for (size_t i = 0; i < target.tiles.size(); ++i)
            target.tiles[i] |= tiles[i] << 16;
        // No record is added, so a collision layer's properties are not read and it does not count
        // in layer indexes.
        return true;
    }

    if (mixed)
        std::fprintf(stderr, "%s: warning: %s mixes tiles of several tilesets; it is stored "
                     "without a tileset\n", state.inputPath.c_str(), what);

    state.layers.emplace_back();
    LayerRecord& layer = state.layers.back();
    layer.tiles.swap(tiles);
    layer.width = width;
    layer.height = height;
    // -1 for a mixed layer and for one without any tile.
    layer.tilesetIndex = tilesetIndex;
    // A layer's name goes in before its properties; an object's name and type go in after them.
    appendRef(state, "NAME", name, layer.properties);
    for (mxml_node_t* child = mxmlGetFirstChild(layerElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "properties"))
            readProperties(state, child, layer.properties);
    }
    appendRef(state, nullptr, nullptr, layer.properties);
    return true;
}

bool readObjectGroup(ConverterState& state, mxml_node_t* groupElement)
{
    // Looks at direct children only and stops at the first object that fails.
    for (mxml_node_t* child = mxmlGetFirstChild(groupElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "object") && !readObject(state, child))
            return false;
    }
    return true;
}

bool readObject(ConverterState& state, mxml_node_t* objectElement)
{
    // Checked before the record is appended and before the divisions below, which would otherwise
    // divide by 0.
    if (state.mapTileWidth == 0 || state.mapTileHeight == 0) {
        reportMapError(state, "object \"%s\" stands on a map with a tile size of 0",
                       nameForMessage(objectElement).c_str());
        return false;
    }
    // The editor leaves out a position of 0.
    int32_t x = 0;
    int32_t y = 0;
    // The results are ignored on purpose: a missing coordinate is not an error.
    numberAttribute(objectElement, "x", x);
    numberAttribute(objectElement, "y", y);

    state.objects.emplace_back();
    ObjectRecord& object = state.objects.back();
    // Pixels become whole tiles, rounded toward zero: with 16 pixel tiles, 40 gives 2 and -5 gives
    // 0. The division is done in 64 bits because INT32_MIN / -1 does not fit 32.
    object.x = static_cast<int32_t>(int64_t{x} / state.mapTileWidth);
    object.y = static_cast<int32_t>(int64_t{y} / state.mapTileHeight);
    // -1 for an object ahead of every layer. After two ordinary layers and a collision layer the
    // index is 1, since the fold added no record.
    object.layerIndex = static_cast<int32_t>(state.layers.size()) - 1;
    for (mxml_node_t* child = mxmlGetFirstChild(objectElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "properties"))
            readProperties(state, child, object.properties);
    }
    // The editor writes no "name" for an object whose name is empty.
    const char* name = attributeOf(objectElement, "name");
    appendRef(state, "NAME", name ? name : "", object.properties);
    // Unlike NAME, which is stored even when empty, TYPE is left out when the attribute is
    // missing.
    if (const char* type = attributeOf(objectElement, "type"))
        appendRef(state, "TYPE", type, object.properties);
    appendRef(state, nullptr, nullptr, object.properties);
    return true;
}
