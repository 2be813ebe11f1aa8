// The map walk and the tileset, layer and object readers, on in-memory
// documents.
#include <gtest/gtest.h>

#include "convert.h"
#include "layerreader.h"
#include "mapstream.h"
#include "mapwriter.h"
#include "tilesetreader.h"
#include "testsupport.h"
#include "walkcompare.h"
#include "xmlfixture.h"

namespace {

// The map attributes a walk takes unless told others.
const char kMapAttributes[] = "orientation=\"orthogonal\" tilewidth=\"32\" tileheight=\"32\"";

// Holds the outcome of the walk over the loaded tree; the streamed walk is only compared with it
// and then dropped.
struct Walk {
    bool ok = false;
    ConverterState state;
    std::string err;
};

// Walks <map ...>body</map> over the loaded tree, and again while the
// document is read, as mapbake does: both walks must agree in their verdict,
// their messages and the state they leave. split walks both with
// --split-mixed-layers.
std::unique_ptr<Walk> walk(const std::string& body, const std::string& mapAttributes = kMapAttributes,
                           bool split = false)
{
    auto w = std::make_unique<Walk>();
    const std::string text = "<?xml version=\"1.0\"?>\n<map " + mapAttributes + ">" + body + "</map>";
    XmlTree tree = loadXml(text);
    EXPECT_TRUE(tree);
    w->state.options.splitMixedLayers = split;
    initConverterState(w->state, "in.tmx");
    testing::internal::CaptureStderr();
    w->ok = readMap(w->state, findMapElement(tree.get()));
    w->err = testing::internal::GetCapturedStderr();

    ConverterState streamed;
    streamed.options.splitMixedLayers = split;
    testing::internal::CaptureStderr();
    const MapLoad load = loadAndWalkText(streamed, text.c_str(), "in.tmx");
    const std::string streamedErr = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(load.loaded && load.walked);
    EXPECT_EQ(load.ok, w->ok);
    EXPECT_EQ(streamedErr, w->err);
    EXPECT_EQ(walkDifference(w->state, streamed), "");
    return w;
}

// Reads up to the NUL that ends the pool string, so a terminator's 0xFFFFFFFF must not be passed
// in; run() stops before it would.
std::string text(const ConverterState& s, uint32_t offset)
{
    return std::string(&s.poolBytes[offset]);
}

// The pairs of a list's first run, as a reader of the map file sees them.
std::vector<std::string> run(const ConverterState& s, const PropertyList& list)
{
    std::vector<std::string> out;
    // Only the list's first index is used. From there the refs are read in storage order up to the
    // terminator, so a second run of the same list does not show. An empty list makes at(0) throw.
    for (size_t i = size_t(list.indices.at(0)); i < s.refs.size(); ++i) {
        const PropertyRef& r = s.refs[i];
        if (r.keyOffset == 0xFFFFFFFF)
            break;
        out.push_back(text(s, r.keyOffset) + "=" + text(s, r.valueOffset));
    }
    return out;
}

// A layer's tiles, also once the walk has made its tile block (each layer's
// block is made when the next ordinary layer begins).
std::vector<uint32_t> tilesOf(const LayerRecord& layer)
{
    if (layer.compressedTiles.empty())
        return layer.tiles;
    Bytes bytes;
    EXPECT_TRUE(inflateStream(layer.compressedTiles.data(), layer.compressedTiles.size(), bytes));
    std::vector<uint32_t> tiles;
    // Each tile is four bytes, high byte first.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        tiles.push_back(be32(bytes, i));
    return tiles;
}

// A 512 x 512 image in 32 x 32 tiles gives 256 tiles, ids 1 to 256, so the second tileset follows
// without a gap at 257. Its 160 x 240 image in 16 x 24 tiles adds 100, up to 356.
const std::string kTilesets =
    "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image width=\"512\" height=\"512\"/></tileset>"
    "<tileset firstgid=\"257\" tilewidth=\"16\" tileheight=\"24\"><image width=\"160\" height=\"240\"/></tileset>";

// The size is not checked against the number of csv entries, which lets tests give a layer too few
// or too many. The extra text goes in front of the data element.
std::string csvLayer(const std::string& name, int w, int h, const std::string& csv,
                     const std::string& extra = "")
{
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\">" + extra + "<data encoding=\"csv\">" + csv + "</data></layer>";
}

}  // namespace

TEST(MapbakeMapWalk, OrientationTileSizeAndGeneratorProperty)
{
    auto w = walk("", "orientation=\"isometric\" tilewidth=\"32px\" tileheight=\"12.7\"");
    ASSERT_TRUE(w->ok) << w->err;
    EXPECT_EQ(w->state.header[kOrientationWord], kNotOrthogonal);
    EXPECT_EQ(w->state.mapTileWidth, 32);
    EXPECT_EQ(w->state.mapTileHeight, 12);
    EXPECT_EQ(run(w->state, w->state.mapProperties),
              (std::vector<std::string>{"wmap-generator=wimbel-mapbake v.0.1b"}));
    // The value is compared by exact case, so a capital letter already makes the map not
    // orthogonal.
    EXPECT_EQ(walk("", "orientation=\"Orthogonal\" tilewidth=\"1\" tileheight=\"1\"")
                  ->state.header[kOrientationWord],
              kNotOrthogonal);
    EXPECT_EQ(walk("")->state.header[kOrientationWord], kOrthogonal);
}

TEST(MapbakeMapWalk, MapPropertiesRunWhereTheirElementStands)
{
    auto w =
        walk(csvLayer("a", 1, 1, "0") +
             "<properties><property name=\"x\" value=\"1\"/><property name=\"y\" value=\"2\"/></properties>" +
             csvLayer("b", 1, 1, "0") + "<properties><property name=\"z\" value=\"3\"/></properties>");
    ASSERT_TRUE(w->ok) << w->err;
    const ConverterState& s = w->state;
    EXPECT_EQ(run(s, s.mapProperties),
              (std::vector<std::string>{"x=1", "y=2", "generator=wimbel-mapbake v.0.1b"}));
    // Layer a's run (NAME, terminator) comes first, then the map's, then b's.
    EXPECT_EQ(s.mapProperties.indices.front(), 2);
    // Layer a takes refs 0 and 1, the map's first run 2 to 5 with its generator pair and
    // terminator, and layer b 6 and 7.
    EXPECT_EQ(s.layers[1].properties.indices.front(), 6);
    ASSERT_EQ(s.mapProperties.indices.size(), 7u);  // the second run stays in memory
    // The list's entries are not one unbroken range: after 2 to 5 it goes on at 8, behind layer
    // b's refs.
    EXPECT_EQ(s.mapProperties.indices[4], 8);
}

TEST(MapbakeTilesets, TileCountAndTileLists)
{
    auto w = walk(
        "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\">"
        "<tile id=\"0\"><properties><property name=\"early\" value=\"x\"/></properties></tile>"
        "<image width=\"96\" height=\"64\"/>"
        "<tile id=\"1\"><properties><property name=\"a\" value=\"1\"/></properties>"
        "<properties><property name=\"b\" value=\"2\"/></properties></tile>"
        "<tile id=\"2\"/>"
        "<tile id=\"6\"><properties><property name=\"out\" value=\"x\"/></properties></tile>"
        "<tile id=\"-1\"/>"
        "<tile id=\"1\"><properties><property name=\"again\" value=\"3\"/></properties></tile>"
        "</tileset>"
        "<tileset firstgid=\"7\" tilewidth=\"32\" tileheight=\"32\"><image width=\"50\" height=\"50\"/></tileset>"
        "<tileset firstgid=\"9\" tilewidth=\"32\" tileheight=\"32\"><tile id=\"0\"/></tileset>");
    ASSERT_TRUE(w->ok) << w->err;
    const ConverterState& s = w->state;
    ASSERT_EQ(s.tilesets.size(), 3u);
    EXPECT_EQ(s.tilesets[0].tileCount, 6);
    EXPECT_EQ(s.tilesets[1].tileCount, 2);  // 2500 / 32 / 32, dropping each remainder
    // A collection of images without a "tilecount": its highest id + 1.
    EXPECT_EQ(s.tilesets[2].tileCount, 1);
    ASSERT_EQ(s.tilesets[2].tileProperties.size(), 1u);
    const auto& tiles = s.tilesets[0].tileProperties;
    EXPECT_TRUE(tiles[0].indices.empty());  // its tile element came before the image
    EXPECT_EQ(run(s, tiles[1]), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(tiles[1].indices.size(), 5u);  // two runs; the file shows the first
    ASSERT_EQ(tiles[2].indices.size(), 1u);  // a lone terminator pair
    EXPECT_EQ(s.refs[size_t(tiles[2].indices[0])].keyOffset, 0xFFFFFFFFu);
    EXPECT_EQ(s.refs.size(), 9u);  // with the map's two; nothing of the ignored tiles
}

TEST(MapbakeLayers, BoundToTheTilesetOfTheirFirstTile)
{
    ConverterState s;
    initConverterState(s, "in.tmx");
    s.tilesets.resize(2);
    s.tilesets[0].firstGid = 1;
    s.tilesets[1].firstGid = 257;
    // The answer is the last tileset whose firstGid is not above the id, with no upper bound:
    // 100000 still gives the second. Ids are compared as signed numbers, so 0x80000001, with its
    // top bit set, is negative and belongs to none.
    const std::pair<int32_t, int32_t> lookups[] = {
        {0, -1}, {1, 0}, {256, 0}, {257, 1}, {100000, 1}, {-5, -1}, {int32_t(0x80000001), -1}};
    for (const auto& [gid, index] : lookups)
        EXPECT_EQ(tilesetIndexOf(s, gid), index) << gid;

    // The first tile that is not 0 picks the tileset, here 257: 300 becomes 43, and 257 itself
    // becomes 0 like an empty tile. A tile of another tileset, or of none, makes the layer mixed
    // and the index -1. In the third case 5 - 257 wraps around as an unsigned number.
    const struct {
        std::vector<uint32_t> tiles, local;
        int32_t index;
        bool mixed;
    } cases[] = {
        {{0, 257, 258, 0, 300}, {0, 0, 1, 0, 43}, 1, false},
        {{0, 0}, {0, 0}, -1, false},
        {{257, 5}, {0, uint32_t(5 - 257)}, -1, true},  // the first tile's firstGid comes off every tile
        {{2, 0x80000003}, {1, 0x80000002}, -1, true},
    };
    for (const auto& c : cases) {
        // A copy, as normalizeLayer changes the tiles in place.
        std::vector<uint32_t> tiles = c.tiles;
        bool mixed = false;
        EXPECT_EQ(normalizeLayer(s, tiles, mixed), c.index);
        EXPECT_EQ(mixed, c.mixed);
        EXPECT_EQ(tiles, c.local);
    }
}

TEST(MapbakeLayers, NamePropertiesAndCollisionFold)
{
    auto w = walk(kTilesets +
                  csvLayer("ground", 3, 2, "1,2,3,4,5,6",
                           "<properties><property name=\"z\" value=\"0\"/></properties>") +
                  csvLayer("collision", 3, 2, "0,257,0,0,0,260") +
                  csvLayer("collision", 4, 2, "0,0,258,0,0,0,0,0") +
                  "<layer width=\"1\" height=\"1\"><properties><property name=\"p\" value=\"q\"/>"
                  "</properties><data encoding=\"csv\">0</data></layer>");
    ASSERT_TRUE(w->ok) << w->err;
    const ConverterState& s = w->state;
    ASSERT_EQ(s.layers.size(), 2u);
    // Both collision layers fold into this one. Each of their tiles, less the firstGid of 257,
    // goes into the bits from 16 up: 258 gives 0x10000 and 260 gives 0x30000, while 257 gives 0
    // and leaves no mark. The second has 8 tiles for the layer's 6, which is allowed; fewer would
    // be refused.
    EXPECT_EQ(tilesOf(s.layers[0]), (std::vector<uint32_t>{0, 1, 2 | 0x10000, 3, 4, 5 | 0x30000}));
    EXPECT_TRUE(s.layers[0].tiles.empty());  // its block was made when the next layer began
    EXPECT_EQ(s.layers[0].tilesetIndex, 0);
    // A layer's NAME comes before its own properties; an object's NAME and TYPE come after them.
    EXPECT_EQ(run(s, s.layers[0].properties), (std::vector<std::string>{"NAME=ground", "z=0"}));
    // A layer without a name keeps its properties.
    EXPECT_EQ(run(s, s.layers[1].properties), (std::vector<std::string>{"NAME=", "p=q"}));
    EXPECT_EQ(s.layers[1].tilesetIndex, -1);
}

TEST(MapbakeObjects, PositionInTilesLayerAndProperties)
{
    // The first object stands before any tileset or layer, which is allowed and gives it the layer
    // index -1.
    auto w =
        walk("<objectgroup><object name=\"early\" x=\"40\" y=\"70\"/></objectgroup>" + kTilesets +
             csvLayer("ground", 1, 1, "1") + csvLayer("collision", 1, 1, "0") +
             "<objectgroup name=\"g\"><properties><property name=\"dropped\" value=\"1\"/></properties>"
             "<object name=\"door\" type=\"exit\" x=\"-40\" y=\"12.9\">"
             "<properties><property name=\"a\" value=\"1\"/><property name=\"b\" value=\"2\"/></properties>"
             "</object><object type=\"nameless\"><properties><property name=\"c\" value=\"3\"/>"
             "</properties></object></objectgroup>");
    ASSERT_TRUE(w->ok) << w->err;
    const ConverterState& s = w->state;
    ASSERT_EQ(s.objects.size(), 3u);
    EXPECT_EQ(s.objects[0].x, 1);
    EXPECT_EQ(s.objects[0].y, 2);
    EXPECT_EQ(s.objects[0].layerIndex, -1);
    // -40 / 32 is cut toward zero to -1, where rounding down would give -2.
    EXPECT_EQ(s.objects[1].x, -1);
    EXPECT_EQ(s.objects[1].y, 0);
    EXPECT_EQ(s.objects[1].layerIndex, 0);  // the collision layer is not a layer
    EXPECT_EQ(run(s, s.objects[1].properties),
              (std::vector<std::string>{"a=1", "b=2", "NAME=door", "TYPE=exit"}));
    // An object the editor wrote without a name has the empty name.
    EXPECT_EQ(run(s, s.objects[2].properties), (std::vector<std::string>{"c=3", "NAME=", "TYPE=nameless"}));
    EXPECT_EQ(s.objects[2].x, 0);  // the editor leaves out a position of 0
}

TEST(MapbakeReaders, RefuseInputTheMapFileCannotBeMadeFrom)
{
    const std::string ts =
        "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image width=\"64\" height=\"64\"/></tileset>";
    const struct {
        const char* name;
        std::string body;
        std::string attributes;
        const char* message;
    } cases[] = {
        {"no orientation", "", "tilewidth=\"1\" tileheight=\"1\"",
         "the map has no \"orientation\" attribute"},
        {"no tilewidth", "", "orientation=\"orthogonal\" tileheight=\"1\"",
         "the map has no \"tilewidth\" attribute"},
        {"tileset number", "<tileset tilewidth=\"32\" tileheight=\"32\"/>", "",
         "tileset 1 has no \"firstgid\" attribute"},
        {"image without size or file",
         "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image width=\"64\"/></tileset>", "",
         "tileset 1 has an image whose \"width\" or \"height\" is missing, with no \"source\" to read the size from"},
        {"empty source", "<tileset firstgid=\"1\" source=\"\"/>", "",
         "tileset 1 has an empty \"source\" attribute"},
        {"name with a line break", ts + "<layer name=\"a&#10;b\" width=\"1\" height=\"1\"/>", "",
         "layer \"a\\nb\" has no data element"},
        {"zero tile size",
         "<tileset firstgid=\"1\" tilewidth=\"0\" tileheight=\"32\"><image width=\"64\" height=\"64\"/></tileset>",
         "", "tileset 1 has a tile size of 0"},
        {"negative image",
         "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image width=\"-64\" height=\"64\"/></tileset>",
         "", "does not give a tile count"},
        {"huge image",
         "<tileset firstgid=\"1\" tilewidth=\"1\" tileheight=\"1\"><image width=\"65536\" height=\"65536\"/></tileset>",
         "", "does not give a tile count"},
        {"too many tiles",
         "<tileset firstgid=\"1\" tilewidth=\"1\" tileheight=\"1\"><image width=\"32768\" height=\"32768\"/></tileset>",
         "", "more than the 16777216 a tileset may have"},
        {"tile without id",
         ts +
             "<tileset firstgid=\"5\" tilewidth=\"1\" tileheight=\"1\"><image width=\"1\" height=\"1\"/><tile/></tileset>",
         "", "a tile element of tileset 2 has no \"id\" attribute"},
        {"layer width", ts + "<layer name=\"g\" height=\"1\"><data encoding=\"csv\">1</data></layer>", "",
         "layer \"g\" has no \"width\" attribute"},
        {"negative size", ts + csvLayer("g", -1, 1, "1"), "", "layer \"g\" has a size of -1 x 1 tiles"},
        {"huge size", ts + csvLayer("g", 65536, 65536, "1"), "",
         "layer \"g\" has a size of 65536 x 65536 tiles"},
        {"no data", ts + "<layer name=\"g\" width=\"1\" height=\"1\"/>", "",
         "layer \"g\" has no data element"},
        {"short data", ts + csvLayer("g", 2, 2, "1,1,1"), "",
         "layer \"g\" has data for fewer than its 2 x 2 tiles"},
        // The flags are cleared first: the message shows the tile's own id.
        {"unknown tile",
         "<tileset firstgid=\"5\" tilewidth=\"32\" tileheight=\"32\"><image width=\"64\" height=\"64\"/></tileset>" +
             csvLayer("g", 2, 1, "0,2147483651"),
         "", "layer \"g\" has the tile 3, which belongs to no tileset before the layer"},
        {"tile before tileset", csvLayer("g", 1, 1, "1") + ts, "", "belongs to no tileset"},
        {"lone collision", ts + csvLayer("collision", 1, 1, "1"), "",
         "layer \"collision\" has no layer before it to fold into"},
        {"small collision", ts + csvLayer("g", 2, 2, "1,1,1,1") + csvLayer("collision", 3, 1, "1,1,1"), "",
         "layer \"collision\" has fewer tiles than the layer before it (3 < 4)"},
        {"object on zero tiles", "<objectgroup><object name=\"o\" x=\"1\" y=\"1\"/></objectgroup>",
         "orientation=\"orthogonal\" tilewidth=\"0\" tileheight=\"32\"",
         "object \"o\" stands on a map with a tile size of 0"},
    };
    for (const auto& c : cases) {
        auto w = c.attributes.empty() ? walk(c.body) : walk(c.body, c.attributes);
        EXPECT_FALSE(w->ok) << c.name;
        EXPECT_EQ(w->err.rfind("in.tmx: ", 0), 0u) << c.name << ": " << w->err;
        EXPECT_NE(w->err.find(c.message), std::string::npos) << c.name << ": " << w->err;
        EXPECT_EQ(std::count(w->err.begin(), w->err.end(), '\n'), 1) << c.name;
    }
}

// A quoted name in a message has exactly the escapes mapbake(1) lists: a
// backslash before a backslash or a double quote, \n and \t, \xHH for the
// other control characters; UTF-8 stands as it is.
TEST(MapbakeReaders, QuotedNamesHaveTheEscapesThePageLists)
{
    const std::string ts =
        "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image width=\"64\" height=\"64\"/></tileset>";
    const std::pair<std::string, std::string> cases[] = {
        {"say &quot;hi&quot;", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"a&#9;b&#10;c", "a\\tb\\nc"},
        {"return&#13;del&#127;", "return\\x0ddel\\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& [name, shown] : cases) {
        auto w = walk(ts + "<layer name=\"" + name + "\" width=\"1\" height=\"1\"/>");
        EXPECT_EQ(w->err, "in.tmx: layer \"" + shown + "\" has no data element\n") << name;
    }
}

TEST(MapbakeReaders, MixedLayerWarnsOnceAndIsKept)
{
    auto w = walk(kTilesets + csvLayer("m", 3, 1, "1,257,2"));
    ASSERT_TRUE(w->ok);
    EXPECT_EQ(w->state.layers.at(0).tilesetIndex, -1);
    EXPECT_EQ(w->err, "in.tmx: warning: layer \"m\" mixes tiles of tileset 1 and tileset 2; a map "
                      "file binds a layer to one tileset, so it is stored without one and its tiles "
                      "lose their properties; in the editor, give each tileset's tiles a layer of "
                      "their own (or convert with --split-mixed-layers)\n");
}

// A split layer: one record per tileset in the order the tilesets stand in
// the map (not the order their tiles are met), every part compressed once
// the next ordinary layer begins, each collision layer folded into all of
// them, and an object after them on the last.
TEST(MapbakeReaders, SplitLayerBecomesOneRecordPerTileset)
{
    const std::string split = kTilesets + csvLayer("m", 3, 1, "257,1,0") +
                              csvLayer("collision", 3, 1, "0,2,0") + csvLayer("collision", 3, 1, "3,0,0") +
                              "<objectgroup><object name=\"o\"/></objectgroup>" +
                              csvLayer("next", 1, 1, "258");
    auto w = walk(split, kMapAttributes, true);
    ASSERT_TRUE(w->ok) << w->err;
    const ConverterState& s = w->state;
    EXPECT_EQ(w->err, "in.tmx: warning: layer \"m\" uses 2 tilesets; stored as 2 layers, one per tileset\n");
    ASSERT_EQ(s.layers.size(), 3u);
    EXPECT_EQ(s.layers[0].tilesetIndex, 0);
    EXPECT_EQ(s.layers[1].tilesetIndex, 1);
    EXPECT_EQ(s.layers[2].tilesetIndex, 1);
    EXPECT_EQ(run(s, s.layers[0].properties), (std::vector<std::string>{"NAME=m", "TILESET="}));
    EXPECT_EQ(run(s, s.layers[1].properties), (std::vector<std::string>{"NAME=m", "TILESET="}));
    EXPECT_TRUE(layerTilesStarted(s.layers[0]) && layerTilesStarted(s.layers[1]));
    EXPECT_EQ(s.objects.at(0).layerIndex, 1);
    EXPECT_EQ(s.lastLayerParts, 1u);

    // The tiles before compression: split again without a layer after it.
    auto open = walk(kTilesets + csvLayer("m", 3, 1, "257,1,0") + csvLayer("collision", 3, 1, "0,2,0") +
                         csvLayer("collision", 3, 1, "3,0,0"),
                     kMapAttributes, true);
    ASSERT_EQ(open->state.layers.size(), 2u);
    EXPECT_EQ(open->state.layers[0].tiles, (std::vector<uint32_t>{0x20000, 0x10000, 0}));
    EXPECT_EQ(open->state.layers[1].tiles, (std::vector<uint32_t>{0x20000, 0x10000, 0}));
    EXPECT_EQ(open->state.lastLayerParts, 2u);

    auto cells = walk(kTilesets + csvLayer("m", 4, 1, "257,1,300,2"), kMapAttributes, true);
    ASSERT_EQ(cells->state.layers.size(), 2u);
    EXPECT_EQ(cells->state.layers[0].tiles, (std::vector<uint32_t>{0, 0, 0, 1}));
    EXPECT_EQ(cells->state.layers[1].tiles, (std::vector<uint32_t>{0, 0, 43, 0}));
}

// With the option a layer of one tileset, an empty one and a collision
// layer are read as without it; a mixed layer with a tile of no tileset has
// no layer to put it in, and one that would hold more tiles than a layer
// may is refused.
TEST(MapbakeReaders, SplitLayerLimits)
{
    auto single =
        walk(kTilesets + csvLayer("a", 2, 1, "257,258") + csvLayer("e", 1, 1, "0"), kMapAttributes, true);
    ASSERT_TRUE(single->ok);
    EXPECT_EQ(single->err, "");
    ASSERT_EQ(single->state.layers.size(), 2u);
    EXPECT_EQ(single->state.layers[0].tilesetIndex, 1);
    EXPECT_EQ(single->state.lastLayerParts, 1u);
    EXPECT_EQ(run(single->state, single->state.layers[1].properties), (std::vector<std::string>{"NAME=e"}));

    const std::string high = "<tileset firstgid=\"5\" tilewidth=\"32\" tileheight=\"32\"><image width=\"64\" "
                             "height=\"64\"/></tileset>"
                             "<tileset firstgid=\"9\" tilewidth=\"32\" tileheight=\"32\"><image width=\"64\" "
                             "height=\"64\"/></tileset>";
    auto orphan = walk(high + csvLayer("m", 3, 1, "5,9,2"), kMapAttributes, true);
    EXPECT_FALSE(orphan->ok);
    EXPECT_EQ(orphan->err,
              "in.tmx: layer \"m\" has the tile 2, which belongs to no tileset before the layer\n");

    // 23171 tilesets of one tile, each on one cell of a 23171 x 1 layer:
    // 23171 layers of 23171 tiles are more than 536870911 tiles.
    const int count = 23171;
    std::string many;
    std::string csv;
    for (int i = 1; i <= count; ++i) {
        many += "<tileset firstgid=\"" + std::to_string(i) + "\" tilewidth=\"1\" tileheight=\"1\"/>";
        csv += (i > 1 ? "," : "") + std::to_string(i);
    }
    auto huge = walk(many + csvLayer("m", count, 1, csv), kMapAttributes, true);
    EXPECT_FALSE(huge->ok);
    EXPECT_EQ(huge->err,
              "in.tmx: layer \"m\" uses 23171 tilesets; stored as 23171 layers of 23171 x 1 tiles, "
              "it would hold more tiles than a layer may\n");
}
