// --details: every object's shape and tile, every layer's look and cut,
// image layers and object groups as layers of 0 x 0 tiles, the map's
// orientation and origin, each checked entry by entry in the decoded file,
// through both walks; and the refusals of what is no number or shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decimaltext.h"
#include "mapbakerun.h"
#include "walkconversion.h"

namespace {

// The image holds 64 / 16 = 4 columns and 32 / 8 = 4 rows, so this tileset covers the gids 1 to 16
// and a gid minus 1 is the tile number the tests expect. The size of 16 x 8 differs from the map's
// 32 x 32 cells on purpose for the tests: a WIDTH or HEIGHT taken from the map instead of the
// tileset shows up as a failure.
const char kTerrain[] =
    " <tileset firstgid=\"1\" name=\"terrain\" tilewidth=\"16\" tileheight=\"8\" objectalignment=\"bottom\">\n"
    "  <image source=\"terrain.png\" width=\"64\" height=\"32\"/>\n"
    " </tileset>\n";
// A collection: each tile has its own image, and the tileset's size is that of the larger one. Its
// gids are 40 and 41, which leaves 17 to 39 and everything from 42 on without a tile. The lamp is
// smaller than the tileset's tile size, so a test can tell whether a size came from the tile's
// image or from the tileset.
const char kProps[] =
    " <tileset firstgid=\"40\" name=\"props\" tilewidth=\"24\" tileheight=\"40\" tilecount=\"2\">\n"
    "  <tile id=\"0\"><image source=\"barrel.png\" width=\"24\" height=\"40\"/></tile>\n"
    "  <tile id=\"1\"><image source=\"lamp.png\" width=\"12\" height=\"20\"/></tile>\n"
    " </tileset>\n";
// The gids 1 and 2 are terrain's tiles 0 and 1. Tests that care about objects or map entries use
// this as their one tile layer, so an object group that follows it becomes layer 1 with --details.
const char kGround[] =
    " <layer name=\"ground\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data></layer>\n";

// Both tilesets stand before body, so a tileset inside body is the map's third, and its firstgid
// has to lie above 41 to keep the gid ranges apart. Passing attributes replaces the default
// orientation rather than adding to it, so a caller has to name the orientation again.
std::string mapText(const std::string& body, const std::string& attributes = "orientation=\"orthogonal\"")
{
    return "<?xml version=\"1.0\"?>\n<map " + attributes + " tilewidth=\"32\" tileheight=\"32\">\n" +
           kTerrain + kProps + body + "</map>\n";
}

// Converts text (as dir's map.tmx) with --details through both walks, which
// must agree; the decoded file, or an empty one after a refusal.
DecodedMap convertDetails(const TempDir& dir, const std::string& text, WalkOutcome* outcome = nullptr)
{
    WalkOptions options;
    options.details = true;
    const WalkOutcome out = expectSameConversion(dir, text, dir.file("map.tmx"), "details", options);
    // The outcome is handed over before the check below, because the refusal tests need its error
    // text precisely when there is no file to decode.
    if (outcome)
        *outcome = out;
    // This return records no test failure itself. Callers that expect success have to check the
    // number of layers or objects before they index into them, since the map returned here is a
    // default one.
    if (!out.ok)
        return DecodedMap();
    return expectWellFormed(out.file, decodeMapFile);
}

}  // namespace

TEST(MapbakeDetails, NumbersAreWrittenInTheirShortestFormWithoutExponent)
{
    // The inputs cover what the reader takes but the writer does not repeat: exponents, a leading
    // plus, a missing digit on either side of the point, trailing zeros and a negative zero. For
    // example \"+2.50\" reads as 2.5 and is written without its sign and last zero.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"100", "100"},
        {"100.5", "100.5"},
        {"-3.25", "-3.25"},
        {"1e2", "100"},
        {"0.1", "0.1"},
        {"1.23457e+06", "1234570"},
        {"1e21", "1000000000000000000000"},
        {"1e-7", "0.0000001"},
        {"-0", "0"},
        {"+2.50", "2.5"},
        {".5", "0.5"},
        {"5.", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        // A failed parse ends the whole test here, since the value compared next would mean
        // nothing.
        ASSERT_TRUE(parseDecimal(c.text, value));
        EXPECT_EQ(shortestDecimal(value), c.written);
    }
    // Every double reads back from what is written for it.
    for (const double value : {0.1 + 0.2, 1.0 / 3, 5e-324, 1.7976931348623157e308, -2.5e-10}) {
        // The values sit at the edges of a double: 0.1 + 0.2 needs 17 significant digits to differ
        // from 0.3, 5e-324 is the smallest positive double and 1.7976931348623157e308 the largest
        // finite one. A writer that rounds to fewer digits, or a buffer sized for ordinary
        // numbers, fails on one of them.
        double back = 0;
        ASSERT_TRUE(parseDecimal(shortestDecimal(value).c_str(), back));
        // The comparison is exact on purpose. A tolerance would let a writer that drops the last
        // digits pass.
        EXPECT_EQ(back, value);
        // Very large and very small values have to be spelled out with zeros, so 5e-324 gives a
        // string of more than 300 characters.
        EXPECT_EQ(shortestDecimal(value).find_first_of("eE"), std::string::npos);
    }
    // The whole text has to be one finite decimal number. Several of these are what strtod would
    // accept or stop partway through: it skips leading space, reads hex, \"inf\" and \"nan\", and
    // takes the 1 of \"1x\", \"1e\" and \"1,5\". \"1e999\" is well formed but too large for a
    // double.
    for (const char* text :
         {"", "abc", "1x", " 1", "1 ", "0x10", "inf", "nan", "1e", "1e999", "-", ".", "1,5"}) {
        double value = 0;
        EXPECT_FALSE(parseDecimal(text, value)) << text;
    }
}

// Each form of object the editor saves, as the entries after its NAME and
// TYPE tell it; a template's geometry, shape and tile apply where the
// instance sets none.
TEST(MapbakeDetails, ObjectFormsCarryTheirGeometry)
{
    TempDir dir;
    // The templates lie beside the map, where their relative names are looked up. crate.tx counts
    // its gid from its own tileset's firstgid of 1, so gid 2 is tile 1 of crates.tsx, whose 40 x
    // 10 image holds two tiles of 20 x 10. The files are written once and shared by all cases.
    writeFiles(
        dir.path,
        {{"zone.tx", "<?xml version=\"1.0\"?>\n<template>\n <object name=\"zone\" type=\"area\" width=\"64\" "
                     "height=\"48\" rotation=\"90\"><ellipse/></object>\n</template>\n"},
         {"crate.tx",
          "<?xml version=\"1.0\"?>\n<template>\n <tileset firstgid=\"1\" source=\"crates.tsx\"/>\n"
          " <object name=\"crate\" gid=\"2\"/>\n</template>\n"},
         {"crates.tsx",
          "<?xml version=\"1.0\"?>\n<tileset name=\"crates\" tilewidth=\"20\" tileheight=\"10\">"
          "<image source=\"crates.png\" width=\"40\" height=\"10\"/></tileset>\n"}});
    // The high bits of a gid are flip flags and the rest is the tile. 2684354563 is 0x80000000 +
    // 0x20000000 + 3: flipped horizontally and diagonally, gid 3, so terrain's tile 3 - 1 = 2.
    // 1073741865 is 0x40000000 + 41: flipped vertically, tile 41 - 40 = 1 of props. The lamp saves
    // a width of 6 but no height, so its HEIGHT of 20 comes from lamp.png and not from the
    // tileset's 40.
    const struct {
        const char* label;
        // The element as it stands in the object group. What an instance sets wins over its
        // template one attribute at a time, but a shape element replaces the template's shape:
        // zone.tx with a point inside loses its ellipse, and with it the WIDTH and HEIGHT that a
        // point does not carry.
        std::string object;
        // The complete list in its stored order, so a superfluous entry fails as surely as a
        // missing one. An object's own properties come before NAME. X, Y and a rectangle's size
        // are written even when they are 0, while TYPE, ROTATION, VISIBLE, FLIP and ALIGNMENT
        // appear just where there is something to tell.
        MapPropertyList list;
    } cases[] = {
        {"rectangle",
         "<object id=\"4\" name=\"box\" type=\"zone\" x=\"100.5\" y=\"-3.25\" width=\"20\" height=\"1e2\" "
         "rotation=\"45\"><properties><property name=\"a\" value=\"1\"/></properties></object>",
         {{"a", "1"},
          {"NAME", "box"},
          {"TYPE", "zone"},
          {"ID", "4"},
          {"X", "100.5"},
          {"Y", "-3.25"},
          {"SHAPE", "rectangle"},
          {"WIDTH", "20"},
          {"HEIGHT", "100"},
          {"ROTATION", "45"}}},
        {"rectangle without a size or position",
         "<object id=\"5\" name=\"spawn\"/>",
         {{"NAME", "spawn"},
          {"ID", "5"},
          {"X", "0"},
          {"Y", "0"},
          {"SHAPE", "rectangle"},
          {"WIDTH", "0"},
          {"HEIGHT", "0"}}},
        {"ellipse",
         "<object id=\"6\" name=\"e\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"><ellipse/></object>",
         {{"NAME", "e"},
          {"ID", "6"},
          {"X", "1"},
          {"Y", "2"},
          {"SHAPE", "ellipse"},
          {"WIDTH", "3"},
          {"HEIGHT", "4"}}},
        {"point",
         "<object id=\"7\" name=\"p\" x=\"1e-7\" y=\"1e21\"><point/></object>",
         {{"NAME", "p"},
          {"ID", "7"},
          {"X", "0.0000001"},
          {"Y", "1000000000000000000000"},
          {"SHAPE", "point"}}},
        {"polygon",
         "<object id=\"8\" name=\"pg\" x=\"10\" y=\"20\"><polygon points=\"0,0 32.5,0 -1e1,3\"/></object>",
         {{"NAME", "pg"},
          {"ID", "8"},
          {"X", "10"},
          {"Y", "20"},
          {"SHAPE", "polygon"},
          {"POINTS", "0,0 32.5,0 -10,3"}}},
        {"hidden polyline",
         "<object id=\"9\" name=\"path\" x=\"1\" y=\"1\" visible=\"0\"><polyline points=\"0,0 3,4\"/></object>",
         {{"NAME", "path"},
          {"ID", "9"},
          {"X", "1"},
          {"Y", "1"},
          {"SHAPE", "polyline"},
          {"POINTS", "0,0 3,4"},
          {"VISIBLE", "0"}}},
        {"text",
         "<object id=\"10\" name=\"t\" x=\"1\" y=\"2\" width=\"50\" height=\"10\"><text wrap=\"1\">Hello   "
         "world &amp; x</text></object>",
         {{"NAME", "t"},
          {"ID", "10"},
          {"X", "1"},
          {"Y", "2"},
          {"SHAPE", "text"},
          {"WIDTH", "50"},
          {"HEIGHT", "10"},
          {"TEXT", "Hello   world & x"}}},
        // Flipped horizontally and diagonally; the tileset's size and
        // alignment, since the object saves no size.
        {"flipped tile",
         "<object id=\"11\" name=\"rock\" gid=\"2684354563\" x=\"64\" y=\"96\"/>",
         {{"NAME", "rock"},
          {"ID", "11"},
          {"X", "64"},
          {"Y", "96"},
          {"SHAPE", "tile"},
          {"WIDTH", "16"},
          {"HEIGHT", "8"},
          {"TILE", "2"},
          {"TILESET", "terrain"},
          {"FLIP", "hd"},
          {"ALIGNMENT", "bottom"}}},
        {"scaled and rotated tile of a collection",
         "<object id=\"12\" name=\"lamp\" gid=\"1073741865\" x=\"0\" y=\"0\" width=\"6\" rotation=\"-30\"/>",
         {{"NAME", "lamp"},
          {"ID", "12"},
          {"X", "0"},
          {"Y", "0"},
          {"SHAPE", "tile"},
          {"WIDTH", "6"},
          {"HEIGHT", "20"},
          {"ROTATION", "-30"},
          {"TILE", "1"},
          {"TILESET", "props"},
          {"FLIP", "v"}}},
        {"template as it is",
         "<object id=\"13\" template=\"zone.tx\" x=\"5\" y=\"6\"/>",
         {{"NAME", "zone"},
          {"TYPE", "area"},
          {"ID", "13"},
          {"X", "5"},
          {"Y", "6"},
          {"SHAPE", "ellipse"},
          {"WIDTH", "64"},
          {"HEIGHT", "48"},
          {"ROTATION", "90"}}},
        {"template with its size, rotation and shape overridden",
         "<object id=\"14\" template=\"zone.tx\" x=\"5\" y=\"6\" width=\"8\" rotation=\"0\"><point/></object>",
         {{"NAME", "zone"}, {"TYPE", "area"}, {"ID", "14"}, {"X", "5"}, {"Y", "6"}, {"SHAPE", "point"}}},
        // The template's tile is of the template's own tileset, which the
        // map uses under another first id.
        {"template of a tile",
         "<object id=\"15\" template=\"crate.tx\" x=\"7\" y=\"8\"/>",
         {{"NAME", "crate"},
          {"ID", "15"},
          {"X", "7"},
          {"Y", "8"},
          {"SHAPE", "tile"},
          {"WIDTH", "20"},
          {"HEIGHT", "10"},
          {"TILE", "1"},
          {"TILESET", "crates"}}},
        {"template of a tile with the instance's own tile",
         "<object id=\"16\" template=\"crate.tx\" gid=\"1\" x=\"7\" y=\"8\"/>",
         {{"NAME", "crate"},
          {"ID", "16"},
          {"X", "7"},
          {"Y", "8"},
          {"SHAPE", "tile"},
          {"WIDTH", "16"},
          {"HEIGHT", "8"},
          {"TILE", "0"},
          {"TILESET", "terrain"},
          {"ALIGNMENT", "bottom"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The map uses crates.tsx from gid 100 on, while crate.tx numbers it from 1. The
        // template's gid 2 therefore has to be matched by tileset and not by number: read in the
        // map's numbering it would be terrain's tile 1. The instance with its own gid of 1 is the
        // opposite case and does mean terrain's tile 0. Without this tileset the plain crate.tx
        // case would be refused.
        const DecodedMap map = convertDetails(
            dir, mapText(" <tileset firstgid=\"100\" source=\"crates.tsx\"/>\n" + std::string(kGround) +
                         " <objectgroup name=\"things\">" + c.object + "</objectgroup>\n"));
        // After a refusal the map is empty, so this has to stop the test before objects[0] is
        // read.
        ASSERT_EQ(map.objects.size(), 1u);
        EXPECT_EQ(mapPropertyList(map, map.objects[0].propertiesRef), c.list);
    }
}

// With --details a tile object loses nothing, so it warns of nothing, and
// --strict lets it pass.
TEST(MapbakeDetails, TileObjectsNoLongerWarn)
{
    TempDir dir;
    const std::string input = editorFixture("tile-objects.tmx");
    // This runs the program with its options instead of calling the walks, so it also covers how
    // --details and --strict act together on the command line.
    const Converted out = convert(dir, input, {"--details", "--strict"});
    EXPECT_EQ(warningsOf(out.run.err), "");
    // The crate checked below is the second object, so the count is settled before it is indexed.
    ASSERT_EQ(out.map.objects.size(), 3u);
    const MapPropertyList crate = mapPropertyList(out.map, out.map.objects[1].propertiesRef);
    EXPECT_EQ(crate, (MapPropertyList{{"NAME", "crate"},
                                      {"ID", "2"},
                                      {"X", "32"},
                                      {"Y", "48"},
                                      {"SHAPE", "tile"},
                                      {"WIDTH", "16"},
                                      {"HEIGHT", "16"},
                                      {"TILE", "2"},
                                      {"TILESET", "items"},
                                      {"FLIP", "h"}}));
}

// What is not a number, a shape or a text is refused in one line that
// names the map and the object, and nothing is written.
TEST(MapbakeDetails, BrokenObjectsAreRefused)
{
    // The cases differ in what goes wrong: a value that is no number, a shape without points, a
    // broken pair in a point list, text with markup inside, and tiles that cannot be found. A gid
    // of 99 lies beyond terrain's 1 to 16 and props' 40 and 41. A gid of 0 is refused as well and
    // does not turn the object into a rectangle.
    const struct {
        std::string object;
        // What follows the map's path and a colon. The value is quoted as it was saved, so a
        // changed wording or a trimmed value fails the test.
        std::string message;
    } cases[] = {
        {"<object name=\"r\" rotation=\"abc\"/>",
         "object \"r\" has a \"rotation\" of \"abc\", which is not a number"},
        {"<object name=\"w\" width=\"12px\"/>",
         "object \"w\" has a \"width\" of \"12px\", which is not a number"},
        {"<object name=\"x\" x=\"inf\"/>", "object \"x\" has a \"x\" of \"inf\", which is not a number"},
        {"<object name=\"pg\"><polygon/></object>", "object \"pg\" is a polygon with no points"},
        {"<object name=\"pl\"><polyline points=\"  \"/></object>",
         "object \"pl\" is a polyline with no points"},
        {"<object name=\"b\"><polygon points=\"0,0 1;2\"/></object>",
         "object \"b\" has a point list with a broken pair \"1;2\""},
        {"<object name=\"b\"><polygon points=\"0,0 1,x\"/></object>",
         "object \"b\" has a point list with a broken pair \"1,x\""},
        {"<object name=\"t\"><text>a <b>bold</b> word</text></object>",
         "object \"t\" has a text element with markup inside"},
        {"<object name=\"g\" gid=\"99\"/>",
         "object \"g\" shows the tile 99, which no tileset before it holds"},
        {"<object name=\"z\" gid=\"0\"/>", "object \"z\" shows the tile 0, which no tileset before it holds"},
        {"<object name=\"i\" id=\"7a\"/>",
         "object \"i\" has an \"id\" of \"7a\", which is not a whole number"},
        {"<object name=\"g\" gid=\"tile\"/>", "object \"g\" has a \"gid\" of \"tile\", which is not a tile"},
        // The template's tile is of a tileset the map does not use.
        {"<object name=\"c\" template=\"crate.tx\"/>",
         "object \"c\" shows a tile of its template's tileset \"crates.tsx\", which the map does not use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        // Each case gets its own directory, so no file of an earlier case can be mistaken for the
        // result of this one.
        TempDir dir;
        // Just the template is written, not crates.tsx. The last case has to be refused because
        // the map lists no such tileset, and its message says so.
        writeFiles(dir.path, {{"crate.tx", "<?xml version=\"1.0\"?>\n<template>\n <tileset firstgid=\"1\" "
                                           "source=\"crates.tsx\"/>\n <object name=\"crate\" gid=\"2\"/>\n"
                                           "</template>\n"}});
        WalkOutcome out;
        // The decoded map is of no use after a refusal, so it is dropped and the outcome is
        // checked instead.
        convertDetails(dir, mapText(std::string(kGround) + " <objectgroup>" + c.object + "</objectgroup>\n"),
                       &out);
        EXPECT_FALSE(out.ok);
        // The whole error text is compared, line end included, so a second message or a warning
        // beside the refusal fails too.
        EXPECT_EQ(out.err, dir.file("map.tmx") + ": " + c.message + "\n");
        EXPECT_TRUE(out.file.empty());
    }
}

// Layers as the editor draws them: offsets added through nested groups,
// opacities, tints and parallax multiplied, hidden inside a hidden group;
// an image layer between two tile layers and an object group become layers
// of 0 x 0 tiles in their place, the objects after an object group belong
// to it, and a collision layer after them folds into the last tile layer.
TEST(MapbakeDetails, LayerFormsAndTheirLooks)
{
    TempDir dir;
    // For ground the offsets add up to 10 + 1 + 0.25 = 11.25 and -2.5, and the opacities multiply
    // to 0.5 x 0.5 = 0.25. The tint #ff8000 counts as opaque, so times #80ffffff it gives
    // #80ff8000: the layer's alpha with the group's colour. Parallax comes from the inner group
    // alone. The layer top has no visible attribute of its own and is hidden through its group.
    const std::string body =
        " <group name=\"outer\" offsetx=\"10\" offsety=\"-2.5\" opacity=\"0.5\" tintcolor=\"#ff8000\">\n"
        "  <group name=\"inner\" offsetx=\"1\" opacity=\"0.5\" parallaxx=\"0.5\" parallaxy=\"2\">\n"
        "   <layer name=\"ground\" width=\"2\" height=\"1\" offsetx=\"0.25\" tintcolor=\"#80ffffff\">"
        "<data encoding=\"csv\">1,2</data></layer>\n"
        "  </group>\n"
        " </group>\n"
        " <imagelayer name=\"sky\" repeatx=\"1\" offsety=\"4\"><image source=\"art/sky.png\"/>"
        "<properties><property name=\"far\" value=\"yes\"/></properties></imagelayer>\n"
        " <objectgroup name=\"spawns\" draworder=\"index\" visible=\"0\" color=\"#a0a0a4\">"
        "<properties><property name=\"kind\" value=\"enemy\"/></properties>"
        "<object id=\"1\" name=\"a\" x=\"1\" y=\"2\"><point/></object></objectgroup>\n"
        " <layer name=\"collision\" width=\"2\" height=\"1\"><data encoding=\"csv\">0,3</data></layer>\n"
        " <group name=\"hidden\" visible=\"0\">\n"
        "  <layer name=\"top\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,0</data></layer>\n"
        "  <objectgroup name=\"plain\"/>\n"
        " </group>\n";
    const DecodedMap map = convertDetails(dir, mapText(body));
    // The five are ground, sky, spawns, top and plain. Groups pass on their looks without becoming
    // layers themselves, and the collision layer is folded into ground.
    ASSERT_EQ(map.layers.size(), 5u);
    // How terrain is cut, with 64 / 16 = 4 columns. These entries follow the looks in both tile
    // layers, which is why they are appended to each list and not written into it.
    const MapPropertyList terrainCut = {{"TILEWIDTH", "16"}, {"TILEHEIGHT", "8"}, {"COLUMNS", "4"}};
    MapPropertyList ground = {{"NAME", "ground"},    {"TILESET", "terrain"}, {"IMAGE", "terrain.png"},
                              {"OFFSETX", "11.25"},  {"OFFSETY", "-2.5"},    {"OPACITY", "0.25"},
                              {"TINT", "#80ff8000"}, {"PARALLAXX", "0.5"},   {"PARALLAXY", "2"}};
    ground.insert(ground.end(), terrainCut.begin(), terrainCut.end());
    // VISIBLE stands here although the layer itself saves nothing about it. The layer has none of
    // ground's other looks, so anything carried over from the outer group would appear as an extra
    // entry.
    MapPropertyList top = {
        {"NAME", "top"}, {"TILESET", "terrain"}, {"IMAGE", "terrain.png"}, {"VISIBLE", "0"}};
    top.insert(top.end(), terrainCut.begin(), terrainCut.end());
    const struct {
        // A layer's own properties come after the entries the converter adds, as far and kind
        // show, while an object's own come before. The object group's color brings no entry, and
        // DRAWORDER is missing from plain, which saves none.
        MapPropertyList list;
        uint32_t width, height;
        // Tiles are numbered within the tileset, so the gids 1 and 2 become 0 and 1. The collision
        // layer's tile goes into the upper 16 bits: its cells 0 and 3 leave the first cell as it
        // is and add 3 - 1 = 2 to the second, giving 1 | (2 << 16). In top the gid 1 and the empty
        // cell are both stored as 0.
        std::vector<uint32_t> tiles;
    } layers[] = {
        {ground, 2, 1, {0, 1 | (2u << 16)}},
        {{{"NAME", "sky"}, {"IMAGE", "art/sky.png"}, {"OFFSETY", "4"}, {"REPEATX", "1"}, {"far", "yes"}},
         0,
         0,
         {}},
        {{{"NAME", "spawns"}, {"VISIBLE", "0"}, {"DRAWORDER", "index"}, {"kind", "enemy"}}, 0, 0, {}},
        {top, 2, 1, {0, 0}},
        {{{"NAME", "plain"}, {"VISIBLE", "0"}}, 0, 0, {}},
    };
    // The table above is indexed with the map's layer count, which holds because that count was
    // already checked to be the table's length.
    for (size_t i = 0; i < map.layers.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_EQ(mapPropertyList(map, map.layers[i].propertiesRef), layers[i].list);
        EXPECT_EQ(map.layers[i].width, layers[i].width);
        EXPECT_EQ(map.layers[i].height, layers[i].height);
        EXPECT_EQ(map.layers[i].tiles, layers[i].tiles);
    }
    ASSERT_EQ(map.objects.size(), 1u);
    // Layers are counted from 0 with sky and spawns included, so the object's group is layer 2.
    EXPECT_EQ(map.objects[0].layerIndex, 2);
}

// Without --details the same map stores its tile layers only and its
// objects on the last of them, as before.
TEST(MapbakeDetails, WithoutTheOptionImageLayersAndObjectGroupsAreNoLayers)
{
    TempDir dir;
    const std::string text =
        mapText(std::string(kGround) + " <imagelayer name=\"sky\"><image source=\"sky.png\"/></imagelayer>\n"
                                       " <objectgroup name=\"o\"><object name=\"a\"/></objectgroup>\n");
    // Leaving out the options keeps details off, which is the one difference from convertDetails.
    const WalkOutcome out = expectSameConversion(dir, text, dir.file("map.tmx"), "plain");
    ASSERT_TRUE(out.ok) << out.err;
    const DecodedMap map = expectWellFormed(out.file, decodeMapFile);
    ASSERT_EQ(map.layers.size(), 1u);
    ASSERT_EQ(map.objects.size(), 1u);
    // The image layer and the object group take no index, so the object lands on ground, the sole
    // layer.
    EXPECT_EQ(map.objects[0].layerIndex, 0);
    // Geometry belongs to --details as well: without it the object keeps its name and gets no ID,
    // X, Y or SHAPE.
    EXPECT_EQ(mapPropertyList(map, map.objects[0].propertiesRef), (MapPropertyList{{"NAME", "a"}}));
}

// What a renderer needs to cut a layer's tiles: the columns as the editor
// counts them from the image (the saved count is stale), margin, spacing,
// tile offset and transparent colour; a collection's largest image, each
// tile's own image, and animations from the animation element or the
// older properties.
TEST(MapbakeDetails, TilesetsTellHowTheirTilesAreCut)
{
    TempDir dir;
    // The map is written out in full because it needs its own first tileset in place of terrain.
    // The columns come to (64 - 3 + 1) / (30 + 1) = 2: the margin counts once, on the left, and
    // the last tile needs no spacing behind it. Counting the margin on both sides would give 1,
    // and trusting the saved count 77.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"32\" tileheight=\"32\">\n"
        " <tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"30\" tileheight=\"16\" margin=\"3\" spacing=\"1\" "
        "columns=\"77\">\n"
        "  <tileoffset x=\"2\" y=\"-3\"/>\n"
        "  <image source=\"sheet.png\" trans=\"FF00ff\" width=\"64\" height=\"32\"/>\n"
        "  <tile id=\"0\"><animation><frame tileid=\"0\" duration=\"100\"/><frame tileid=\"1\" "
        "duration=\"250\"/></animation></tile>\n"
        "  <tile id=\"1\"><properties><property name=\"animation-frame0\" type=\"int\" value=\"1\"/>"
        "<property name=\"animation-delay0\" type=\"int\" value=\"10\"/>"
        "<property name=\"animation-frame1\" type=\"int\" value=\"0\"/>"
        "<property name=\"animation-delay1\" type=\"int\" value=\"25\"/>"
        "<property name=\"animation-frame3\" type=\"int\" value=\"0\"/></properties></tile>\n"
        " </tileset>\n" +
        std::string(kProps) +
        " <layer name=\"sheet\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data></layer>\n"
        " <layer name=\"props\" width=\"2\" height=\"1\"><data encoding=\"csv\">40,41</data></layer>\n</map>\n";
    const DecodedMap map = convertDetails(dir, text);
    ASSERT_EQ(map.layers.size(), 2u);
    // The transparent colour is saved as FF00ff and comes out in lower case behind a #. Unlike a
    // background colour it gets no alpha.
    EXPECT_EQ(mapPropertyList(map, map.layers[0].propertiesRef),
              (MapPropertyList{{"NAME", "sheet"},
                               {"TILESET", "sheet"},
                               {"IMAGE", "sheet.png"},
                               {"TILEWIDTH", "30"},
                               {"TILEHEIGHT", "16"},
                               {"COLUMNS", "2"},
                               {"SPACING", "1"},
                               {"MARGIN", "3"},
                               {"TILEOFFSETX", "2"},
                               {"TILEOFFSETY", "-3"},
                               {"TRANSPARENTCOLOR", "#ff00ff"}}));
    const MapLayer& sheet = map.layers[0];
    // Tile properties are indexed by the tile's number in its tileset, so the size is checked
    // before tiles 0 and 1 are read.
    ASSERT_EQ(sheet.tileProperties.size(), 4u);
    EXPECT_EQ(mapPropertyList(map, sheet.tileProperties[0]), (MapPropertyList{{"ANIMATION", "0:100 1:250"}}));
    // The older properties give delays in hundredths of a second, so 10 and 25 become 100 and 250
    // milliseconds. animation-frame3 has neither a frame 2 before it nor a delay and adds no
    // frame. The properties the animation was read from are kept behind it.
    EXPECT_EQ(mapPropertyList(map, sheet.tileProperties[1]), (MapPropertyList{{"ANIMATION", "1:100 0:250"},
                                                                              {"animation-frame0", "1"},
                                                                              {"animation-delay0", "10"},
                                                                              {"animation-frame1", "0"},
                                                                              {"animation-delay1", "25"},
                                                                              {"animation-frame3", "0"}}));
    // A collection has no sheet to cut, which shows as COLUMNS 0 and no IMAGE on the layer. Its
    // tile size is the larger image's 24 x 40, and the images are named by the tiles themselves.
    EXPECT_EQ(mapPropertyList(map, map.layers[1].propertiesRef), (MapPropertyList{{"NAME", "props"},
                                                                                  {"TILESET", "props"},
                                                                                  {"TILEWIDTH", "24"},
                                                                                  {"TILEHEIGHT", "40"},
                                                                                  {"COLUMNS", "0"}}));
    const MapLayer& props = map.layers[1];
    ASSERT_EQ(props.tileProperties.size(), 2u);
    EXPECT_EQ(mapPropertyList(map, props.tileProperties[0]), (MapPropertyList{{"IMAGE", "barrel.png"}}));
    EXPECT_EQ(mapPropertyList(map, props.tileProperties[1]), (MapPropertyList{{"IMAGE", "lamp.png"}}));
}

// The map's orientation as the editor names it, with the stagger and side
// length the editor takes where the file saves none, and its background
// colour, after its own properties and before the generator entry.
TEST(MapbakeDetails, MapEntriesNameItsOrientation)
{
    const struct {
        std::string attributes;
        std::string properties;
        // The generator entry comes last and has two names: generator in the case where the map
        // has properties of its own, wmap-generator in those where it has none. A background
        // colour without alpha gets ff in front and is put in lower case, so #3366CC becomes
        // #ff3366cc, while #80102030 keeps its alpha.
        MapPropertyList list;
    } cases[] = {
        {"orientation=\"orthogonal\"",
         "",
         {{"ORIENTATION", "orthogonal"}, {"wmap-generator", "wimbel-mapbake v.0.1b"}}},
        {"orientation=\"isometric\" backgroundcolor=\"#3366CC\"",
         "<properties><property name=\"a\" value=\"1\"/></properties>",
         {{"a", "1"},
          {"ORIENTATION", "isometric"},
          {"BACKGROUNDCOLOR", "#ff3366cc"},
          {"generator", "wimbel-mapbake v.0.1b"}}},
        {"orientation=\"staggered\"",
         "",
         {{"ORIENTATION", "staggered"},
          {"STAGGERAXIS", "y"},
          {"STAGGERINDEX", "odd"},
          {"wmap-generator", "wimbel-mapbake v.0.1b"}}},
        {"orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"even\" backgroundcolor=\"#80102030\"",
         "",
         {{"ORIENTATION", "staggered"},
          {"STAGGERAXIS", "x"},
          {"STAGGERINDEX", "even"},
          {"BACKGROUNDCOLOR", "#80102030"},
          {"wmap-generator", "wimbel-mapbake v.0.1b"}}},
        {"orientation=\"hexagonal\"",
         "",
         {{"ORIENTATION", "hexagonal"},
          {"STAGGERAXIS", "y"},
          {"STAGGERINDEX", "odd"},
          {"HEXSIDELENGTH", "0"},
          {"wmap-generator", "wimbel-mapbake v.0.1b"}}},
        {"orientation=\"hexagonal\" staggeraxis=\"x\" hexsidelength=\"12\"",
         "",
         {{"ORIENTATION", "hexagonal"},
          {"STAGGERAXIS", "x"},
          {"STAGGERINDEX", "odd"},
          {"HEXSIDELENGTH", "12"},
          {"wmap-generator", "wimbel-mapbake v.0.1b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        TempDir dir;
        // The map's properties land behind the tilesets and before the layer, so they have to be
        // found there too and not just as the map's first child.
        const DecodedMap map = convertDetails(dir, mapText(c.properties + kGround, c.attributes));
        // The map's own list is reached through a word of the file's header, not through a layer
        // or object.
        EXPECT_EQ(mapPropertyList(map, map.header[kMapPropertiesRefWord]), c.list);
    }
}

// An infinite map's objects are placed from the stored rectangle's first
// cell, which the map names as ORIGINX and ORIGINY; an object group inside
// a group there is a layer with the group's looks.
TEST(MapbakeDetails, InfiniteMapsNameTheirOrigin)
{
    TempDir dir;
    // The saved width and height of 4 do not describe what is stored: the one chunk does, with its
    // first cell at -16,16 and 16 x 1 cells. The origin is told in tiles, while the object's
    // position is saved in pixels of 32 to the tile.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"32\" tileheight=\"32\" "
        "infinite=\"1\" width=\"4\" height=\"4\">\n" +
        std::string(kTerrain) +
        " <layer name=\"g\" width=\"4\" height=\"4\"><data encoding=\"csv\">"
        "<chunk x=\"-16\" y=\"16\" width=\"16\" height=\"1\">1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0</chunk>"
        "</data></layer>\n"
        " <group name=\"things\" offsetx=\"3\">\n"
        "  <objectgroup name=\"o\"><object id=\"1\" name=\"a\" x=\"-500.5\" y=\"520\"><point/></object>"
        "</objectgroup>\n"
        " </group>\n</map>\n";
    const DecodedMap map = convertDetails(dir, text);
    EXPECT_EQ(mapPropertyList(map, map.header[kMapPropertiesRefWord]),
              (MapPropertyList{{"ORIENTATION", "orthogonal"},
                               {"ORIGINX", "-16"},
                               {"ORIGINY", "16"},
                               {"wmap-generator", "wimbel-mapbake v.0.1b"}}));
    ASSERT_EQ(map.layers.size(), 2u);
    // The width is the chunk's 16 and not the 4 that the map and the layer state.
    EXPECT_EQ(map.layers[0].width, 16u);
    EXPECT_EQ(map.layers[1].width, 0u);
    // The offset of 3 is the enclosing group's. It is told on the layer and not added to the
    // object, whose X below is moved by the origin alone.
    EXPECT_EQ(mapPropertyList(map, map.layers[1].propertiesRef),
              (MapPropertyList{{"NAME", "o"}, {"OFFSETX", "3"}}));
    ASSERT_EQ(map.objects.size(), 1u);
    EXPECT_EQ(map.objects[0].layerIndex, 1);
    // -500.5 + 16 x 32 and 520 - 16 x 32.
    EXPECT_EQ(mapPropertyList(map, map.objects[0].propertiesRef),
              (MapPropertyList{{"NAME", "a"}, {"ID", "1"}, {"X", "11.5"}, {"Y", "8"}, {"SHAPE", "point"}}));
}

// Looks that are no number or colour are refused in one line naming the
// layer or group.
TEST(MapbakeDetails, BrokenLooksAreRefused)
{
    // The refusal does not depend on the element having content: the image layer has no image and
    // the object group no objects, and their looks are still checked. The tileset is called 3
    // because mapText puts terrain and props before it, and it starts at gid 90 to stay clear of
    // theirs.
    const struct {
        std::string body;
        std::string message;
    } cases[] = {
        {"<layer name=\"g\" width=\"2\" height=\"1\" opacity=\"half\"><data encoding=\"csv\">1,2</data></layer>",
         "layer \"g\" has a \"opacity\" of \"half\", which is not a number"},
        {"<group name=\"grp\" offsetx=\"1e\"><layer name=\"g\" width=\"1\" height=\"1\"><data "
         "encoding=\"csv\">1</data></layer></group>",
         "group \"grp\" has a \"offsetx\" of \"1e\", which is not a number"},
        {"<imagelayer name=\"sky\" tintcolor=\"#12345\"/>",
         "image layer \"sky\" has a \"tintcolor\" of \"#12345\", which is not a colour"},
        {"<objectgroup name=\"o\" parallaxx=\"x\"/>",
         "object group \"o\" has a \"parallaxx\" of \"x\", which is not a number"},
        {"<tileset firstgid=\"90\" name=\"cut\" tilewidth=\"8\" tileheight=\"8\" margin=\"-1\"><image "
         "source=\"c.png\" width=\"8\" height=\"8\"/></tileset>",
         "tileset 3 has a negative margin or spacing"},
        {"<tileset firstgid=\"90\" name=\"cut\" tilewidth=\"8\" tileheight=\"8\"><image source=\"c.png\" "
         "trans=\"pink\" width=\"8\" height=\"8\"/></tileset>",
         "tileset 3 has a transparent colour of \"pink\", which is not a colour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        TempDir dir;
        WalkOutcome out;
        convertDetails(dir, mapText(c.body + "\n"), &out);
        // The same three checks as for broken objects: refused, one exact line of error text, and
        // no bytes of output.
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.err, dir.file("map.tmx") + ": " + c.message + "\n");
        EXPECT_TRUE(out.file.empty());
    }
}

// Every fixture and example converts with --details exactly when it
// converts without, and its file is well formed.
TEST(MapbakeDetails, EveryFixtureAndExampleConvertsWithDetails)
{
    std::vector<std::string> maps;
    // Each call adds to the same list, so fixtures and examples are checked by one loop.
    collectFiles(sourcePath("tests/mapbake/fixtures"), ".tmx", maps);
    collectFiles(sourcePath("examples"), ".tmx", maps);
    // A wrong path or an empty folder would leave the loop below with little or nothing to do and
    // the test would pass unnoticed. The least number expected rules that out.
    ASSERT_GE(maps.size(), 5u);
    for (const std::string& path : maps) {
        SCOPED_TRACE(path);
        TempDir dir;
        // Both runs share these options, so --details and the name of the output are the only
        // differences between them.
        RunOptions options;
        options.environment = {xmlLeakSuppression()};
        // The plain run sets the standard. A fixture that is meant to be refused has to be refused
        // with the same status by both runs, so no list of good and bad maps is needed here.
        const RunResult plain = mapbake({path, dir.file("plain.wmap")}, options);
        const RunResult details = mapbake({"--details", path, dir.file("details.wmap")}, options);
        EXPECT_EQ(details.status, plain.status) << details.err;
        // Only a successful run has a file to decode. A refused map is fully checked by the
        // comparison of the two statuses.
        if (details.status == 0)
            expectWellFormed(readBytes(dir.file("details.wmap")), decodeMapFile);
    }
}
