#include "layerreader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "chunkreader.h"
#include "diagnostics.h"
#include "layerdata.h"
#include "layerlooks.h"
#include "linetext.h"
#include "tilesetreader.h"
#include "tmxelement.h"
#include "turnedtiles.h"

namespace {

// The layer's global tile ids from its data element, or the message that
// says why there are none.
bool decodeLayerTiles(const ConverterState& state, mxml_node_t* layerElement, const char* what, int32_t width,
                      int32_t height, std::vector<uint32_t>& tiles)
{
    LayerDataDetail detail;
    const LayerDataResult result =
        decodeLayerData(layerElement, static_cast<size_t>(int64_t{width} * height), tiles, detail);
    if (result == LayerDataResult::ok)
        return true;
    reportLayerDataProblem(state, result, detail, what, width, height);
    return false;
}

// Refuses a layer with a tile that belongs to no tileset read so far,
// naming the first such one of global (the ids as the map gives them);
// true when there is none.
bool checkTilesHaveTilesets(const ConverterState& state, const char* what,
                            const std::vector<uint32_t>& global)
{
    for (uint32_t value : global) {
        if (value != 0 && tilesetIndexOf(state, static_cast<int32_t>(value)) < 0) {
            reportMapError(state, "%s has the tile %u, which belongs to no tileset before the layer", what,
                           value);
            return false;
        }
    }
    return true;
}

// Binds the layer to the tileset of its first non-zero tile and makes its
// ids local to it; a first tile that belongs to no tileset read so far has
// no tileset to be local to.
bool bindToTileset(const ConverterState& state, const char* what, std::vector<uint32_t>& tiles,
                   int32_t& tilesetIndex, bool& mixed, std::vector<int32_t>& found)
{
    tilesetIndex = normalizeLayer(state, tiles, mixed, &found);
    // Refused at its first non-zero tile, normalizeLayer left the ids as
    // they were.
    return tilesetIndex >= 0 || mixed || checkTilesHaveTilesets(state, what, tiles);
}

// The tileset as messages name it: tileset "name", or without a name its
// place among the map's tilesets (tileset 2).
std::string tilesetForMessage(const ConverterState& state, int32_t index)
{
    const std::string& name = state.tilesets[static_cast<size_t>(index)].name;
    if (name.empty())
        return "tileset " + std::to_string(index + 1);
    return "tileset \"" + escapedText(name) + "\"";
}

// The tilesets of a mixed layer as its warning names them: tileset "a",
// tileset "b" and tileset "c"; a tileset without a name by its place among
// the map's tilesets (tileset 2).
std::string tilesetNames(const ConverterState& state, const std::vector<int32_t>& found)
{
    std::string names;
    for (size_t i = 0; i < found.size(); ++i) {
        if (i > 0)
            names += i + 1 == found.size() ? " and " : ", ";
        names += found[i] < 0 ? std::string("no tileset") : tilesetForMessage(state, found[i]);
    }
    return names;
}

// The first flagged tile is named by its column and row in the map, as the
// editor counts them: runs, when given, are where an infinite map's cells
// stand. With a reason, the tiles are turned forms that could not be baked.
void warnOfFlags(const ConverterState& state, const char* what, const FlippedTiles& flipped, int32_t width,
                 const std::vector<CellRun>* runs = nullptr, const char* reason = nullptr)
{
    if (flipped.count == 0)
        return;
    int32_t column = 0;
    int32_t row = 0;
    if (runs) {
        cellOfRuns(*runs, flipped.first, column, row);
    } else {
        column = static_cast<int32_t>(flipped.first % static_cast<size_t>(width));
        row = static_cast<int32_t>(flipped.first / static_cast<size_t>(width));
    }
    if (reason && flipped.count == 1)
        reportMapWarning(state,
                         "%s: 1 tile is flipped or rotated; a map file cannot hold that, so "
                         "it is stored unflipped (at column %d, row %d): %s",
                         what, column, row, reason);
    else if (reason)
        reportMapWarning(state,
                         "%s: %zu tiles are flipped or rotated; a map file cannot hold "
                         "that, so they are stored unflipped (the first at column %d, row %d): %s",
                         what, flipped.count, column, row, reason);
    else if (flipped.count == 1)
        reportMapWarning(state,
                         "%s: 1 tile is flipped or rotated; a map file cannot hold that, so "
                         "it is stored unflipped (at column %d, row %d)",
                         what, column, row);
    else
        reportMapWarning(state,
                         "%s: %zu tiles are flipped or rotated; a map file cannot hold "
                         "that, so they are stored unflipped (the first at column %d, row %d)",
                         what, flipped.count, column, row);
}

// With --turned-tiles: the flagged cells of a layer bound to tilesetIndex
// take their forms' ids, and those that cannot are warned of, one line per
// reason.
void turnCells(ConverterState& state, const char* what, int32_t tilesetIndex, std::vector<uint32_t>& tiles,
               const std::vector<FlaggedCell>& flagged, int32_t width, const std::vector<CellRun>* runs)
{
    std::vector<UnturnedCells> unturned;
    turnLayerCells(state, tilesetIndex, tiles, flagged, unturned);
    for (const UnturnedCells& cells : unturned)
        warnOfFlags(state, what, FlippedTiles{cells.count, cells.first}, width, runs, cells.reason.c_str());
}

// With --turned-tiles: the flagged cells of a layer with, in cell order,
// each unflagged cell that shows a tileset's first tile, since a map file
// stores that tile as 0 like an empty cell. tiles are the layer's ids with
// their flags cleared, before they are made local.
std::vector<FlaggedCell> withFirstTileCells(const ConverterState& state, const std::vector<uint32_t>& tiles,
                                            std::vector<FlaggedCell> flagged)
{
    std::vector<uint32_t> firstGids;
    for (const TilesetRecord& tileset : state.tilesets)
        firstGids.push_back(static_cast<uint32_t>(tileset.firstGid));
    std::sort(firstGids.begin(), firstGids.end());
    std::vector<FlaggedCell> cells;
    size_t next = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (next < flagged.size() && flagged[next].index == i)
            cells.push_back(flagged[next++]);
        else if (tiles[i] != 0 && std::binary_search(firstGids.begin(), firstGids.end(), tiles[i]))
            cells.push_back(FlaggedCell{i, tiles[i]});
    }
    return cells;
}

// ORs a collision layer's values, shifted into the upper 16 bits, into the
// tiles of the last layer read. A layer of an infinite map keeps them beside
// its own until it is placed, since a collision chunk may stand where the
// layer has none; runs are then where the collision cells stand.
bool foldCollision(ConverterState& state, const char* what, const std::vector<uint32_t>& tiles,
                   const std::vector<CellRun>* runs)
{
    // Image layers and object groups stored as layers hold no tiles to fold
    // into; the last tile layer is the one before them.
    const size_t end = state.lastTileLayerEnd;
    if (end == 0) {
        reportMapError(state, "%s has no layer before it to fold into", what);
        return false;
    }
    // A layer split by tileset became several records, all of one size; a
    // collision layer folds into each of them.
    const size_t first = end - state.lastLayerParts;
    if (runs) {
        for (size_t part = first; part < end; ++part) {
            LayerRecord& target = state.layers[part];
            target.collisionRuns.insert(target.collisionRuns.end(), runs->begin(), runs->end());
            target.collisionTiles.insert(target.collisionTiles.end(), tiles.begin(), tiles.end());
        }
        return true;
    }
    if (tiles.size() < state.layers[end - 1].tiles.size()) {
        reportMapError(state, "%s has fewer tiles than the layer before it (%zu < %zu)", what, tiles.size(),
                       state.layers[end - 1].tiles.size());
        return false;
    }
    for (size_t part = first; part < end; ++part) {
        std::vector<uint32_t>& target = state.layers[part].tiles;
        for (size_t i = 0; i < target.size(); ++i)
            target[i] |= tiles[i] << 16;
    }
    return true;
}

// Appends the layer with its list: ("NAME", its name), with tileset names
// ("TILESET", its tileset's name) and ("IMAGE", that tileset's image) when
// it is bound to one, its properties in document order, a terminator pair.
// False after its message.
bool appendLayer(ConverterState& state, mxml_node_t* layerElement, const char* name, int32_t width,
                 int32_t height, int32_t tilesetIndex, std::vector<uint32_t>& tiles)
{
    state.layers.emplace_back();
    LayerRecord& layer = state.layers.back();
    layer.tiles.swap(tiles);
    layer.width = width;
    layer.height = height;
    layer.tilesetIndex = tilesetIndex;
    appendRef(state, "NAME", name, layer.properties);
    // --split-mixed-layers, --details and --turned-tiles imply the names.
    const ConversionOptions& options = state.options;
    const bool named =
        options.tilesetNames || options.splitMixedLayers || options.details || options.turnedTiles;
    if (named && tilesetIndex >= 0) {
        const TilesetRecord& tileset = state.tilesets[static_cast<size_t>(tilesetIndex)];
        appendRef(state, "TILESET", tileset.name.c_str(), layer.properties);
        if (!tileset.image.empty()) {
            layer.imageRef = static_cast<int32_t>(state.refs.size());
            appendRef(state, "IMAGE", tileset.image.c_str(), layer.properties);
        }
    }
    if (state.options.details) {
        const std::string what = "layer \"" + nameForMessage(layerElement) + "\"";
        if (!appendLayerLooks(state, layerElement, what.c_str(), layer.properties))
            return false;
        if (tilesetIndex >= 0)
            appendTilesetCut(state, state.tilesets[static_cast<size_t>(tilesetIndex)], layer.properties);
    }
    state.lastTileLayerEnd = state.layers.size();
    for (mxml_node_t* child = mxmlGetFirstChild(layerElement); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "properties") && !readProperties(state, child, layer.properties))
            return false;
    }
    appendRef(state, nullptr, nullptr, layer.properties);
    return true;
}

// The first layer bound to a collection of images says once which of its
// tiles' properties no tile property table holds.
void warnOfCollectionLoss(ConverterState& state, const char* what, int32_t tilesetIndex)
{
    if (tilesetIndex < 0)
        return;
    TilesetRecord& tileset = state.tilesets[static_cast<size_t>(tilesetIndex)];
    if (tileset.tilesBeyondCount == 0 || tileset.lossReported)
        return;
    tileset.lossReported = true;
    reportMapWarning(state,
                     "%s uses %s, a collection of images with a tile count of %d; the properties of %zu "
                     "%s with a higher id are not carried (the first is tile %d)",
                     what, tilesetForMessage(state, tilesetIndex).c_str(), tileset.tileCount,
                     tileset.tilesBeyondCount, tileset.tilesBeyondCount == 1 ? "tile" : "tiles",
                     tileset.firstTileBeyondCount);
}

// A layer whose tiles come from several tilesets, stored as one layer per
// tileset in the order the tilesets stand in the map: each holds the cells
// of its tileset, local to it, and the others empty. global holds the
// layer's ids before they were made local; found the tilesets met.
bool splitMixedLayer(ConverterState& state, mxml_node_t* layerElement, const char* name, const char* what,
                     int32_t width, int32_t height, const std::vector<uint32_t>& global,
                     std::vector<int32_t> found, const std::vector<FlaggedCell>& flagged,
                     const std::vector<CellRun>* runs)
{
    // A cell of no tileset has no layer to go to.
    if (std::find(found.begin(), found.end(), -1) != found.end() &&
        !checkTilesHaveTilesets(state, what, global))
        return false;
    // The layers together hold no more tiles than one layer may, so the
    // copies stay within what one large layer takes.
    const size_t parts = found.size();
    if (static_cast<int64_t>(parts) * static_cast<int64_t>(global.size()) > kMaxLayerTiles) {
        reportMapError(state,
                       "%s uses %zu tilesets; stored as %zu layers of %d x %d tiles, it would hold more "
                       "tiles than a layer may",
                       what, parts, parts, width, height);
        return false;
    }
    std::sort(found.begin(), found.end());
    std::vector<std::vector<uint32_t>> tiles(parts, std::vector<uint32_t>(global.size(), 0));
    for (size_t i = 0; i < global.size(); ++i) {
        if (global[i] == 0)
            continue;
        const int32_t index = tilesetIndexOf(state, static_cast<int32_t>(global[i]));
        const size_t part =
            static_cast<size_t>(std::lower_bound(found.begin(), found.end(), index) - found.begin());
        tiles[part][i] =
            global[i] - static_cast<uint32_t>(state.tilesets[static_cast<size_t>(index)].firstGid);
    }
    // Each part's turned cells take forms of its own tileset.
    if (state.options.turnedTiles) {
        std::vector<std::vector<FlaggedCell>> partCells(parts);
        for (const FlaggedCell& cell : flagged) {
            if (global[cell.index] == 0)
                continue;
            const int32_t index = tilesetIndexOf(state, static_cast<int32_t>(global[cell.index]));
            partCells[static_cast<size_t>(std::lower_bound(found.begin(), found.end(), index) -
                                          found.begin())]
                .push_back(cell);
        }
        for (size_t part = 0; part < parts; ++part)
            turnCells(state, what, found[part], tiles[part], partCells[part], width, runs);
    }
    reportMapWarning(state, "%s uses %zu tilesets; stored as %zu layers, one per tileset", what, parts,
                     parts);
    for (size_t part = 0; part < parts; ++part) {
        warnOfCollectionLoss(state, what, found[part]);
        if (!appendLayer(state, layerElement, name, width, height, found[part], tiles[part]))
            return false;
    }
    state.lastLayerParts = parts;
    return true;
}

// The layers the last layer element became, in an infinite map: each keeps
// the cells of the element's chunks until the walk ends and places them.
void keepChunkRuns(ConverterState& state, std::vector<CellRun>& runs)
{
    if (!state.infinite)
        return;
    for (size_t part = state.layers.size() - state.lastLayerParts; part < state.layers.size(); ++part) {
        if (part + 1 == state.layers.size())
            state.layers[part].runs.swap(runs);
        else
            state.layers[part].runs = runs;
    }
}

}  // namespace

FlippedTiles clearTileFlags(std::vector<uint32_t>& tiles, std::vector<FlaggedCell>* flagged)
{
    FlippedTiles flipped;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if ((tiles[i] & kTileFlagBits) == 0)
            continue;
        if (flipped.count++ == 0)
            flipped.first = i;
        if (flagged)
            flagged->push_back(FlaggedCell{i, tiles[i]});
        tiles[i] &= ~kTileFlagBits;
    }
    return flipped;
}

// The comparison is case-sensitive, and a layer without a name is an ordinary layer.
bool isCollisionLayer(mxml_node_t* layerElement)
{
    const char* name = attributeOf(layerElement, "name");
    return name && std::strcmp(name, "collision") == 0;
}

// Counts the leading tilesets whose firstGid is not above gid, then steps back by one. With
// firstGids 1 and 101, gid 105 counts 2 and gives index 1. The scan stops at the first larger
// firstGid, so it relies on tilesets being in ascending firstGid order.
int32_t tilesetIndexOf(const ConverterState& state, int32_t gid)
{
    size_t index = 0;
    while (index < state.tilesets.size() && gid >= state.tilesets[index].firstGid)
        ++index;
    return static_cast<int32_t>(index) - 1;
}

// Works in one pass: the first non-zero tile fixes the tileset and its firstGid, and that firstGid
// is subtracted from each non-zero tile. With a firstGid of 101, id 105 becomes 4. Zero tiles are
// skipped and stay 0.
int32_t normalizeLayer(const ConverterState& state, std::vector<uint32_t>& tiles, bool& mixed,
                       std::vector<int32_t>* found)
{
    int32_t index = -1;
    mixed = false;
    uint32_t firstGid = 0;
    // Slot 0 stands for no tileset, slot i + 1 for tileset i.
    std::vector<char> seen(found ? state.tilesets.size() + 1 : 0, 0);
    for (uint32_t& value : tiles) {
        if (value == 0)
            continue;
        // Looked up before the subtraction below, while value is still a global id.
        const int32_t own = tilesetIndexOf(state, static_cast<int32_t>(value));
        // own is -1 (no tileset) or a tileset's index, so the slot is own + 1.
        const size_t slot = static_cast<size_t>(own) + 1;
        // Without found, seen is empty, so the null test has to come first to keep seen[slot] from
        // being evaluated.
        if (found && !seen[slot]) {
            seen[slot] = 1;
            found->push_back(own);
        }
        if (index < 0) {
            index = own;
            if (index < 0)
                return -1;  // the caller refuses a layer whose first tile has no tileset
            firstGid = static_cast<uint32_t>(state.tilesets[static_cast<size_t>(index)].firstGid);
        }
        // The pass goes on after a mismatch, so that found gets every tileset for the warning.
        if (own != index)
            mixed = true;
        value -= firstGid;
    }
    return mixed ? -1 : index;
}

bool readLayer(ConverterState& state, mxml_node_t* layerElement)
{
    const char* nameAttribute = attributeOf(layerElement, "name");
    const char* name = nameAttribute ? nameAttribute : "";
    const std::string described = "layer \"" + nameForMessage(layerElement) + "\"";
    const char* what = described.c_str();

    // A layer of an infinite map holds only the cells of its chunks until
    // the walk ends (its size attributes are the map's declared size).
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> tiles;
    std::vector<CellRun> runs;
    if (state.infinite) {
        if (!readChunkedTiles(state, layerElement, what, runs, tiles))
            return false;
    } else if (!readLayerSize(state, layerElement, what, width, height) ||
               !decodeLayerTiles(state, layerElement, what, width, height, tiles)) {
        return false;
    }
    std::vector<CellRun>* chunkRuns = state.infinite ? &runs : nullptr;
    int32_t tilesetIndex = -1;
    bool mixed = false;
    std::vector<int32_t> found;
    const bool collision = isCollisionLayer(layerElement);
    // A collision layer's values are not drawn, so its flags stay warned of.
    const bool turning = state.options.turnedTiles && !collision;
    std::vector<FlaggedCell> flagged;
    const FlippedTiles flipped = clearTileFlags(tiles, turning ? &flagged : nullptr);
    if (turning)
        flagged = withFirstTileCells(state, tiles, std::move(flagged));
    // A layer that may be split keeps its ids as they stand in the map.
    std::vector<uint32_t> global;
    if (state.options.splitMixedLayers && !collision)
        global = tiles;
    if (!bindToTileset(state, what, tiles, tilesetIndex, mixed, found))
        return false;
    if (collision) {
        if (!foldCollision(state, what, tiles, chunkRuns))
            return false;
        warnOfFlags(state, what, flipped, width, chunkRuns);
        return true;
    }
    const bool split = mixed && state.options.splitMixedLayers;
    if (!turning)
        warnOfFlags(state, what, flipped, width, chunkRuns);
    else if (!split)
        turnCells(state, what, tilesetIndex, tiles, flagged, width, chunkRuns);
    if (split) {
        std::vector<uint32_t>().swap(tiles);
        if (!splitMixedLayer(state, layerElement, name, what, width, height, global, found, flagged,
                             chunkRuns))
            return false;
        keepChunkRuns(state, runs);
        return true;
    }
    if (mixed)
        reportMapWarning(state,
                         "%s mixes tiles of %s; a map file binds a layer to "
                         "one tileset, so it is stored without one and its tiles lose their "
                         "properties; in the editor, give each tileset's tiles a layer of their own "
                         "(or convert with --split-mixed-layers)",
                         what, tilesetNames(state, found).c_str());
    warnOfCollectionLoss(state, what, tilesetIndex);
    if (!appendLayer(state, layerElement, name, width, height, tilesetIndex, tiles))
        return false;
    state.lastLayerParts = 1;
    keepChunkRuns(state, runs);
    return true;
}

size_t appendLayerWithoutTiles(ConverterState& state)
{
    state.layers.emplace_back();
    state.layers.back().holdsNoTiles = true;
    return state.layers.size() - 1;
}

bool beginSizelessList(ConverterState& state, mxml_node_t* element, const char* image, LayerRecord& layer)
{
    const std::string what = (isElementNamed(element, "imagelayer") ? "image layer \"" : "object group \"") +
                             nameForMessage(element) + "\"";
    const char* name = attributeOf(element, "name");
    appendRef(state, "NAME", name ? name : "", layer.properties);
    if (image)
        appendRef(state, "IMAGE", image, layer.properties);
    return appendLayerLooks(state, element, what.c_str(), layer.properties);
}

bool appendOwnProperties(ConverterState& state, mxml_node_t* element, LayerRecord& layer)
{
    for (mxml_node_t* child = mxmlGetFirstChild(element); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "properties") && !readProperties(state, child, layer.properties))
            return false;
    }
    appendRef(state, nullptr, nullptr, layer.properties);
    return true;
}

bool readImageLayer(ConverterState& state, mxml_node_t* imageLayerElement)
{
    if (!state.options.details)
        return true;
    std::string image;
    for (mxml_node_t* child = mxmlGetFirstChild(imageLayerElement); child;
         child = mxmlGetNextSibling(child)) {
        const char* source = isElementNamed(child, "image") ? attributeOf(child, "source") : nullptr;
        if (source && source[0] != '\0')
            image = imagePathForOutput(state, state.inputDirectory, source);
    }
    LayerRecord& layer = state.layers[appendLayerWithoutTiles(state)];
    if (!beginSizelessList(state, imageLayerElement, image.empty() ? nullptr : image.c_str(), layer))
        return false;
    for (const char* repeat : {"repeatx", "repeaty"}) {
        const char* value = attributeOf(imageLayerElement, repeat);
        if (value && std::strcmp(value, "1") == 0)
            appendRef(state, repeat[6] == 'x' ? "REPEATX" : "REPEATY", "1", layer.properties);
    }
    return appendOwnProperties(state, imageLayerElement, layer);
}
