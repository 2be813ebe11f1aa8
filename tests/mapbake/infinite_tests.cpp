// Infinite maps: the editor's chunks, in every layer form it saves, become
// layers of the rectangle that covers the chunks of all tile layers, with
// the objects moved by its offset. The editor's own maps are converted by
// the program and decoded field by field; small maps written here run
// through both walks (over the loaded tree and while the document is read),
// which must agree in messages and bytes.
#include <gtest/gtest.h>

#include "mapbakerun.h"
#include "walkconversion.h"

namespace {

// One non-empty cell, at its column and row in the map as the editor counts
// them.
struct Cell {
    int column;
    int row;
    uint32_t value;
};

// The tiles of a layer of width x height cells whose top left cell is at
// column left, row top: every cell 0 but those listed.
std::vector<uint32_t> layerOf(int left, int top, int width, int height, const std::vector<Cell>& cells)
{
    std::vector<uint32_t> tiles(size_t(width) * size_t(height), 0);
    for (const Cell& c : cells)
        tiles.at(size_t(c.row - top) * size_t(width) + size_t(c.column - left)) = c.value;
    return tiles;
}

// Converts text in dir with both walks, which must agree; the streamed
// walk's outcome, with the input path taken out of the messages. With
// split, as with --split-mixed-layers.
WalkOutcome convertBothWays(const TempDir& dir, const std::string& text, const std::string& label,
                            bool split = false)
{
    WalkOptions options;
    options.splitMixedLayers = split;
    options.tilesetNames = split;
    WalkOutcome streamed = expectSameConversion(dir, text, dir.file("in.tmx"), label, options);
    const std::string prefix = dir.file("in.tmx") + ": ";
    for (size_t at = streamed.err.find(prefix); at != std::string::npos; at = streamed.err.find(prefix, at))
        streamed.err.erase(at, prefix.size());
    return streamed;
}

const char kTileset[] = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\">"
                        "<image width=\"64\" height=\"64\"/></tileset>\n";

// A second tileset of 16 tiles, from id 17, for a layer that mixes tilesets.
const char kSecondTileset[] = "<tileset firstgid=\"17\" name=\"u\" tilewidth=\"16\" tileheight=\"16\">"
                              "<image width=\"64\" height=\"64\"/></tileset>\n";

// An infinite map with a 16 x 16 tileset of 16 tiles around body.
std::string infiniteMap(const std::string& body, const std::string& size = "width=\"3\" height=\"2\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map orientation=\"orthogonal\" " + size +
           " tilewidth=\"16\" tileheight=\"16\" infinite=\"1\">\n" + kTileset + body + "</map>\n";
}

std::string csvChunk(const std::string& place, const std::string& csv)
{
    return "<chunk " + place + ">" + csv + "</chunk>";
}

std::string csvLayer(const std::string& name, const std::string& chunks)
{
    return "<layer name=\"" + name + "\" width=\"3\" height=\"2\"><data encoding=\"csv\">" + chunks +
           "</data></layer>\n";
}

}  // namespace

// The editor's infinite map, saved in each of its six layer formats: each
// gives the same map file, which holds every chunk of every layer in one
// 16 x 12 rectangle from column -8, row -4, the collision chunks folded in
// (one where the ground has none) and the objects moved by 128 and 64
// pixels before they became whole tiles.
TEST(MapbakeInfiniteMaps, TheEditorsChunksBecomeOneRectangleInEveryForm)
{
    TempDir dir;
    const std::string csvInput = editorFixture("infinite-csv.tmx");
    const RunResult csv = mapbake({csvInput, dir.file("csv.wmap")});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err,
              csvInput + ": warning: the map is infinite; stored as the 16 x 12 tiles from column -8, row -4 "
                         "that its chunks cover\n20 refs\n");
    const Bytes reference = readBytes(dir.file("csv.wmap"));
    for (const char* form : {"base64", "zlib", "gzip", "zstd", "xml"}) {
        const std::string output = dir.file(std::string(form) + ".wmap");
        const RunResult r = mapbake({editorFixture(std::string("infinite-") + form + ".tmx"), output});
        EXPECT_EQ(r.status, 0) << form << ": " << r.err;
        EXPECT_EQ(readBytes(output), reference) << form;
    }

    const DecodedMap map = expectWellFormed(reference, decodeMapFile);
    ASSERT_EQ(map.layers.size(), 2u);
    // Ground ids are local to terrain (first id 1), items to items (first
    // id 9); terrain's tile 0 stands for itself, as in every layer.
    const std::vector<uint32_t> ground = layerOf(-8, -4, 16, 12,
                                                 {{-6, -4, 1},
                                                  {-5, -4, 1},
                                                  {-7, -3, 4},
                                                  {-6, -3, 5},
                                                  {-5, -3, 1},
                                                  {-8, -2, 2},
                                                  {-7, -2, 2},
                                                  {-5, -1, 3},
                                                  {0, 0, 6},
                                                  {1, 1, 7},
                                                  {3, 3, 1},
                                                  // The collision layer's values, local to terrain too.
                                                  {-8, -3, 1u << 16},
                                                  {5, 1, 2u << 16}});
    const std::vector<uint32_t> items = layerOf(-8, -4, 16, 12, {{-2, 6, 1}, {-1, 7, 2}});
    const struct {
        const char* name;
        const std::vector<uint32_t>& tiles;
        MapPropertyList properties;
        uint32_t propertyTile;
        MapPropertyList tileProperties;
    } layers[] = {
        {"ground", ground, {{"NAME", "ground"}, {"floor", "stone"}}, 3, {{"water", "true"}}},
        {"items", items, {{"NAME", "items"}}, 1, {{"loot", "gold"}}},
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(layers[i].name);
        const MapLayer& layer = map.layers[i];
        EXPECT_EQ(layer.width, 16u);
        EXPECT_EQ(layer.height, 12u);
        EXPECT_EQ(layer.mapTileWidth, 16u);
        EXPECT_EQ(layer.mapTileHeight, 16u);
        EXPECT_EQ(layer.tiles, layers[i].tiles);
        EXPECT_EQ(mapPropertyList(map, layer.propertiesRef), layers[i].properties);
        ASSERT_EQ(layer.tileCount, 8u);
        EXPECT_EQ(mapPropertyList(map, layer.tileProperties[layers[i].propertyTile]),
                  layers[i].tileProperties);
    }
    // door (-8, -24): 120 / 16 and 40 / 16 pixels from the rectangle's
    // corner; taken to whole tiles first it would stand at column 8.
    expectObjects(map, {
                           {7, 2, {{"NAME", "door"}, {"TYPE", "exit"}}},
                           {10, 8, {{"gold", "5"}, {"NAME", "chest"}}},
                           {8, 4, {{"NAME", "origin"}}},
                       });
    for (const MapObject& object : map.objects)
        EXPECT_EQ(object.layerIndex, 1);
}

// Maps the editor could write, made small: what the rectangle is, where the
// empty cells are, and the warnings that name columns and rows.
TEST(MapbakeInfiniteMaps, ChunksArePlacedByTheirColumnAndRow)
{
    const std::string flippedObjects = "<objectgroup><object name=\"o\" x=\"-1\" y=\"17\"/></objectgroup>\n";
    const struct {
        const char* name;
        std::string map;
        int left, top, width, height;
        std::vector<std::vector<Cell>> layers;
        std::vector<std::pair<uint32_t, uint32_t>> objects;
        std::string warnings;
    } cases[] = {
        // No chunk at all: the declared size, every cell empty, nothing
        // moved and nothing to warn of.
        {"no chunk", infiniteMap(csvLayer("g", "") + flippedObjects), 0, 0, 3, 2, {{}}, {{0, 1}}, ""},
        // The second chunk lies left of and above the first; the flipped
        // tile is named by its column and row in the map.
        {"chunks out of order, a flipped tile",
         infiniteMap(
             csvLayer("g", csvChunk("x=\"2\" y=\"0\" width=\"1\" height=\"2\"", "3,4") +
                               csvChunk("x=\"-3\" y=\"-1\" width=\"2\" height=\"1\"", "0,2147483650")) +
             flippedObjects),
         -3,
         -1,
         6,
         3,
         {{{2, 0, 2}, {2, 1, 3}, {-2, -1, 1}}},
         {{2, 2}},
         "warning: layer \"g\": 1 tile is flipped or rotated; a map file cannot hold that, so it is stored "
         "unflipped (at column -2, row -1)\n"
         "warning: the map is infinite; stored as the 6 x 3 tiles from column -3, row -1 that its chunks "
         "cover\n"},
        // Chunks that touch without overlapping; one of no cell adds
        // nothing to the rectangle.
        {"touching chunks, an empty one",
         infiniteMap(csvLayer("g", csvChunk("x=\"0\" y=\"0\" width=\"1\" height=\"1\"", "1") +
                                       csvChunk("x=\"1\" y=\"0\" width=\"1\" height=\"1\"", "2") +
                                       csvChunk("x=\"-50\" y=\"-50\" width=\"0\" height=\"3\"", ""))),
         0,
         0,
         2,
         1,
         {{{0, 0, 0}, {1, 0, 1}}},
         {},
         "warning: the map is infinite; stored as the 2 x 1 tiles from column 0, row 0 that its chunks "
         "cover\n"},
        // Tiles written without chunks are read as the editor reads them:
        // the layer's own size from column 0, row 0.
        {"a layer without chunks",
         infiniteMap(
             "<layer name=\"a\" width=\"2\" height=\"1\"><data encoding=\"csv\">\n1,2\n</data></layer>\n" +
             csvLayer("b", csvChunk("x=\"-1\" y=\"-1\" width=\"1\" height=\"1\"", "3"))),
         -1,
         -1,
         3,
         2,
         {{{1, 0, 1}}, {{-1, -1, 2}}},
         {},
         "warning: the map is infinite; stored as the 3 x 2 tiles from column -1, row -1 that its chunks "
         "cover\n"},
        // Each layer takes the whole rectangle: the second layer's chunk
        // widens the first, and an empty layer becomes empty cells.
        {"layers of different chunks",
         infiniteMap(csvLayer("a", csvChunk("x=\"0\" y=\"0\" width=\"1\" height=\"1\"", "2")) +
                     csvLayer("b", csvChunk("x=\"1\" y=\"1\" width=\"1\" height=\"1\"", "3")) +
                     csvLayer("c", "")),
         0,
         0,
         2,
         2,
         {{{0, 0, 1}}, {{1, 1, 2}}, {}},
         {},
         "warning: the map is infinite; stored as the 2 x 2 tiles from column 0, row 0 that its chunks "
         "cover\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const WalkOutcome out = convertBothWays(dir, c.map, c.name);
        ASSERT_TRUE(out.ok) << out.err;
        EXPECT_EQ(warningsOf(out.err), c.warnings);
        const DecodedMap map = expectWellFormed(out.file, decodeMapFile);
        ASSERT_EQ(map.layers.size(), c.layers.size());
        for (size_t i = 0; i < c.layers.size(); ++i) {
            EXPECT_EQ(map.layers[i].width, uint32_t(c.width));
            EXPECT_EQ(map.layers[i].height, uint32_t(c.height));
            EXPECT_EQ(map.layers[i].tiles, layerOf(c.left, c.top, c.width, c.height, c.layers[i])) << i;
        }
        ASSERT_EQ(map.objects.size(), c.objects.size());
        for (size_t i = 0; i < c.objects.size(); ++i) {
            EXPECT_EQ(map.objects[i].x, c.objects[i].first);
            EXPECT_EQ(map.objects[i].y, c.objects[i].second);
        }
    }
}

// Chunks the map file cannot be made from: one line naming the layer and
// the chunk, and no output.
TEST(MapbakeInfiniteMaps, ChunksThatCannotBePlacedAreRefusedInOneLine)
{
    const std::string at00 = "x=\"0\" y=\"0\" width=\"1\" height=\"1\"";
    const struct {
        const char* name;
        std::string map;
        std::string message;
    } cases[] = {
        {"no width", infiniteMap(csvLayer("g", csvChunk("x=\"0\" y=\"0\" height=\"1\"", "1"))),
         "layer \"g\" has a chunk without a \"width\" attribute"},
        {"column beyond 32 bits",
         infiniteMap(csvLayer("g", csvChunk("x=\"2147483648\" y=\"0\" width=\"1\" height=\"1\"", "1"))),
         "the chunk at column 2147483648, row 0 of layer \"g\" lies outside the 32-bit range of columns and rows"},
        {"row below 32 bits",
         infiniteMap(csvLayer("g", csvChunk("x=\"0\" y=\"-2147483649\" width=\"1\" height=\"1\"", "1"))),
         "the chunk at column 0, row -2147483649 of layer \"g\" lies outside the 32-bit range of columns and rows"},
        {"end beyond 32 bits",
         infiniteMap(csvLayer("g", csvChunk("x=\"2147483647\" y=\"0\" width=\"1\" height=\"1\"", "1"))),
         "the chunk at column 2147483647, row 0 of layer \"g\" lies outside the 32-bit range of columns and rows"},
        {"negative size",
         infiniteMap(csvLayer("g", csvChunk("x=\"0\" y=\"0\" width=\"-1\" height=\"1\"", "1"))),
         "the chunk at column 0, row 0 of layer \"g\" has a size of -1 x 1 tiles, which does not fit a map file"},
        {"chunk too large",
         infiniteMap(csvLayer("g", csvChunk("x=\"0\" y=\"0\" width=\"65536\" height=\"8192\"", "1"))),
         "the chunk at column 0, row 0 of layer \"g\" has a size of 65536 x 8192 tiles, which does not fit a map file"},
        {"overlapping chunks",
         infiniteMap(csvLayer("g", csvChunk("x=\"0\" y=\"0\" width=\"2\" height=\"2\"", "1,1,1,1") +
                                       csvChunk("x=\"1\" y=\"-1\" width=\"2\" height=\"2\"", "1,1,1,1"))),
         "the chunk at column 1, row -1 of layer \"g\" overlaps another chunk of the layer at column 1, row 0"},
        // Each layer's chunks are small; together they cover too much.
        {"rectangle too large",
         infiniteMap(csvLayer("a", csvChunk("x=\"-536870912\" y=\"0\" width=\"1\" height=\"1\"", "1")) +
                     csvLayer("b", csvChunk(at00, "1"))),
         "the chunk at column 0, row 0 of layer \"b\" makes the map's chunks cover 536870913 x 1 tiles, which "
         "does not fit a map file"},
        {"short chunk",
         infiniteMap(csvLayer("g", csvChunk("x=\"-4\" y=\"0\" width=\"2\" height=\"2\"", "1,2,3"))),
         "the chunk at column -4, row 0 of layer \"g\" has data for fewer than its 2 x 2 tiles"},
        {"damaged zlib chunk",
         infiniteMap("<layer name=\"g\"><data encoding=\"base64\" compression=\"zlib\"><chunk " + at00 +
                     ">AQAAAA==</chunk></data></layer>\n"),
         "the chunk at column 0, row 0 of layer \"g\" has zlib data that does not inflate"},
        {"unknown encoding",
         infiniteMap("<layer name=\"g\"><data encoding=\"hex\"><chunk " + at00 +
                     ">01</chunk></data></layer>\n"),
         "the chunk at column 0, row 0 of layer \"g\" has the data encoding \"hex\"; use base64 or csv"},
        {"no data", infiniteMap("<layer name=\"g\"/>\n"), "layer \"g\" has no data element"},
        {"short data without chunks",
         infiniteMap("<layer name=\"g\" width=\"2\" height=\"1\"><data encoding=\"csv\">1</data></layer>\n"),
         "layer \"g\" has data for fewer than its 2 x 1 tiles"},
        {"no declared size", infiniteMap("", "width=\"3\""), "the map has no \"height\" attribute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const WalkOutcome out = convertBothWays(dir, c.map, c.name);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.err, c.message + "\n");
        EXPECT_TRUE(out.file.empty());
    }
}

// A layer is bound by its first tile in row order, wherever the chunk that
// holds it stands in the document: here the second chunk holds the top row.
TEST(MapbakeInfiniteMaps, TheFirstTileInRowOrderBindsTheLayer)
{
    TempDir dir;
    const WalkOutcome out = convertBothWays(
        dir,
        infiniteMap(kSecondTileset +
                    csvLayer("g", csvChunk("x=\"0\" y=\"1\" width=\"1\" height=\"1\"", "18") +
                                      csvChunk("x=\"0\" y=\"0\" width=\"1\" height=\"1\"", "2"))),
        "row order");
    ASSERT_TRUE(out.ok) << out.err;
    // The tilesets in the order their tiles come in rows; the ids made
    // local to the first one's.
    EXPECT_NE(out.err.find("layer \"g\" mixes tiles of tileset \"t\" and tileset \"u\""), std::string::npos)
        << out.err;
    const DecodedMap map = expectWellFormed(out.file, decodeMapFile);
    ASSERT_EQ(map.layers.size(), 1u);
    EXPECT_EQ(map.layers[0].tiles, (std::vector<uint32_t>{1, 17}));
}

// A layer of two tilesets split by tileset: every part is placed in the
// whole rectangle at the end, and the collision layer after it, whose chunk
// widens the rectangle, folds into each part.
TEST(MapbakeInfiniteMaps, ASplitLayerIsPlacedWholeWithItsCollisionInEveryPart)
{
    const std::string map = infiniteMap(
        kSecondTileset + csvLayer("g", csvChunk("x=\"-1\" y=\"0\" width=\"2\" height=\"1\"", "2,19")) +
        csvLayer("collision", csvChunk("x=\"0\" y=\"-1\" width=\"1\" height=\"2\"", "0,2")) +
        "<objectgroup><object name=\"o\" x=\"0\" y=\"0\"/></objectgroup>\n");
    TempDir dir;
    const WalkOutcome out = convertBothWays(dir, map, "split", true);
    ASSERT_TRUE(out.ok) << out.err;
    EXPECT_EQ(
        warningsOf(out.err),
        "warning: layer \"g\" uses 2 tilesets; stored as 2 layers, one per tileset\n"
        "warning: the map is infinite; stored as the 2 x 2 tiles from column -1, row -1 that its chunks "
        "cover\n");
    const DecodedMap decoded = expectWellFormed(out.file, decodeMapFile);
    ASSERT_EQ(decoded.layers.size(), 2u);
    const uint32_t folded = 1u << 16;
    EXPECT_EQ(decoded.layers[0].tiles, layerOf(-1, -1, 2, 2, {{-1, 0, 1}, {0, 0, folded}}));
    EXPECT_EQ(decoded.layers[1].tiles, layerOf(-1, -1, 2, 2, {{0, 0, 2 | folded}}));
    ASSERT_EQ(decoded.objects.size(), 1u);
    EXPECT_EQ(decoded.objects[0].x, 1u);
    EXPECT_EQ(decoded.objects[0].y, 1u);
}
