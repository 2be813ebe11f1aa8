// The map model: everything mapbake takes from a TMX document, gathered in
// one ConverterState that the readers fill in document order and the map
// file writer turns into a map file, and the property pool through which
// every key/value property of the map, its layers, objects and tiles is
// stored.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <mxml.h>

#include "mapformat.h"
#include "pngimage.h"
#include "propertytext.h"
#include "readfile.h"
#include "workpool.h"
#include "tmxdocument.h"

struct ProjectTypes;

// Pool offsets of a key and its value. The pair with both words 0xFFFFFFFF
// is the terminator pair: it ends a property list, and it is also what a
// property with a missing key or value becomes.
struct PropertyRef {
    uint32_t keyOffset;
    uint32_t valueOffset;
};
static_assert(sizeof(PropertyRef) == kRefEntrySize, "a ref is two words in the file");

// The refs of one owner, in the order appended. The map file keeps only the
// first index: each run of refs is consecutive in the ref table and closed
// by a terminator pair, so a reader follows it from there.
struct PropertyList {
    std::vector<int32_t> indices;
};

// A block made by a compression job; ok is false when memory ran out.
struct CompressedBlock {
    bool ok = false;
    std::vector<uint8_t> stream;
};

// One row of a chunk: length cells from column, row on.
struct CellRun {
    int32_t column = 0;
    int32_t row = 0;
    uint32_t length = 0;
};

struct LayerRecord {
    std::vector<uint32_t> tiles;           // width x height, ids local to the tileset
    std::vector<uint8_t> compressedTiles;  // the tile block, once collected
    // The tile block while a worker makes it; collected into compressedTiles.
    std::future<CompressedBlock> pendingTiles;
    int32_t width = 0;
    int32_t height = 0;
    int32_t tilesetIndex = -1;  // -1: no tile, or tiles of several tilesets
    PropertyList properties;
    // The ref of its ("IMAGE", ...) entry, -1 for none: with --turned-tiles
    // it comes to name the image that holds its tileset's turned forms.
    int32_t imageRef = -1;
    // In an infinite map, until the walk ends: tiles holds only the cells
    // of the layer's chunks, the cells of runs one after the other, and the
    // collision layers folded into it are kept beside them; the tiles are
    // placed and handed over for compression once every chunk of the map
    // is known.
    std::vector<CellRun> runs;
    std::vector<CellRun> collisionRuns;
    std::vector<uint32_t> collisionTiles;
    // An image layer or object group stored with --details: 0 x 0 tiles,
    // also in an infinite map.
    bool holdsNoTiles = false;
};

// The image of one tile of a collection of images.
struct TileImage {
    std::string path;
    int32_t width = 0;
    int32_t height = 0;
};

// An image file as the editor loads it: the path it is opened by (relative
// to the working folder, or absolute) and the colour it draws as
// transparent.
struct ImageSource {
    std::string path;  // empty when the element names no file
    bool hasTransparentColor = false;
    uint8_t transparentColor[3] = {};  // red, green, blue
};

// A tile image read for turning, or why it cannot be.
struct TurnSource {
    bool read = false;
    std::string problem;  // the reason no form of it can be baked; empty when it can
    RgbaImage image;      // the pixels, the transparent colour made transparent
};

// With --turned-tiles, the turned forms of a tileset's tiles that the map
// uses. A form is a tile id and the flip bits it is drawn with; form k has
// the id firstId + k.
struct TurnedForms {
    TurnSource sheet;  // the tileset's own image; a collection's tiles are in tiles
    std::map<int32_t, TurnSource> tiles;
    int32_t columns = 0;          // of the grid as the editor counts it from the image
    int32_t imageTiles = 0;       // ids below this lie wholly inside the image
    int32_t firstId = 0;          // the first id whose grid row lies wholly below the image
    std::vector<uint64_t> forms;  // tile id << 3 | flip bits, in the order first met
    // A collection's forms with --details: each its own list, whose IMAGE
    // names the form's image; empty where the forms share their originals'.
    std::vector<PropertyList> formLists;
    std::map<uint64_t, uint32_t> formOfKey;  // the index of each in forms
};

struct TilesetRecord {
    int32_t firstGid = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    // From the image; for a collection of images, its "tilecount" or, without
    // one, its highest tile id + 1. 0 until either is known.
    int32_t tileCount = 0;
    std::vector<PropertyList> tileProperties;  // tileCount lists once the count is known
    std::string name;                          // the tileset's "name"
    // The path of the tileset's own image relative to the output's folder,
    // "/"-separated, or absolute as the document wrote it; empty for a
    // collection of images or an image without a file.
    std::string image;
    bool collection = false;  // no image of its own: each tile has its own
    // Read for --turned-tiles: the image as the editor loads it, and for a
    // collection each tile's image by id.
    ImageSource imageSource;
    std::map<int32_t, ImageSource> turnSources;
    TurnedForms turned;
    // Tiles of a collection whose ids lie at or beyond tileCount and that
    // have properties, which no tile property table holds; the first of
    // them, and whether a layer bound to the tileset has said so.
    size_t tilesBeyondCount = 0;
    int32_t firstTileBeyondCount = -1;
    bool lossReported = false;
    // The tileset file it was read from, as resolvePath gives it; empty for
    // a tileset inline in the map.
    std::string sourcePath;
    // The grid's margin and spacing, which turning lays out the image by.
    int32_t margin = 0;
    int32_t spacing = 0;
    // Read with --details only: how a renderer cuts and places its tiles.
    std::string objectAlignment;  // "objectalignment", empty when missing
    int32_t columns = 0;          // as the editor counts them from the image
    int32_t tileOffsetX = 0;
    int32_t tileOffsetY = 0;
    std::string transparentColor;  // "#RRGGBB", empty for none
    // A collection's tiles: each one's image, as the map file names it, and
    // its size in pixels; empty paths for tiles without an image.
    std::vector<TileImage> tileImages;
    // Each tile's animation as "id:ms id:ms ...", empty for none; sized
    // tileCount once any tile is animated.
    std::vector<std::string> animations;
};

struct ObjectRecord {
    int32_t x = 0;  // in whole tiles
    int32_t y = 0;
    int32_t pixelX = 0;  // as the document gives it, until an infinite map's walk ends
    int32_t pixelY = 0;
    int32_t layerIndex = -1;  // last layer read before the object
    PropertyList properties;
    // With --details: the refs of its X and Y entries and the pixels they
    // hold, rewritten once an infinite map's shift is known; -1 for none.
    int32_t xRef = -1;
    int32_t yRef = -1;
    double detailX = 0;
    double detailY = 0;
};

// A rectangle of cells in the map's columns and rows, from column left and
// row top up to, not including, column right and row bottom; empty when it
// holds no cell. Wider than 32 bits, so that no sum or difference of chunk
// coordinates overflows.
struct CellRect {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

inline bool isEmptyRect(const CellRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The smallest rectangle that holds both; an empty one adds nothing.
CellRect unitedRect(const CellRect& a, const CellRect& b);

// How the editor draws a layer, the groups around it taken in: offsets
// added, opacities, tints (per channel) and parallax factors multiplied,
// hidden when any of them is.
struct LayerLooks {
    double offsetX = 0;
    double offsetY = 0;
    double opacity = 1;
    bool visible = true;
    uint32_t tint = 0xFFFFFFFF;  // AARRGGBB
    double parallaxX = 1;
    double parallaxY = 1;
};

// What a run brings to each of its conversions, kept when one begins: its
// workers and the options of its command line.
struct ConversionOptions {
    // The workers that compress the blocks; null compresses on this thread.
    WorkPool* workers = nullptr;
    // The custom types of the editor's project (--project); null for none.
    const ProjectTypes* project = nullptr;
    // After each layer's name, the name and image of its tileset
    // (--tileset-names); the other layer options give them too.
    bool tilesetNames = false;
    // A layer whose tiles come from several tilesets stored as one layer
    // per tileset, names included (--split-mixed-layers).
    bool splitMixedLayers = false;
    // A conversion that warned writes nothing (--strict).
    bool strict = false;
    // Every object's shape, every layer's look, image layers and object
    // groups as layers of their own, tile animations (--details).
    bool details = false;
    // Every turned form of a tile that the map uses baked into an image of
    // its own beside the map file (--turned-tiles).
    bool turnedTiles = false;
    // The folder of the map file to be written, as directoryOf gives it:
    // image paths are written relative to it, as the editor's exports write
    // them, so that a game finds the images from where the map file lies.
    std::string outputDirectory;
};

// One conversion. Counts are the sizes of the arrays; the header's
// layerCount word is filled from layers by the writer.
struct ConverterState {
    std::string inputPath;       // as given on the command line, for messages
    std::string inputDirectory;  // of inputPath, with its final "/"; empty for the current one
    uint32_t header[kHeaderWords] = {};
    ConversionOptions options;
    int32_t mapTileWidth = 0;
    int32_t mapTileHeight = 0;
    std::vector<TilesetRecord> tilesets;
    std::vector<ObjectRecord> objects;
    std::vector<char> poolBytes;    // the string pool: NUL-terminated strings
    std::vector<PropertyRef> refs;  // the ref table
    PropertyList mapProperties;
    int32_t emptyListRef = -1;
    std::vector<LayerRecord> layers;
    // How many of the last records of layers the last ordinary layer
    // became: 1, or one per tileset of a mixed layer that was split. A
    // collision layer folds into each of them.
    size_t lastLayerParts = 0;
    // The index after the last tile layer's records, which a collision
    // layer folds into: image layers and object groups stored as layers
    // may follow them.
    size_t lastTileLayerEnd = 0;
    // Every file the conversion read: the TMX document, then its tileset
    // files, templates and images in the order they were opened. The map
    // file never replaces one of them.
    std::vector<ReadFile> filesRead;
    // Template documents by the path they were loaded from, each loaded
    // once however many objects name it.
    std::map<std::string, DocumentHandle> templates;
    // Objects that show a tile, which the object table cannot hold.
    size_t tileObjectCount = 0;
    std::string firstTileObject;  // its name as messages show it
    // An infinite map: its layers are read from chunks, and chunkCover
    // grows to hold every chunk of every tile layer read so far. Without
    // any chunk the layers take the map's declared size.
    bool infinite = false;
    CellRect chunkCover;
    int32_t declaredWidth = 0;
    int32_t declaredHeight = 0;
    // With --details: the map's entries before its generator entry, and
    // the refs of ORIGINX and ORIGINY, set once an infinite map's stored
    // rectangle is known.
    std::vector<std::pair<std::string, std::string>> mapDetails;
    std::vector<int32_t> originRefs;
    // With --details: the looks of the groups the walk is inside, the
    // innermost last.
    std::vector<LayerLooks> groupLooks;
    // A hexagonal map, on which the editor draws the diagonal flag and the
    // 120-degree flag as rotations.
    bool hexagonal = false;
    // The images of turned forms written beside the map file, for the
    // dependency file.
    std::vector<std::string> imagesWritten;
    // Tile objects whose turned forms take their ids after the layers':
    // the ref of each one's TILE entry and its form.
    struct ObjectForm {
        int32_t ref = -1;
        int32_t tilesetIndex = -1;
        uint32_t tile = 0;
        uint32_t flags = 0;
    };
    std::vector<ObjectForm> objectForms;
    // The warnings printed for this conversion, counted by reportMapWarning.
    mutable size_t warningCount = 0;
};

// Resets state for a new conversion of the document read from inputPath.
void initConverterState(ConverterState& state, const std::string& inputPath);

// Adds one ref and returns its index; a missing key or value (null) gives a
// terminator pair and leaves the pool untouched.
int32_t addRef(ConverterState& state, const char* key, const char* value);

// addRef, then appends the new index to list. Both texts null ends a list.
void appendRef(ConverterState& state, const char* key, const char* value, PropertyList& list);

// Gives the ref at index a new value, appended to the pool (the old one
// stays there, reached by no ref): for what is known only once the walk
// has ended, an infinite map's shift.
void replaceRefValue(ConverterState& state, int32_t index, const std::string& value);

// Appends the properties of a properties element to properties, in
// document order, class members included. False after its message when
// classes nest deeper than kMaxClassDepth.
bool collectProperties(const ConverterState& state, mxml_node_t* propertiesElement,
                       std::vector<PropertyText>& properties);

// Appends one ref per property to list, and after a class property one per
// member, its key the class's and the member's joined by "." (nested
// classes likewise: "Tree", "Tree.variant", "Tree.variant.kind"). A
// property without a name gives a terminator pair, and so does every member
// below it. Never appends the list's own terminator.
void appendProperties(ConverterState& state, const std::vector<PropertyText>& properties, PropertyList& list);

// How many properties one properties element holds.
size_t propertyCount(mxml_node_t* propertiesElement);

// How many properties the properties elements of an element (a group, a
// tile) hold together.
size_t elementPropertyCount(mxml_node_t* element);

// collectProperties and appendProperties for one properties element: the
// refs of its "property" children, from their "name" attribute and their
// "value" attribute, or, without one, their content as written, class
// properties resolved by the project's types when there are any. Never
// appends a terminator pair: the callers close the run. False after its
// message.
bool readProperties(ConverterState& state, mxml_node_t* propertiesElement, PropertyList& list);

// The first ref index of a list, for the map file.
inline int32_t firstRef(const PropertyList& list)
{
    return list.indices.empty() ? -1 : list.indices.front();
}

// Prints one line on stderr: "<input path>: <what>\n". Every input error of
// the map walk is reported through here.
void reportMapError(const ConverterState& state, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Prints one line on stderr: "<input path>: warning: <what>\n", for what the
// map file cannot carry while the conversion goes on, and counts it in
// warningCount, which --strict reads.
void reportMapWarning(const ConverterState& state, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Whether the string pool and the ref table still fit the map file's
// 32-bit lengths.
bool propertiesFitMapFile(const ConverterState& state);

// "the map has more properties, objects or layers than a map file can
// hold": the writer's refusal, and the readers' once the properties alone
// are too many, before they take more memory.
void reportTooLargeForMapFile(const ConverterState& state);
