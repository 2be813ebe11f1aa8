// mapbake on what the editor saves beyond plain layers and objects: flipped
// and rotated tiles, group layers, object templates, the Tiled 1.9 "class",
// positions written with an exponent, tile objects, layers that mix
// tilesets and class properties. Every converted file is decoded with the map reader and checked
// field by field.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mapbakerun.h"
#include "mapmodel.h"
#include "tmxdocument.h"
#include "tmxelement.h"

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

const char kTilesets[] = " <tileset firstgid=\"1\" name=\"terrain\" tilewidth=\"16\" tileheight=\"16\">"
                         "<image source=\"terrain.png\" width=\"64\" height=\"32\"/></tileset>\n"
                         " <tileset firstgid=\"9\" name=\"items\" tilewidth=\"16\" tileheight=\"16\">"
                         "<image source=\"terrain.png\" width=\"64\" height=\"32\"/></tileset>\n";

std::string mapWith(const std::string& body)
{
    return std::string(kDeclaration) +
           "<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">\n" + kTilesets + body +
           "</map>\n";
}

}  // namespace

// Flip and rotation flags are cleared before the layer is bound to a
// tileset, before ids are made local and before a collision layer is
// folded; one warning per layer says how many there were and where the
// first one stands.
TEST(MapbakeFlippedTiles, AreStoredUnflippedWithTheirTileset)
{
    const struct {
        const char* fixture;
        uint32_t orientation;
        uint32_t tilesetTileHeight;
        std::vector<uint32_t> tiles;
        uint32_t tileCount;
        std::string warning;
    } cases[] = {
        {"flipped-first.tmx",
         0x55555555,
         0,
         {0, 1, 0, 0, 0, 3, 3, 0, 2, 2, 2, 2},
         8,
         "warning: layer \"ground\": 1 tile is flipped or rotated; a map file cannot hold that, "
         "so it is stored unflipped (at column 1, row 0)\n"},
        // All of the second tileset: bound to it, with its tile properties.
        {"flipped-later.tmx",
         0x55555555,
         0,
         {0, 1, 0, 0, 0, 1, 2, 4, 0, 1, 0, 0},
         8,
         "warning: layer \"items\": 4 tiles are flipped or rotated; a map file cannot hold that, "
         "so they are stored unflipped (the first at column 1, row 1)\n"},
        // The collision values land in the upper 16 bits without a flag.
        {"flipped-collision.tmx",
         0x55555555,
         0,
         {0, 0x10000, 0, 0, 0, 3, 0x20003, 0, 0, 0, 0, 0x10000},
         8,
         "warning: layer \"collision\": 2 tiles are flipped or rotated; a map file cannot hold "
         "that, so they are stored unflipped (the first at column 1, row 0)\n"},
        // The 120-degree rotation bit of hexagonal maps, alone and with others.
        {"hexagonal-rotated.tmx",
         0x55555566,
         16,
         {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 3},
         8,
         "warning: layer \"ground\": 3 tiles are flipped or rotated; a map file cannot hold that, "
         "so they are stored unflipped (the first at column 0, row 0)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        const std::string input = editorFixture(c.fixture);
        const Converted out = convert(dir, input);
        EXPECT_EQ(warningsOf(out.run.err), input + ": " + c.warning);
        EXPECT_EQ(out.map.header[1], c.orientation);
        ASSERT_EQ(out.map.layers.size(), 1u);
        const MapLayer& layer = out.map.layers[0];
        EXPECT_EQ(layer.tiles, c.tiles);
        EXPECT_EQ(layer.tilesetTileHeight, c.tilesetTileHeight);
        ASSERT_EQ(layer.tileCount, c.tileCount);
    }

    // The layer of flipped-later.tmx carries the second tileset's tile
    // properties, as a layer bound to it does.
    TempDir dir;
    const Converted later = convert(dir, editorFixture("flipped-later.tmx"));
    ASSERT_EQ(later.map.layers.size(), 1u);
    ASSERT_EQ(later.map.layers[0].tileProperties.size(), 8u);
    EXPECT_EQ(mapPropertyList(later.map, later.map.layers[0].tileProperties[1]),
              (MapPropertyList{{"loot", "gold"}}));
}

// A layer that really mixes tilesets is stored without one, and its warning
// names the tilesets found and says how to fix the map.
TEST(MapbakeMixedTilesets, WarningNamesTheTilesetsAndTheFix)
{
    const struct {
        const char* data;
        std::string found;
    } cases[] = {
        {"1,9,2,0", "tileset \"terrain\" and tileset \"items\""},
        {"9,1,0,0", "tileset \"items\" and tileset \"terrain\""},
        // A flag does not make a tile of another tileset.
        {"1,2147483650,2,3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        TempDir dir;
        writeText(dir.file("map.tmx"),
                  mapWith(std::string(" <layer name=\"both\" width=\"4\" height=\"1\"><data "
                                      "encoding=\"csv\">") +
                          c.data + "</data></layer>\n"));
        const Converted out = convert(dir, dir.file("map.tmx"));
        ASSERT_EQ(out.map.layers.size(), 1u);
        if (c.found.empty()) {
            EXPECT_EQ(out.map.layers[0].tileCount, 8u);
            continue;
        }
        EXPECT_EQ(warningsOf(out.run.err),
                  dir.file("map.tmx") + ": warning: layer \"both\" mixes tiles of " + c.found +
                      "; a map file binds a layer to one tileset, so it is stored without one and "
                      "its tiles lose their properties; in the editor, give each tileset's tiles a "
                      "layer of their own (or convert with --split-mixed-layers)\n");
        EXPECT_EQ(out.map.layers[0].tileCount, 0u);
    }

    // An unnamed tileset is named by its place among the map's tilesets.
    TempDir dir;
    writeText(
        dir.file("map.tmx"),
        std::string(kDeclaration) +
            "<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">\n"
            " <tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\"><image width=\"32\" height=\"16\"/></tileset>\n"
            " <tileset firstgid=\"3\" name=\"x&quot;y\" tilewidth=\"16\" tileheight=\"16\"><image width=\"32\" height=\"16\"/></tileset>\n"
            " <layer name=\"l\" width=\"2\" height=\"1\"><data encoding=\"csv\">3,1</data></layer>\n"
            "</map>\n");
    const Converted out = convert(dir, dir.file("map.tmx"));
    EXPECT_NE(warningsOf(out.run.err).find("mixes tiles of tileset \"x\\\"y\" and tileset 1;"),
              std::string::npos)
        << out.run.err;
}

// The children of groups, nested ones included, are read in document order
// as if they stood at the top level: layer order, the objects' layer index
// and collision folding work as without groups. Image layers are passed
// over; a group's own properties get one warning.
TEST(MapbakeGroups, ChildrenAreReadInDocumentOrder)
{
    TempDir dir;
    const std::string input = editorFixture("groups.tmx");
    const Converted out = convert(dir, input);
    EXPECT_EQ(warningsOf(out.run.err),
              input + ": warning: group \"town\" has 1 property, which a map file cannot carry "
                      "since it has no groups; in the editor, set the group's properties on its "
                      "layers instead\n");
    const DecodedMap& map = out.map;
    const std::vector<std::string> names = {"ground", "houses", "roofs", "top"};
    ASSERT_EQ(map.layers.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(mapPropertyList(map, map.layers[i].propertiesRef), (MapPropertyList{{"NAME", names[i]}}));
        EXPECT_EQ(map.layers[i].tileCount, 8u) << names[i];
    }
    EXPECT_EQ(map.layers[1].tiles, (std::vector<uint32_t>{0, 4, 4, 0, 0, 5, 5, 0, 0, 0, 0, 0}));
    // The collision layer inside the nested group folds into "roofs".
    EXPECT_EQ(map.layers[2].tiles,
              (std::vector<uint32_t>{0, 0x10006, 0x10006, 0, 0, 0x10000, 0x10000, 0, 0, 0, 0, 0}));
    EXPECT_EQ(map.layers[3].tiles, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 7}));

    const struct {
        int32_t x, y, layerIndex;
        MapPropertyList list;
    } objects[] = {
        {1, 2, 1, {{"leads", "inside"}, {"NAME", "front door"}, {"TYPE", "door"}}},
        {3, 1, 2, {{"NAME", "guard"}, {"TYPE", "npc"}}},
        {0, 0, 3, {{"NAME", "bell"}, {"TYPE", "sound"}}},
    };
    ASSERT_EQ(map.objects.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.objects[i].x, objects[i].x);
        EXPECT_EQ(map.objects[i].y, objects[i].y);
        EXPECT_EQ(map.objects[i].layerIndex, objects[i].layerIndex);
        EXPECT_EQ(mapPropertyList(map, map.objects[i].propertiesRef), objects[i].list);
    }
    EXPECT_EQ(mapPropertyList(map, map.header[11]),
              (MapPropertyList{{"wmap-generator", "wimbel-mapbake v.0.1b"}}));
}

// A group holds layers exactly as the top level does: the same map without
// its groups gives the same bytes, however deep the groups are nested and
// wherever they are empty.
TEST(MapbakeGroups, GroupsChangeNoBytes)
{
    const std::string layers =
        " <layer name=\"a\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data></layer>\n"
        " <objectgroup><object name=\"o\" x=\"16\" y=\"0\"/></objectgroup>\n"
        " <layer name=\"collision\" width=\"2\" height=\"1\"><data encoding=\"csv\">0,3</data></layer>\n"
        " <layer name=\"b\" width=\"2\" height=\"1\"><data encoding=\"csv\">9,10</data></layer>\n";
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "<group name=\"g\">";
    deep += layers;
    for (int i = 0; i < 200; ++i)
        deep += "</group>";
    const std::string grouped[] = {
        "<group>" + layers + "</group>\n",
        "<group></group><group><group>" + layers.substr(0, layers.find(" <layer name=\"b\"")) +
            "</group></group>" + layers.substr(layers.find(" <layer name=\"b\"")) + "<group/>\n",
        deep + "\n",
    };
    TempDir dir;
    writeText(dir.file("flat.tmx"), mapWith(layers));
    const Converted flat = convert(dir, dir.file("flat.tmx"));
    ASSERT_EQ(flat.map.layers.size(), 2u);
    for (const std::string& body : grouped) {
        TempDir other;
        writeText(other.file("map.tmx"), mapWith(body));
        const Converted out = convert(other, other.file("map.tmx"));
        EXPECT_EQ(out.file, flat.file) << body.substr(0, 80);
        EXPECT_EQ(warningsOf(out.run.err), "");
    }
}

// A template instance converts exactly as the object the editor's "Detach
// Template" makes of it: the template's name, type and properties, each
// replaced where the instance sets its own, the instance's other properties
// after them. The templates stand beside the map and in another folder.
TEST(MapbakeTemplates, InstancesConvertAsTheirDetachedObjects)
{
    TempDir dir;
    const Converted instances = convert(dir, editorFixture("templates.tmx"));
    TempDir other;
    const Converted detached = convert(other, editorFixture("templates-detached.tmx"));
    EXPECT_EQ(instances.file, detached.file);
    EXPECT_EQ(warningsOf(instances.run.err), "");

    const DecodedMap& map = instances.map;
    const std::vector<ExpectedObject> objects = {
        {2,
         3,
         {{"gold", "99"},
          {"locked", "true"},
          {"note", "from the template"},
          {"trap", "spikes"},
          {"NAME", "chest"},
          {"TYPE", "loot"}}},
        {1,
         1,
         {{"gold", "10"},
          {"locked", "true"},
          {"note", "from the template"},
          {"NAME", "chest"},
          {"TYPE", "loot"}}},
        {3,
         0,
         {{"gold", "10"},
          {"locked", "true"},
          {"note", "from the template"},
          {"NAME", "mimic"},
          {"TYPE", "monster"}}},
        {0, 2, {{"text", "Welcome"}, {"writer", "the mayor"}, {"NAME", "sign"}, {"TYPE", "info"}}},
    };
    expectObjects(map, objects);
    for (const MapObject& object : map.objects)
        EXPECT_EQ(object.layerIndex, 0);
}

// The template's properties keep their order with the instance's values in
// place, a multi-line value stays whole, the instance's own attributes win
// (its "class" too), and an absolute template path stands as written.
TEST(MapbakeTemplates, InstanceOverlaysItsTemplate)
{
    TempDir dir;
    mkdir(dir.file("maps").c_str(), 0755);
    mkdir(dir.file("shared").c_str(), 0755);
    writeText(dir.file("shared/door.tx"),
              std::string(kDeclaration) +
                  "<template>\n <object name=\"door\" type=\"exit\" x=\"160\" y=\"32\" gid=\"3\">\n"
                  "  <properties>\n   <property name=\"b\" value=\"tb\"/>\n"
                  "   <property name=\"a\">line one\n  line two</property>\n"
                  "   <property name=\"c\" value=\"tc\"/>\n  </properties>\n </object>\n</template>\n");
    const std::string absolute = dir.file("shared/door.tx");
    writeText(
        dir.file("maps/map.tmx"),
        mapWith(
            " <layer name=\"g\" width=\"1\" height=\"1\"><data encoding=\"csv\">1</data></layer>\n"
            " <objectgroup>\n"
            "  <object template=\"../shared/door.tx\"/>\n"
            "  <object template=\"" +
            absolute +
            "\" class=\"gate\" x=\"48\">\n"
            "   <properties><property name=\"z\" value=\"iz\"/><property name=\"c\" value=\"ic\"/>"
            "<property name=\"b\" value=\"ib\"/></properties>\n  </object>\n"
            "  <object template=\"../shared/door.tx\" name=\"\" type=\"t\" class=\"ignored\" y=\"1.6e2\"/>\n"
            " </objectgroup>\n"));
    const Converted out = convert(dir, dir.file("maps/map.tmx"));
    // The template's gid makes every instance a tile object.
    EXPECT_NE(warningsOf(out.run.err).find("warning: 3 objects are tile objects"), std::string::npos)
        << out.run.err;
    const DecodedMap& map = out.map;
    const std::vector<ExpectedObject> objects = {
        {10,
         2,
         {{"b", "tb"}, {"a", "line one\n  line two"}, {"c", "tc"}, {"NAME", "door"}, {"TYPE", "exit"}}},
        {3,
         2,
         {{"b", "ib"},
          {"a", "line one\n  line two"},
          {"c", "ic"},
          {"z", "iz"},
          {"NAME", "door"},
          {"TYPE", "gate"}}},
        {10, 10, {{"b", "tb"}, {"a", "line one\n  line two"}, {"c", "tc"}, {"NAME", ""}, {"TYPE", "t"}}},
    };
    expectObjects(map, objects);
}

// A template that cannot be used ends the run with one line in the form of
// the tileset file messages, and no output file.
TEST(MapbakeTemplates, UnusableTemplatesAreRefused)
{
    TempDir dir;
    mkdir(dir.file("folder.tx").c_str(), 0755);
    writeText(dir.file("empty.tx"), "");
    writeText(dir.file("broken.tx"), "<template><object></template>");
    writeText(dir.file("tileset.tx"), std::string(kDeclaration) + "<tileset/>\n");
    writeText(dir.file("hollow.tx"),
              std::string(kDeclaration) + "<template>\n <tileset firstgid=\"1\"/>\n</template>\n");
    const struct {
        const char* attribute;
        std::string message;
    } cases[] = {
        {"template=\"missing.tx\"", "template \"missing.tx\" cannot be opened: No such file or directory"},
        {"template=\"folder.tx\"", "template \"folder.tx\" is not a regular file"},
        {"template=\"empty.tx\"", "template \"empty.tx\" is not XML: the file is empty"},
        {"template=\"broken.tx\"", "template \"broken.tx\" is not XML: Mismatched close tag"},
        {"template=\"tileset.tx\"", "template \"tileset.tx\" has no template element with an object "
                                    "element inside"},
        {"template=\"hollow.tx\"", "template \"hollow.tx\" has no template element with an object "
                                   "element inside"},
        {"name=\"box\" template=\"\"", "object \"box\" has an empty \"template\" attribute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        writeText(dir.file("map.tmx"),
                  mapWith(std::string(" <objectgroup><object x=\"0\" y=\"0\"/><object ") + c.attribute +
                          "/></objectgroup>\n"));
        const RunResult r = mapbake({dir.file("map.tmx"), dir.file("out.wmap")});
        EXPECT_EQ(r.status, 255);
        const std::string prefix = dir.file("map.tmx") + ": " + c.message;
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(pathExists(dir.file("out.wmap")));
    }
}

// Tiled 1.9 wrote an object's type as "class"; "type" wins where both stand.
TEST(MapbakeObjects, ClassStandsForType)
{
    TempDir dir;
    const Converted out = convert(dir, editorFixture("class.tmx"));
    const DecodedMap& map = out.map;
    ASSERT_EQ(map.objects.size(), 3u);
    EXPECT_EQ(mapPropertyList(map, map.objects[0].propertiesRef),
              (MapPropertyList{{"NAME", "door"}, {"TYPE", "exit"}}));
    EXPECT_EQ(mapPropertyList(map, map.objects[1].propertiesRef),
              (MapPropertyList{{"radius", "3"}, {"NAME", "lamp"}, {"TYPE", "light"}}));
    EXPECT_EQ(mapPropertyList(map, map.objects[2].propertiesRef), (MapPropertyList{{"NAME", "spot"}}));

    writeText(dir.file("both.tmx"),
              mapWith(" <objectgroup><object name=\"n\" type=\"t\" class=\"c\"/></objectgroup>\n"));
    const Converted both = convert(dir, dir.file("both.tmx"));
    ASSERT_EQ(both.map.objects.size(), 1u);
    EXPECT_EQ(mapPropertyList(both.map, both.map.objects[0].propertiesRef),
              (MapPropertyList{{"NAME", "n"}, {"TYPE", "t"}}));
}

// Far positions, which the editor writes with an exponent, reach the map
// file in whole tiles.
TEST(MapbakeObjects, PositionsWithAnExponent)
{
    TempDir dir;
    const Converted out = convert(dir, editorFixture("positions.tmx"));
    const std::pair<int32_t, int32_t> expected[] = {
        {62500, 125000}, {77160, 478395}, {-156250, -1000000}, {62499, 0}};
    ASSERT_EQ(out.map.objects.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out.map.objects[i].x, expected[i].first) << i;
        EXPECT_EQ(out.map.objects[i].y, expected[i].second) << i;
    }
}

// Every plain form reads as it always did (as whole numbers read); the
// decimal forms with a fraction and an exponent read in full, truncated
// toward zero and held at the 32-bit limits.
TEST(MapbakeObjects, PositionAttributeReadsDecimalNumbers)
{
    const char* const plain[] = {
        "32",  "12.7",        "-0.5",         "32px",       " 7",          "+5",    "-40", "0x10",
        "inf", "nan",         "-inf",         "",           "-",           ".",     "1e",  "1e+",
        "3E-", "99999999999", "-99999999999", "2147483647", "-2147483648", "00012", "\t8"};
    for (const char* text : plain) {
        const DocumentHandle tree(loadDocumentString((std::string("<object x=\"") + text + "\"/>").c_str()));
        ASSERT_TRUE(tree) << text;
        int32_t number = 0;
        int32_t position = 0;
        ASSERT_TRUE(numberAttribute(tree.get(), "x", number));
        ASSERT_TRUE(positionAttribute(tree.get(), "x", position));
        EXPECT_EQ(position, number) << text;
    }
    const std::pair<const char*, int32_t> decimal[] = {
        {"1.23457e+06", 1234570},
        {"1e+06", 1000000},
        {"-1.6e+07", -16000000},
        {"2.5E3", 2500},
        {"12.e1", 120},
        {"-.5e3", -500},
        {"1.9999e0", 1},
        {"-1.9999e0", -1},
        {"5e-1", 0},
        {"123.456e1", 1234},
        {"1e10", INT32_MAX},
        {"-1e10", INT32_MIN},
        {"1e999999999999", INT32_MAX},
        {"0e999999999", 0},
        {"7e-999999999999", 0},
        {"4.5e+2px", 450},
        {".e5", 0},
    };
    for (const auto& [text, value] : decimal) {
        const DocumentHandle tree(loadDocumentString((std::string("<object x=\"") + text + "\"/>").c_str()));
        int32_t position = 0;
        ASSERT_TRUE(positionAttribute(tree.get(), "x", position));
        EXPECT_EQ(position, value) << text;
    }
}

// An object that shows a tile keeps its position, name, type and
// properties; one warning per map says the tiles are not carried.
TEST(MapbakeObjects, TileObjectsKeepEverythingButTheirTile)
{
    TempDir dir;
    const std::string input = editorFixture("tile-objects.tmx");
    const Converted out = convert(dir, input);
    EXPECT_EQ(warningsOf(out.run.err),
              input + ": warning: 2 objects are tile objects (the first is object \"barrel\"); a "
                      "map file has no place for an object's tile, so only their position, name, "
                      "type and properties are stored; in the editor, put the tiles on a tile "
                      "layer\n");
    const DecodedMap& map = out.map;
    const std::vector<ExpectedObject> objects = {
        {1, 2, {{"full", "true"}, {"NAME", "barrel"}, {"TYPE", "prop"}}},
        {2, 3, {{"NAME", "crate"}}},
        {3, 1, {{"NAME", "spot"}, {"TYPE", "marker"}}},
    };
    expectObjects(map, objects);

    writeText(dir.file("one.tmx"), mapWith(" <objectgroup><object gid=\"1\"/></objectgroup>\n"));
    const Converted one = convert(dir, dir.file("one.tmx"));
    EXPECT_EQ(warningsOf(one.run.err), dir.file("one.tmx") +
                                           ": warning: 1 object is a tile object (object \"\"); a map file "
                                           "has no place for an object's tile, so only its position, name, "
                                           "type and properties are stored; in the editor, put the tile on "
                                           "a tile layer\n");
}

// A class property keeps its empty entry and is followed by one entry per
// member, keys joined by ".", nested classes likewise, members in document
// order: on the map, a layer, a tile and an object alike. A template
// instance's class overrides the template's member by member.
TEST(MapbakeClassProperties, MembersFollowTheirClass)
{
    TempDir dir;
    const Converted out = convert(dir, editorFixture("class-properties.tmx"));
    EXPECT_EQ(warningsOf(out.run.err), "");
    const DecodedMap& map = out.map;
    EXPECT_EQ(mapPropertyList(map, map.header[11]),
              (MapPropertyList{{"Tree", ""},
                               {"Tree.height", "7"},
                               {"Tree.leaves", ""},
                               {"Tree.leaves.dense", "true"},
                               {"Tree.variant", "Large"},
                               {"title", "orchard"},
                               {"generator", "wimbel-mapbake v.0.1b"}}));
    ASSERT_EQ(map.layers.size(), 1u);
    const MapLayer& layer = map.layers[0];
    EXPECT_EQ(
        mapPropertyList(map, layer.propertiesRef),
        (MapPropertyList{{"NAME", "ground"}, {"border", ""}, {"border.color", "#ff102030"}, {"empty", ""}}));
    ASSERT_EQ(layer.tileProperties.size(), 8u);
    EXPECT_EQ(mapPropertyList(map, layer.tileProperties[2]),
              (MapPropertyList{{"grows", ""}, {"grows.variant", "Small"}}));
    EXPECT_EQ(mapPropertyList(map, layer.tileProperties[1]), MapPropertyList{});

    const MapPropertyList wholeTemplate = {{"Tree", ""},
                                           {"Tree.height", "5"},
                                           {"Tree.leaves", ""},
                                           {"Tree.leaves.color", "#ff20a020"},
                                           {"Tree.leaves.dense", "true"},
                                           {"Tree.variant", "Large"},
                                           {"age", "40"},
                                           {"NAME", "oak"},
                                           {"TYPE", "plant"}};
    const std::vector<ExpectedObject> objects = {
        {1,
         1,
         {{"a", "first"},
          {"tree", ""},
          {"tree.height", "2"},
          {"tree.leaves", ""},
          {"tree.leaves.color", "#ffff0000"},
          {"z", "last"},
          {"NAME", "box"},
          {"TYPE", "Chest"}}},
        // The instance sets the height and the density of the leaves: the
        // template's other members stay, nested ones too.
        {2,
         0,
         {{"Tree", ""},
          {"Tree.height", "9"},
          {"Tree.leaves", ""},
          {"Tree.leaves.color", "#ff20a020"},
          {"Tree.leaves.dense", "false"},
          {"Tree.variant", "Large"},
          {"age", "40"},
          {"NAME", "oak"},
          {"TYPE", "plant"}}},
        {3, 1, wholeTemplate},
        // A plain value in place of the template's class replaces it whole.
        {0, 2, {{"Tree", "felled"}, {"age", "40"}, {"NAME", "oak"}, {"TYPE", "plant"}}},
    };
    expectObjects(map, objects);
}

// Members an instance adds to its template's class follow that class's
// members; a class without a name stores its members as a property without
// a name, a terminator pair; nested "properties" of a property that is no
// class are not members; classes nest up to a limit and are refused beyond
// it in one line, with no output.
TEST(MapbakeClassProperties, OverlaysNamelessClassesAndDepth)
{
    TempDir dir;
    writeText(dir.file("box.tx"),
              std::string(kDeclaration) +
                  "<template><object name=\"box\"><properties>"
                  "<property name=\"c\" type=\"class\"><properties>"
                  "<property name=\"inner\" type=\"class\"><properties><property name=\"x\" value=\"tx\"/>"
                  "</properties></property><property name=\"y\" value=\"ty\"/>"
                  "</properties></property></properties></object></template>\n");
    const struct {
        const char* name;
        std::string properties;
        MapPropertyList list;
    } cases[] = {
        {"added members",
         "<property name=\"c\" type=\"class\"><properties><property name=\"new\" value=\"n\"/>"
         "<property name=\"inner\" type=\"class\"><properties><property name=\"w\" value=\"iw\"/>"
         "<property name=\"x\" value=\"ix\"/></properties></property></properties></property>",
         {{"c", ""},
          {"c.inner", ""},
          {"c.inner.x", "ix"},
          {"c.inner.w", "iw"},
          {"c.y", "ty"},
          {"c.new", "n"},
          {"NAME", "box"}}},
        {"a nameless class",
         "<property type=\"class\"><properties><property name=\"m\" value=\"1\"/></properties></property>",
         {{"c", ""}, {"c.inner", ""}, {"c.inner.x", "tx"}, {"c.y", "ty"}}},
        {"nested properties of no class",
         "<property name=\"p\" value=\"v\"><properties><property name=\"m\" value=\"1\"/></properties>"
         "</property>",
         {{"c", ""}, {"c.inner", ""}, {"c.inner.x", "tx"}, {"c.y", "ty"}, {"p", "v"}, {"NAME", "box"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(dir.file("map.tmx"), mapWith(" <objectgroup><object template=\"box.tx\"><properties>" +
                                               c.properties + "</properties></object></objectgroup>\n"));
        const Converted out = convert(dir, dir.file("map.tmx"));
        ASSERT_EQ(out.map.objects.size(), 1u);
        EXPECT_EQ(mapPropertyList(out.map, out.map.objects[0].propertiesRef), c.list);
    }

    // kMaxClassDepth classes one inside another are stored; one more is
    // refused, on the map, a layer, a tile and an object alike.
    const auto nested = [](int classes) {
        std::string text;
        for (int i = 0; i < classes; ++i)
            text += i == 0 ? "<property name=\"top\" type=\"class\"><properties>"
                           : "<property name=\"n\" type=\"class\"><properties>";
        text += "<property name=\"leaf\" value=\"1\"/>";
        for (int i = 0; i < classes; ++i)
            text += "</properties></property>";
        return "<properties>" + text + "</properties>";
    };
    writeText(dir.file("deep.tmx"), mapWith(nested(kMaxClassDepth)));
    const Converted deep = convert(dir, dir.file("deep.tmx"));
    const MapPropertyList mapList = mapPropertyList(deep.map, deep.map.header[11]);
    ASSERT_EQ(mapList.size(), size_t{kMaxClassDepth} + 2);
    std::string key = "top";
    for (int i = 1; i < kMaxClassDepth; ++i)
        key += ".n";
    EXPECT_EQ(mapList[size_t{kMaxClassDepth} - 1], (std::pair<std::string, std::string>{key, ""}));
    EXPECT_EQ(mapList[size_t{kMaxClassDepth}], (std::pair<std::string, std::string>{key + ".leaf", "1"}));

    const std::string tooDeep = nested(kMaxClassDepth + 1);
    const std::string places[] = {
        tooDeep,
        " <layer name=\"g\" width=\"1\" height=\"1\">" + tooDeep +
            "<data encoding=\"csv\">1</data></layer>\n",
        " <tileset firstgid=\"17\" tilewidth=\"16\" tileheight=\"16\"><image width=\"16\" height=\"16\"/>"
        "<tile id=\"0\">" +
            tooDeep + "</tile></tileset>\n",
        " <objectgroup><object>" + tooDeep + "</object></objectgroup>\n",
    };
    for (const std::string& place : places) {
        SCOPED_TRACE(place.substr(0, 40));
        writeText(dir.file("deeper.tmx"), mapWith(place));
        expectRefused(dir.file("deeper.tmx"), dir.file("deeper.wmap"),
                      "property \"top\" holds classes nested more than 64 deep");
    }
}
