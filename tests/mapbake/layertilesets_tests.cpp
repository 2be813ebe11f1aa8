// Which tileset a layer is drawn with: --tileset-names, which names each
// layer's tileset and image in its list, --split-mixed-layers, which stores a
// layer of several tilesets as one layer per tileset, and collections of
// images, whose layers carry their tiles' properties. The maps are the
// editor's own; every converted file is decoded with the map reader.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "dirlist.h"
#include "mapbakerun.h"
#include "tmxdocument.h"

namespace {

// The warnings of a run, each without the "<input>: warning: " before it.
std::vector<std::string> warningsOf(const RunResult& r, const std::string& input)
{
    std::vector<std::string> warnings;
    std::istringstream lines(r.err);
    const std::string prefix = input + ": warning: ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0)
            warnings.push_back(line.substr(prefix.size()));
    }
    return warnings;
}

// What one layer of a map file should hold: its list, its tiles, and its
// tile property table (its size, and the lists of the tiles that have
// properties; every other tile's list is empty).
struct ExpectedLayer {
    MapPropertyList list;
    std::vector<uint32_t> tiles;
    uint32_t tileCount;
    std::map<uint32_t, MapPropertyList> tileLists;
};

void expectLayers(const DecodedMap& map, const std::vector<ExpectedLayer>& layers)
{
    ASSERT_EQ(map.layers.size(), layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        const MapLayer& layer = map.layers[i];
        EXPECT_EQ(mapPropertyList(map, layer.propertiesRef), layers[i].list);
        EXPECT_EQ(layer.tiles, layers[i].tiles);
        ASSERT_EQ(layer.tileCount, layers[i].tileCount);
        ASSERT_EQ(layer.tileProperties.size(), layers[i].tileCount);
        for (uint32_t id = 0; id < layer.tileCount; ++id) {
            const auto found = layers[i].tileLists.find(id);
            EXPECT_EQ(mapPropertyList(map, layer.tileProperties[id]),
                      found == layers[i].tileLists.end() ? MapPropertyList() : found->second)
                << "tile " << id;
        }
    }
}

// The image of each tileset as the editor's JSON export names it, from the
// .images file beside the map (see make_fixtures.sh).
std::map<std::string, std::string> editorImages(const std::string& map)
{
    std::map<std::string, std::string> images;
    std::istringstream lines(readText(map.substr(0, map.size() - 4) + ".images"));
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            images[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return images;
}

const MapPropertyList kWater = {{"water", "true"}};
const MapPropertyList kLoot = {{"loot", "gold"}};
const MapPropertyList kBarrel = {{"kind", "barrel"}};

const char kMixedWarning[] =
    "layer \"ground\" mixes tiles of tileset \"terrain\", tileset \"items\" and tileset \"props\"; a "
    "map file binds a layer to one tileset, so it is stored without one and its tiles lose their "
    "properties; in the editor, give each tileset's tiles a layer of their own (or convert with "
    "--split-mixed-layers)";
const char kSplitWarning[] = "layer \"ground\" uses 3 tilesets; stored as 3 layers, one per tileset";
const char kPropsLoss[] = "layer \"ground\" uses tileset \"props\", a collection of images with a tile "
                          "count of 3; the properties of 1 tile with a higher id are not carried (the "
                          "first is tile 4)";

}  // namespace

// One editor map under every combination of the two options: a layer
// "ground" of three tilesets (one inline, one in a tileset file in a
// folder, one a collection of images whose tile 4 lies beyond its count),
// a collision layer and an object after it, then a layer "top" of one
// tileset and an object after that. Without --split-mixed-layers the mixed
// layer is kept whole, bound to no tileset; with it the layer becomes one
// layer per tileset in map order, each local to its tileset with that
// tileset's tile properties, the collision folded into all three and the
// object on the last.
TEST(MapbakeTilesetOptions, MixedEditorMapUnderEveryOptionCombination)
{
    const std::string input = editorFixture("mixed-tilesets.tmx");
    TempDir dir;
    // Image paths are relative to the output's folder.
    const std::string terrainImage = imageSeenFrom(dir.path, editorFixture("terrain.png"));
    const std::string itemsImage = imageSeenFrom(dir.path, editorFixture("tilesets/items.png"));
    const std::vector<uint32_t> ground = {0, 0x10003, 8, 9, 16, 0, 17, 0x20014, 1, 0, 0x10000, 2};
    const std::vector<uint32_t> top = {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0};
    const MapPropertyList topNamed = {{"NAME", "top"}, {"TILESET", "items"}, {"IMAGE", itemsImage}};
    const std::vector<ExpectedLayer> split = {
        {{{"NAME", "ground"}, {"TILESET", "terrain"}, {"IMAGE", terrainImage}, {"depth", "0"}},
         {0, 0x10003, 0, 0, 0, 0, 0, 0x20000, 1, 0, 0x10000, 2},
         8,
         {{3, kWater}}},
        {{{"NAME", "ground"}, {"TILESET", "items"}, {"IMAGE", itemsImage}, {"depth", "0"}},
         {0, 0x10000, 0, 1, 0, 0, 0, 0x20000, 0, 0, 0x10000, 0},
         8,
         {{1, kLoot}}},
        // The collection has no image of its own, and tile 4's properties
        // have no place in its table of 3 tiles.
        {{{"NAME", "ground"}, {"TILESET", "props"}, {"depth", "0"}},
         {0, 0x10000, 0, 0, 0, 0, 1, 0x20004, 0, 0, 0x10000, 0},
         3,
         {{0, kBarrel}}},
        {topNamed, top, 8, {{1, kLoot}}},
    };
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> warnings;
        std::vector<ExpectedLayer> layers;
        int32_t chestLayer, bellLayer;
    } cases[] = {
        {{},
         {kMixedWarning},
         {{{{"NAME", "ground"}, {"depth", "0"}}, ground, 0, {}}, {{{"NAME", "top"}}, top, 8, {{1, kLoot}}}},
         0,
         1},
        // A layer bound to no tileset gets no names.
        {{"--tileset-names"},
         {kMixedWarning},
         {{{{"NAME", "ground"}, {"depth", "0"}}, ground, 0, {}}, {topNamed, top, 8, {{1, kLoot}}}},
         0,
         1},
        {{"--split-mixed-layers"}, {kSplitWarning, kPropsLoss}, split, 2, 3},
        {{"--tileset-names", "--split-mixed-layers"}, {kSplitWarning, kPropsLoss}, split, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--depfile", dir.file("out.d")});
        const Converted out = convert(dir, input, options);
        EXPECT_EQ(warningsOf(out.run, input), c.warnings);
        expectLayers(out.map, c.layers);
        ASSERT_EQ(out.map.objects.size(), 2u);
        EXPECT_EQ(mapPropertyList(out.map, out.map.objects[0].propertiesRef),
                  (MapPropertyList{{"NAME", "chest"}, {"TYPE", "loot"}}));
        EXPECT_EQ(out.map.objects[0].layerIndex, c.chestLayer);
        EXPECT_EQ(out.map.objects[1].layerIndex, c.bellLayer);
        EXPECT_EQ(out.map.objects[1].x, 3);
        EXPECT_EQ(out.map.objects[1].y, 2);
        EXPECT_NE(readText(dir.file("out.d")).find("tilesets/items.tsx"), std::string::npos);
    }
}

// A layer bound to no tileset gets no names, so a map whose only layer is
// empty gives the same bytes with the option as without; a tileset without
// a name is named by the empty text.
TEST(MapbakeTilesetOptions, LayersWithoutATilesetGetNoNames)
{
    TempDir dir;
    writeText(
        dir.file("map.tmx"),
        "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">\n"
        " <tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\"><image width=\"16\" height=\"16\"/>"
        "</tileset>\n"
        " <layer name=\"empty\" width=\"2\" height=\"1\"><data encoding=\"csv\">0,0</data></layer>\n"
        " <objectgroup><object name=\"o\"/></objectgroup>\n</map>\n");
    const Converted plain = convert(dir, dir.file("map.tmx"));
    TempDir other;
    const Converted named = convert(other, dir.file("map.tmx"), {"--tileset-names"});
    EXPECT_EQ(named.file, plain.file);

    // A tileset without a name is named by the empty text.
    writeText(
        dir.file("map.tmx"),
        "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">\n"
        " <tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\"><image width=\"16\" height=\"16\"/>"
        "</tileset>\n"
        " <layer name=\"one\" width=\"1\" height=\"1\"><data encoding=\"csv\">1</data></layer>\n</map>\n");
    const Converted unnamed = convert(dir, dir.file("map.tmx"), {"--tileset-names"});
    ASSERT_EQ(unnamed.map.layers.size(), 1u);
    EXPECT_EQ(mapPropertyList(unnamed.map, unnamed.map.layers[0].propertiesRef),
              (MapPropertyList{{"NAME", "one"}, {"TILESET", ""}}));
}

// IMAGE is the path the editor's JSON export with embedded tilesets writes
// for the tileset's image beside the map, taken from the output's folder:
// for a tileset inline in the map and one in a tileset file in a folder,
// beside the map (mixed-tilesets.tmx) and in its parent folder ("../",
// levels/parent-image.tmx). Every layer of a tileset
// with an image names it, also the layers a split layer becomes (the split
// implies the names).
TEST(MapbakeTilesetOptions, ImagePathsAreThoseOfTheEditorsExport)
{
    for (const char* name : {"mixed-tilesets.tmx", "levels/parent-image.tmx"}) {
        SCOPED_TRACE(name);
        const std::string input = editorFixture(name);
        std::map<std::string, std::string> images = editorImages(input);
        ASSERT_GE(images.size(), 2u);
        TempDir dir;
        const Converted out = convert(dir, input, {"--split-mixed-layers"});
        for (auto& [tileset, image] : images)
            image = imageSeenFrom(dir.path, directoryOf(input) + image);
        std::map<std::string, std::string> named;
        for (const MapLayer& layer : out.map.layers) {
            std::string tileset;
            for (const auto& [key, value] : mapPropertyList(out.map, layer.propertiesRef)) {
                if (key == "TILESET")
                    tileset = value;
                else if (key == "IMAGE")
                    named[tileset] = value;
            }
        }
        EXPECT_EQ(named, images);
    }
}

// The same map written into different folders names its image from each,
// so the file finds it from where it lies; an absolute image path stays as
// written wherever the output goes.
TEST(MapbakeTilesetOptions, ImagePathsAreRelativeToTheOutputsFolder)
{
    TempDir dir;
    const std::string tileset = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\">"
                                "<image source=\"%s\" width=\"16\" height=\"16\"/></tileset>";
    const auto mapWith = [&tileset](const std::string& image) {
        std::string element = tileset;
        element.replace(element.find("%s"), 2, image);
        return "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"16\" "
               "tileheight=\"16\">\n " +
               element +
               "\n <layer name=\"g\" width=\"1\" height=\"1\"><data encoding=\"csv\">1</data>"
               "</layer>\n</map>\n";
    };
    writeFiles(dir.path, {{"maps/relative.tmx", mapWith("../img/t.png")},
                          {"maps/absolute.tmx", mapWith("/srv/art/t.png")}});
    const struct {
        const char* map;
        const char* output;
        const char* image;
    } cases[] = {
        {"maps/relative.tmx", "maps/out.wmap", "../img/t.png"},
        {"maps/relative.tmx", "out.wmap", "img/t.png"},
        {"maps/relative.tmx", "img/out.wmap", "t.png"},
        {"maps/relative.tmx", "deep/er/out.wmap", "../../img/t.png"},
        {"maps/absolute.tmx", "maps/out.wmap", "/srv/art/t.png"},
        {"maps/absolute.tmx", "deep/er/out.wmap", "/srv/art/t.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " -> " + c.output);
        std::filesystem::create_directories(std::filesystem::path(dir.file(c.output)).parent_path());
        const RunResult r = mapbake({"--tileset-names", dir.file(c.map), dir.file(c.output)});
        ASSERT_EQ(r.status, 0) << r.err;
        const DecodedMap map = expectWellFormed(readBytes(dir.file(c.output)), decodeMapFile);
        ASSERT_EQ(map.layers.size(), 1u);
        EXPECT_EQ(mapPropertyList(map, map.layers[0].propertiesRef),
                  (MapPropertyList{{"NAME", "g"}, {"TILESET", "t"}, {"IMAGE", c.image}}));
    }
}

// The path from the map's folder to an image, taken as the editor takes it:
// made absolute from the working folder, "." and ".." by their spelling
// (not by following links), then ".." for each folder left to climb. The
// expected paths are those the editor's JSON export wrote for each case.
TEST(MapbakeTilesetOptions, RelativePathsAreTakenByTheirSpelling)
{
    const struct {
        const char* directory;
        const char* path;
        const char* relative;
    } cases[] = {
        {"", "terrain.png", "terrain.png"},
        {"maps/", "maps/terrain.png", "terrain.png"},
        {"maps/", "maps/ts/terrain.png", "ts/terrain.png"},
        {"maps/", "maps/ts/../../img/terrain.png", "../img/terrain.png"},
        {"maps/", "maps/../img/terrain.png", "../img/terrain.png"},
        {"maps/", "maps/./ts/../terrain.png", "terrain.png"},
        // A path that leaves the folder and comes back into it.
        {"maps/", "maps/../maps/terrain.png", "terrain.png"},
        {"maps/", "/work/img/terrain.png", "../../img/terrain.png"},
        {"maps/", "/elsewhere/terrain.png", "../../../elsewhere/terrain.png"},
        {"/work/a/b/link/", "/work/a/img/terrain.png", "../../img/terrain.png"},
        {"maps//deep/", "maps/deep//t.png", "t.png"},
        // ".." above the root stays at the root.
        {"/", "/../../t.png", "t.png"},
        {"../up/", "../up/t.png", "t.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " " + c.path);
        EXPECT_EQ(relativePath("/work/here", c.directory, c.path), c.relative);
    }
}

// A collection of images used by a layer gives the layer a tile property
// table of its "tilecount" with its tiles' properties. Only a tile that
// lies beyond the count and has properties is lost, said once by the first
// layer that uses its collection; a collection no layer uses warns of
// nothing.
TEST(MapbakeCollections, EditorCollectionsCarryTheirTileProperties)
{
    const std::string input = editorFixture("collection.tmx");
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named);
        TempDir dir;
        const Converted out = convert(
            dir, input, named ? std::vector<std::string>{"--tileset-names"} : std::vector<std::string>{});
        EXPECT_EQ(warningsOf(out.run, input),
                  (std::vector<std::string>{"layer \"lights\" uses tileset \"lamps\", a collection of images "
                                            "with a tile count of 2; the properties of 1 tile with a higher "
                                            "id are not carried (the first is tile 2)"}));
        MapPropertyList things = {{"NAME", "things"}};
        MapPropertyList lights = {{"NAME", "lights"}};
        if (named) {
            things.push_back({"TILESET", "props"});
            lights.push_back({"TILESET", "lamps"});
        }
        expectLayers(out.map, {
                                  {things, {0, 2, 1}, 3, {{0, kBarrel}, {2, {{"kind", "crate"}}}}},
                                  {lights, {0, 2, 0}, 2, {}},
                              });
    }
}

// The tile count of a collection: its "tilecount", or without one its
// highest tile id + 1; tiles beyond it lose their properties with one
// warning however many layers use the collection, tiles without
// properties lose nothing, and a count beyond a tileset's limit is refused.
TEST(MapbakeCollections, TileCountAndWhatIsLost)
{
    const std::string tile0 = "<tile id=\"0\"><properties><property name=\"a\" value=\"0\"/></properties>"
                              "<image source=\"a.png\"/></tile>";
    const std::string tile5 = "<tile id=\"5\"><properties><property name=\"b\" value=\"5\"/></properties>"
                              "<image source=\"b.png\"/></tile>";
    const std::string bare5 = "<tile id=\"5\"><image source=\"b.png\"/></tile>";
    const std::string layers =
        "<layer name=\"x\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,6</data></layer>"
        "<layer name=\"y\" width=\"2\" height=\"1\"><data encoding=\"csv\">6,1</data></layer>";
    const std::string lost5 = "layer \"x\" uses tileset \"c\", a collection of images with a tile count of "
                              "2; the properties of 1 tile with a higher id are not carried (the first is "
                              "tile 5)";
    const struct {
        std::string attributes, tiles;
        int status;
        uint32_t tileCount;
        std::vector<std::string> warnings;
    } cases[] = {
        {"tilecount=\"2\"", tile0 + tile5, 0, 2, {lost5}},
        {"tilecount=\"2\"", tile0 + bare5, 0, 2, {}},
        {"", tile5 + tile0, 0, 6, {}},
        {"tilecount=\"-3\"", tile0 + tile5, 0, 6, {}},
        {"tilecount=\"7\"", tile0 + tile5, 0, 7, {}},
        {"tilecount=\"16777217\"", tile0, 255, 0, {}},
        {"", "<tile id=\"2147483647\"/>", 255, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes + c.tiles);
        TempDir dir;
        writeText(
            dir.file("map.tmx"),
            "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">\n"
            "<tileset firstgid=\"1\" name=\"c\" tilewidth=\"16\" tileheight=\"16\" " +
                c.attributes + ">" + c.tiles + "</tileset>" + layers + "</map>\n");
        if (c.status != 0) {
            expectRefused(dir.file("map.tmx"), dir.file("out.wmap"),
                          std::string("tileset 1 has ") + (c.attributes.empty() ? "2147483647" : "16777217") +
                              " tiles, more than the 16777216 a tileset may have");
            continue;
        }
        const Converted out = convert(dir, dir.file("map.tmx"));
        EXPECT_EQ(warningsOf(out.run, dir.file("map.tmx")), c.warnings);
        ASSERT_EQ(out.map.layers.size(), 2u);
        for (const MapLayer& layer : out.map.layers) {
            ASSERT_EQ(layer.tileCount, c.tileCount);
            EXPECT_EQ(mapPropertyList(out.map, layer.tileProperties[0]), (MapPropertyList{{"a", "0"}}));
            if (c.tileCount > 5) {
                EXPECT_EQ(mapPropertyList(out.map, layer.tileProperties[5]), (MapPropertyList{{"b", "5"}}));
            }
        }
    }
}

// A tileset of the early editor, with no tile size and each tile with its
// own image, reads as a collection of images: its layers are bound to it
// with its tile properties and take the map's tile height. A tileset with
// an image of its own still needs its tile size, which divides the image.
TEST(MapbakeCollections, EarlyTilesetsWithoutATileSize)
{
    const std::string early = "<tileset firstgid=\"1\" name=\"old\">"
                              "<tile id=\"0\"><image width=\"16\" height=\"24\" source=\"a.png\"/></tile>"
                              "<tile id=\"3\"><properties><property name=\"k\" value=\"v\"/></properties>"
                              "<image width=\"32\" height=\"8\" source=\"b.png\"/></tile></tileset>";
    const std::string layer =
        "<layer name=\"l\" width=\"2\" height=\"1\"><data encoding=\"csv\">4,1</data></layer>";
    for (const char* orientation : {"orthogonal", "isometric"}) {
        SCOPED_TRACE(orientation);
        TempDir dir;
        writeText(dir.file("map.tmx"), std::string("<?xml version=\"1.0\"?>\n<map orientation=\"") +
                                           orientation + "\" tilewidth=\"32\" tileheight=\"12\">\n" + early +
                                           layer + "</map>\n");
        const Converted out = convert(dir, dir.file("map.tmx"), {"--tileset-names"});
        EXPECT_EQ(warningsOf(out.run, dir.file("map.tmx")), std::vector<std::string>());
        expectLayers(out.map, {{{{"NAME", "l"}, {"TILESET", "old"}}, {3, 0}, 4, {{3, {{"k", "v"}}}}}});
        EXPECT_EQ(out.map.layers[0].tilesetTileHeight, std::string(orientation) == "isometric" ? 12u : 0u);
    }

    TempDir dir;
    writeText(dir.file("map.tmx"),
              "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"32\" "
              "tileheight=\"12\">\n<tileset firstgid=\"1\" tileheight=\"8\"><image "
              "width=\"16\" height=\"16\"/></tileset>" +
                  layer + "</map>\n");
    expectRefused(dir.file("map.tmx"), dir.file("out.wmap"), "tileset 1 has no \"tilewidth\" attribute");
}
