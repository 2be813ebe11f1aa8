// The map file as a developer looks for it: orientation and tile size, each
// layer with its tile statistics, the objects, and every property list; or,
// with --json, the whole decoded content.
#include <cinttypes>
#include <string>
#include <unordered_map>
#include <vector>

#include "json.h"
#include "mapfilereader.h"
#include "views.h"

#include "mapformat.h"

namespace {

// The counts overlap, so they do not add up to the number of cells: a non-zero word can be a
// collision cell and lie beyond the tileset at once.
struct TileStatistics {
    uint64_t zeroCells = 0;       // empty, or the first tile of the tileset: the file cannot tell
    uint64_t distinctTiles = 0;   // distinct tile ids in the low 16 bits
    uint64_t collisionCells = 0;  // cells with any of the upper 16 bits set
    uint64_t beyondTileset = 0;   // non-zero cells whose id is not below the tileset's tile count
};

// One pass over the cells splits each word into a tile id (low 16 bits) and collision bits (high
// 16 bits). With a tileCount of 4, the words 0, 0x10000, 5 and 5 give one zero cell, one collision
// cell, two distinct ids (0 and 5) and two cells beyond the tileset.
TileStatistics tileStatistics(const MapLayer& layer)
{
    TileStatistics s;
    // One flag per possible id; the mask below keeps id under 65536, so indexing needs no further
    // check.
    std::vector<bool> seen(65536, false);
    for (uint32_t word : layer.tiles) {
        const uint32_t id = word & 0xFFFF;
        // The whole word is tested, not the id: 0x10000 has id 0 but carries a collision bit, so
        // it is not a zero cell.
        if (word == 0)
            ++s.zeroCells;
        if (word >> 16)
            ++s.collisionCells;
        if (!seen[id]) {
            seen[id] = true;
            ++s.distinctTiles;
        }
        // Zero words are left out so that empty cells are not counted as beyond a tileset with a
        // tileCount of 0.
        if (word != 0 && id >= layer.tileCount)
            ++s.beyondTileset;
    }
    return s;
}

// Any word other than the two known values becomes "unknown" instead of failing; the summary
// prints the raw word beside the name, and the JSON header keeps it too.
const char* orientationName(uint32_t word)
{
    if (word == kOrthogonal)
        return "orthogonal";
    if (word == kNotOrthogonal)
        return "not orthogonal";
    return "unknown";
}

// The value of the first NAME key of a list; empty when there is none or the
// list is damaged.
std::string nameInList(const DecodedMap& map, uint32_t first)
{
    if (!mapListIsSound(map, first))
        return std::string();
    for (const auto& [key, value] : mapPropertyList(map, first))
        if (key == "NAME")
            return value;
    return std::string();
}

// Each layer's name, the value of the first NAME key of its list. Layers
// that share a list are looked up once, so many layers naming one long list
// cost no more than the list.
std::vector<std::string> layerNames(const DecodedMap& map)
{
    // Keyed by the index of a list's first ref. A list without a name is stored as well, with an
    // empty string, so it is not searched again for the next layer.
    std::unordered_map<uint32_t, std::string> byList;
    std::vector<std::string> names;
    names.reserve(map.layers.size());
    for (const MapLayer& layer : map.layers) {
        auto found = byList.find(layer.propertiesRef);
        if (found == byList.end())
            found = byList.emplace(layer.propertiesRef, nameInList(map, layer.propertiesRef)).first;
        // Pushed for every layer, found or not, so names[i] belongs to map.layers[i]; both views
        // index it that way.
        names.push_back(found->second);
    }
    return names;
}

// Prints each list once: a list that several owners name (only a damaged
// file does that) is printed at its first owner and referred to after, so
// the output stays in proportion to the file.
struct ListPrinter {
    const DecodedMap& map;
    std::FILE* out;
    // First ref of each list already printed, with the label of the owner it was printed under.
    // Lists are told apart by their first ref alone, so two that start at different refs are both
    // printed even if they share later refs.
    std::unordered_map<uint32_t, std::string> printedAt;
};

// Settles the cases in order: no ref table, a list that cannot be followed, an empty list, a list
// already printed, and only then the pairs themselves. The owner label is what a later owner of
// the same list is pointed to.
void printList(ListPrinter& printer, uint32_t first, const std::string& owner, const char* indent)
{
    const DecodedMap& map = printer.map;
    if (!map.refBlock.read) {
        std::fprintf(printer.out, "%s(ref table not readable)\n", indent);
        return;
    }
    if (!mapListIsSound(map, first)) {
        std::fprintf(printer.out, "%s(list at ref %" PRIu32 " cannot be followed)\n", indent, first);
        return;
    }
    // The soundness check above has to come first, since first comes from the file and is used
    // here as an index. An empty list prints nothing and is not recorded, so owners sharing one
    // get no reference line.
    if (isTerminatorRef(map.refs[first]))
        return;
    // When the key exists, emplace keeps the earlier entry, so place->second is the first owner's
    // label and not the one passed in.
    const auto [place, isNew] = printer.printedAt.emplace(first, owner);
    if (!isNew) {
        std::fprintf(printer.out, "%s(the list of %s)\n", indent, place->second.c_str());
        return;
    }
    for (const auto& [key, value] : mapPropertyList(map, first))
        std::fprintf(printer.out, "%s%s = %s\n", indent, escapedText(key).c_str(),
                     escapedText(value).c_str());
}

// Tiles whose list is empty are skipped before their heading is printed. A list that cannot be
// followed is not skipped: its tile gets a heading and printList writes the reason under it.
void printTileProperties(ListPrinter& printer, const MapLayer& layer, size_t layerIndex)
{
    const DecodedMap& map = printer.map;
    for (size_t j = 0; j < layer.tileProperties.size(); ++j) {
        const uint32_t first = layer.tileProperties[j];
        if (mapListIsSound(map, first) && isTerminatorRef(map.refs[first]))
            continue;
        std::fprintf(printer.out, "    tile %zu:\n", j);
        printList(printer, first, "tile " + std::to_string(j) + " of layer " + std::to_string(layerIndex),
                  "      ");
    }
}

// One ListPrinter serves the map, the layers, their tiles and the objects, in that order, so a
// shared list appears in full at the earliest of them and as a reference afterwards.
void printSummary(const DecodedMap& map, std::FILE* out)
{
    const uint32_t* h = map.header;
    std::fprintf(out, "map file: %s (0x%08" PRIX32 ")", orientationName(h[kOrientationWord]),
                 h[kOrientationWord]);
    // The tile size is stored per layer and not in the header, so layer 0 supplies it. An
    // unreadable layer table is tested first, to keep it apart from a map that has no layers.
    if (!map.layerBlock.read)
        std::fprintf(out, ", tile size not readable\n");
    else if (!map.layers.empty())
        std::fprintf(out, ", tiles %" PRIu32 " x %" PRIu32 "\n", map.layers[0].mapTileWidth,
                     map.layers[0].mapTileHeight);
    else
        std::fprintf(out, ", tile size not recorded (no layers)\n");
    // These figures are the header's own words, so they are shown even when the table they
    // describe could not be read.
    std::fprintf(
        out, "layers: %" PRIu32 ", objects: %" PRIu32 ", refs: %" PRIu32 ", string pool: %" PRIu32 " bytes\n",
        h[kLayerCountWord], h[kObjectCountWord], h[kRefCountWord], h[kStringPoolSizeWord]);

    // Escaped once here because the names are printed twice over: in the layer headings and beside
    // the objects that refer to a layer.
    std::vector<std::string> names = layerNames(map);
    for (std::string& name : names)
        name = escapedText(name);
    ListPrinter printer{map, out, {}};
    std::fprintf(out, "map properties:\n");
    printList(printer, h[kMapPropertiesRefWord], "the map", "  ");

    // The note is printed only when the header announces layers; with a count of 0 there is
    // nothing to miss.
    if (!map.layerBlock.read && h[kLayerCountWord] > 0)
        std::fprintf(out, "layers: (layer table not readable)\n");
    std::unordered_map<std::string, size_t> tableOwner;  // tile property table bytes -> first layer
    for (size_t i = 0; i < map.layers.size(); ++i) {
        const MapLayer& l = map.layers[i];
        std::fprintf(out,
                     "layer %zu \"%s\": %" PRIu32 " x %" PRIu32 " tiles, tileset tile height %" PRIu32
                     ", %" PRIu32 " tiles in the tileset\n",
                     i, names[i].c_str(), l.width, l.height, l.tilesetTileHeight, l.tileCount);
        if (l.tilesRead) {
            const TileStatistics s = tileStatistics(l);
            std::fprintf(out,
                         "  cells: %zu, zero (empty or tile 0): %" PRIu64 ", distinct tile ids: %" PRIu64
                         ", with collision bits: %" PRIu64 ", beyond the tileset: %" PRIu64 "\n",
                         l.tiles.size(), s.zeroCells, s.distinctTiles, s.collisionCells, s.beyondTileset);
        } else {
            std::fprintf(out, "  cells: (tile block not readable)\n");
        }
        std::fprintf(out, "  properties:\n");
        printList(printer, l.propertiesRef, "layer " + std::to_string(i), "    ");
        // Leaving before tableOwner is touched keeps a layer with an unreadable table from
        // becoming the one that later layers are referred to.
        if (!l.tilePropertiesRead) {
            std::fprintf(out, "  tile properties: (tile property table not readable)\n");
            continue;
        }
        // The table's raw bytes, 4 per ref, serve as the map key, so tables match when their
        // contents are equal. The explicit length matters because the bytes may include zeros.
        const std::string table(reinterpret_cast<const char*>(l.tileProperties.data()),
                                4 * l.tileProperties.size());
        // The index stored is that of the first layer with this table: if layers 0 and 2 hold
        // equal tables, layer 2 prints only "the same table as layer 0".
        const auto [owner, isNew] = tableOwner.emplace(table, i);
        if (!isNew) {
            std::fprintf(out, "  tile properties: the same table as layer %zu\n", owner->second);
            continue;
        }
        std::fprintf(out, "  tile properties:\n");
        printTileProperties(printer, l, i);
    }

    if (!map.objectBlock.read && h[kObjectCountWord] > 0)
        std::fprintf(out, "objects: (object table not readable)\n");
    for (size_t i = 0; i < map.objects.size(); ++i) {
        const MapObject& o = map.objects[i];
        std::fprintf(out, "object %zu at (%" PRId32 ", %" PRId32 ")", i, o.x, o.y);
        // The negative case has to be tested before the cast to size_t, which would turn -1 into a
        // huge index. An index past the last layer is still printed, but without a name, so names
        // is never read out of range.
        if (o.layerIndex < 0)
            std::fprintf(out, ", before every layer\n");
        else if (size_t(o.layerIndex) < map.layers.size())
            std::fprintf(out, " on layer %" PRId32 " \"%s\"\n", o.layerIndex,
                         names[size_t(o.layerIndex)].c_str());
        else
            std::fprintf(out, " on layer %" PRId32 "\n", o.layerIndex);
        printList(printer, o.propertiesRef, "object " + std::to_string(i), "  ");
    }
}

void jsonWords(JsonWriter& json, const std::vector<uint32_t>& words)
{
    jsonBeginArray(json);
    for (uint32_t w : words)
        jsonNumber(json, w);
    jsonEndArray(json);
}

// One property list as an array of [key, value] pairs; null when the list
// that first names cannot be followed to its terminator.
void jsonPropertyList(JsonWriter& json, const DecodedMap& map, uint32_t first)
{
    if (!mapListIsSound(map, first)) {
        jsonNull(json);
        return;
    }
    jsonBeginArray(json);
    for (const auto& [key, value] : mapPropertyList(map, first)) {
        jsonBeginArray(json);
        jsonString(json, key);
        jsonString(json, value);
        jsonEndArray(json);
    }
    jsonEndArray(json);
}

// Each list that an owner names, once, by its first ref: owners refer to
// their list by that index, so a list named many times is written once.
void jsonLists(JsonWriter& json, const DecodedMap& map)
{
    // Gathers the starting refs in the order map, then each layer followed by its tiles, then
    // objects; duplicates are dropped in the loop below, so the first mention decides a list's
    // place in the output.
    std::vector<uint32_t> starts{map.header[kMapPropertiesRefWord]};
    for (const MapLayer& l : map.layers) {
        starts.push_back(l.propertiesRef);
        starts.insert(starts.end(), l.tileProperties.begin(), l.tileProperties.end());
    }
    for (const MapObject& o : map.objects)
        starts.push_back(o.propertiesRef);
    std::vector<bool> written(map.refs.size(), false);
    jsonBeginObject(json);
    for (uint32_t first : starts) {
        // The order of the two tests matters: written has one flag per ref, and first may be used
        // as its index only once the list is known to be sound.
        if (!mapListIsSound(map, first) || written[first])
            continue;
        written[first] = true;
        jsonKey(json, std::to_string(first).c_str());
        jsonPropertyList(json, map, first);
    }
    jsonEndObject(json);
}

void jsonHeader(JsonWriter& json, const DecodedMap& map)
{
    // The names stand in the order of the header words and are paired with them by index, so a
    // name moved here would label the wrong value.
    static const char* const headerNames[kHeaderWords] = {
        "magic",        "orientation",          "stringPoolSize", "stringPoolBlockSize",
        "refTableSize", "refTableBlockSize",    "layerCount",     "layerTableBlockSize",
        "objectCount",  "objectTableBlockSize", "refCount",       "mapPropertiesRef"};
    jsonBeginObject(json);
    for (int i = 0; i < kHeaderWords; ++i)
        jsonMember(json, headerNames[i], map.header[i]);
    jsonEndObject(json);
}

// The pool as its strings, each with the offset refs name it by.
void jsonStringPool(JsonWriter& json, const DecodedMap& map)
{
    if (!map.poolBlock.read) {
        jsonNull(json);
        return;
    }
    jsonBeginArray(json);
    for (size_t at = 0; at < map.pool.size();) {
        const std::string text = mapPoolString(map, static_cast<uint32_t>(at));
        jsonBeginObject(json);
        jsonMember(json, "offset", static_cast<int64_t>(at));
        jsonMember(json, "text", text);
        jsonEndObject(json);
        // Steps over the text and the one byte that ends it: a 4-character string at offset 0 puts
        // the next at offset 5. The added 1 also keeps the loop moving past empty strings.
        at += text.size() + 1;
    }
    jsonEndArray(json);
}

// Refs as (key offset, value offset); a terminator pair is null.
void jsonRefs(JsonWriter& json, const DecodedMap& map)
{
    if (!map.refBlock.read) {
        jsonNull(json);
        return;
    }
    jsonBeginArray(json);
    for (const MapRef& r : map.refs) {
        // A terminator still takes up an element, so a position in this array equals the ref index
        // that propertiesRef, tileProperties and the keys of "lists" use.
        if (isTerminatorRef(r)) {
            jsonNull(json);
            continue;
        }
        jsonBeginArray(json);
        jsonNumber(json, r.keyOffset);
        jsonNumber(json, r.valueOffset);
        jsonEndArray(json);
    }
    jsonEndArray(json);
}

// Writes the layer's stored fields first and then its decoded parts. A block that could not be
// read becomes null, which keeps it apart from an empty array, and each key is followed by exactly
// one value whichever branch is taken.
void jsonLayer(JsonWriter& json, const DecodedMap& map, const MapLayer& l, const std::string& name)
{
    jsonBeginObject(json);
    jsonMember(json, "name", name);
    const std::pair<const char*, uint32_t> fields[] = {{"width", l.width},
                                                       {"height", l.height},
                                                       {"tilesetTileHeight", l.tilesetTileHeight},
                                                       {"reserved", l.reserved},
                                                       {"tileBlockSize", l.tileBlockSize},
                                                       {"propertiesRef", l.propertiesRef},
                                                       {"mapTileWidth", l.mapTileWidth},
                                                       {"mapTileHeight", l.mapTileHeight},
                                                       {"tileCount", l.tileCount},
                                                       {"tilePropertyBlockSize", l.tilePropertyBlockSize}};
    for (const auto& [field, value] : fields)
        jsonMember(json, field, value);
    jsonKey(json, "properties");
    jsonPropertyList(json, map, l.propertiesRef);
    jsonKey(json, "tiles");
    if (l.tilesRead)
        jsonWords(json, l.tiles);
    else
        jsonNull(json);
    jsonKey(json, "tileProperties");
    if (l.tilePropertiesRead)
        jsonWords(json, l.tileProperties);
    else
        jsonNull(json);
    // Each tile's list, in the order of tileProperties.
    jsonKey(json, "tilePropertyLists");
    // Every tile gets an element, null if its list cannot be followed, so element j goes with
    // tileProperties[j].
    if (l.tilePropertiesRead) {
        jsonBeginArray(json);
        for (uint32_t first : l.tileProperties)
            jsonPropertyList(json, map, first);
        jsonEndArray(json);
    } else {
        jsonNull(json);
    }
    jsonEndObject(json);
}

void jsonLayers(JsonWriter& json, const DecodedMap& map)
{
    if (!map.layerBlock.read) {
        jsonNull(json);
        return;
    }
    jsonBeginArray(json);
    // The names go to the writer as they were read, without the escapedText pass that the summary
    // applies.
    const std::vector<std::string> names = layerNames(map);
    for (size_t i = 0; i < map.layers.size(); ++i)
        jsonLayer(json, map, map.layers[i], names[i]);
    jsonEndArray(json);
}

// layerIndex is written as stored, with no check against the layers, so negative and out-of-range
// values reach the reader of the JSON unchanged.
void jsonObjects(JsonWriter& json, const DecodedMap& map)
{
    if (!map.objectBlock.read) {
        jsonNull(json);
        return;
    }
    jsonBeginArray(json);
    for (const MapObject& o : map.objects) {
        jsonBeginObject(json);
        jsonMember(json, "x", o.x);
        jsonMember(json, "y", o.y);
        jsonMember(json, "layerIndex", o.layerIndex);
        jsonMember(json, "propertiesRef", o.propertiesRef);
        jsonKey(json, "properties");
        jsonPropertyList(json, map, o.propertiesRef);
        jsonEndObject(json);
    }
    jsonEndArray(json);
}

// Every section is written whatever was decoded; one whose table is unreadable holds null, so the
// document has the same keys for every map whose header was read.
void printJson(const DecodedMap& map, std::FILE* out)
{
    JsonWriter json = makeJsonWriter(out);
    jsonBeginObject(json);
    jsonMember(json, "format", "map");
    jsonMember(json, "orientation", orientationName(map.header[kOrientationWord]));
    jsonKey(json, "header");
    jsonHeader(json, map);
    jsonKey(json, "properties");
    jsonPropertyList(json, map, map.header[kMapPropertiesRefWord]);
    jsonKey(json, "stringPool");
    jsonStringPool(json, map);
    jsonKey(json, "refs");
    jsonRefs(json, map);
    jsonKey(json, "lists");
    jsonLists(json, map);
    jsonKey(json, "layers");
    jsonLayers(json, map);
    jsonKey(json, "objects");
    jsonObjects(json, map);
    jsonEndObject(json);
    jsonFinish(json);
}

}  // namespace

// Decodes first and prints afterwards, so a damaged map is still shown as far as it was read,
// while its violations stay in report for the caller to print. The caller in main.cpp takes its
// result from report and not from the returned verdict.
bool inspectMapFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report)
{
    DecodedMap map;
    const bool verdict = decodeMapFile(file, map, report);
    // Both views use header words without checking, so neither may run without a header. The JSON
    // form still writes its one document; the summary form prints nothing.
    if (!map.headerRead) {
        if (options.json)
            std::fprintf(out, "{\"format\":\"map\",\"header\":null}\n");
        return verdict;
    }
    if (options.json)
        printJson(map, out);
    else
        printSummary(map, out);
    return verdict;
}
