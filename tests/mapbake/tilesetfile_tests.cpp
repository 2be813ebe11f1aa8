// Maps as the editor saves them: tilesets kept in their own files, images
// without a size, collections of images, and the map file they give.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formatcheck.h"
#include "mapfilereader.h"
#include "testsupport.h"

namespace {

RunResult mapbake(const std::vector<std::string>& args, const RunOptions& options = RunOptions())
{
    return runProgram(programPath("mapbake"), args, options);
}

std::string fixture(const std::string& name)
{
    return sourcePath("tests/mapbake/fixtures/external/" + name);
}

// Converts input to output and returns the file, failing the test on error.
Bytes convertFile(const std::string& input, const std::string& output,
                  const RunOptions& options = RunOptions())
{
    const RunResult r = mapbake({input, output}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    return readBytes(options.workingDirectory.empty() || output[0] == '/'
                         ? output
                         : options.workingDirectory + "/" + output);
}

DecodedMap decode(const Bytes& file)
{
    return expectWellFormed(file, decodeMapFile);
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string mapWith(const std::string& tileset)
{
    return std::string(kDeclaration) +
           "<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">\n" + tileset +
           "\n <layer name=\"g\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data></layer>\n"
           "</map>\n";
}

}  // namespace

// The same map with its tilesets in files (one in a sibling folder, one
// beside it whose image has no size) and embedded gives the same bytes,
// wherever the converter is started from.
TEST(MapbakeExternalTilesets, ConvertExactlyAsTheSameTilesetsInline)
{
    TempDir dir;
    const Bytes inline_ = convertFile(fixture("maps/level-inline.tmx"), dir.file("inline.wmap"));
    ASSERT_FALSE(inline_.empty());

    // An absolute source path stands as it is.
    const std::string absolute = dir.file("absolute.tmx");
    std::string text = readText(fixture("maps/level.tmx"));
    const std::string relative = "\"../tilesets/terrain.tsx\"";
    text.replace(text.find(relative), relative.size(), "\"" + fixture("tilesets/terrain.tsx") + "\"");
    const std::string beside = "\"props.tsx\"";
    text.replace(text.find(beside), beside.size(), "\"" + fixture("maps/props.tsx") + "\"");
    writeText(absolute, text);

    RunOptions inFixtures;
    inFixtures.workingDirectory = fixture("");
    RunOptions inMaps;
    inMaps.workingDirectory = fixture("maps");
    const struct {
        const char* name;
        std::string input;
        RunOptions options;
    } cases[] = {
        {"absolute map path", fixture("maps/level.tmx"), RunOptions()},
        {"map path relative to the working directory", "maps/level.tmx", inFixtures},
        {"map in the working directory", "level.tmx", inMaps},
        {"absolute tileset paths", absolute, RunOptions()},
    };
    for (const auto& c : cases) {
        const Bytes file = convertFile(c.input, dir.file("out.wmap"), c.options);
        EXPECT_EQ(file, inline_) << c.name;
    }

    // What the tileset files hold reaches the map file: their tile
    // properties (a multi-line one among them) and the tile count of the
    // image whose size came from the PNG file.
    const DecodedMap map = decode(inline_);
    ASSERT_EQ(map.layers.size(), 2u);
    const MapLayer& ground = map.layers[0];
    ASSERT_EQ(ground.tileCount, 8u);
    EXPECT_EQ(mapPropertyList(map, ground.tileProperties[3]),
              (MapPropertyList{{"water", "true"}, {"note", "shallow\nwater"}}));
    const MapLayer& props = map.layers[1];
    ASSERT_EQ(props.tileCount, 2u);  // 32 x 16 pixels of 16 x 16 tiles
    EXPECT_EQ(mapPropertyList(map, props.tileProperties[1]), (MapPropertyList{{"solid", "yes"}}));
    EXPECT_EQ(props.tiles, (std::vector<uint32_t>{0, 0, 0, 1, 0, 0, 1, 0}));
}

// The other things the editor writes: a multi-line map property between two
// others, an object without a name.
TEST(MapbakeExternalTilesets, EditorMapPropertiesAndObjects)
{
    TempDir dir;
    const DecodedMap map = decode(convertFile(fixture("maps/level.tmx"), dir.file("out.wmap")));
    EXPECT_EQ(mapPropertyList(map, map.header[11]),
              (MapPropertyList{{"title", "Level"},
                               {"intro", "Welcome, traveller.\n  Mind the water."},
                               {"music", "level.ogg"},
                               {"generator", "wimbel-mapbake v.0.1b"}}));
    ASSERT_EQ(map.objects.size(), 2u);
    EXPECT_EQ(mapPropertyList(map, map.objects[0].propertiesRef),
              (MapPropertyList{{"NAME", ""}, {"TYPE", "spawn"}}));
    EXPECT_EQ(mapPropertyList(map, map.objects[1].propertiesRef),
              (MapPropertyList{{"NAME", "chest"}, {"TYPE", "loot"}}));
}

// Every tileset file that cannot be used ends the run with one line that
// names the map, the path as written and the reason, and leaves no output.
TEST(MapbakeExternalTilesets, UnusableTilesetFilesAreRefused)
{
    TempDir dir;
    mkdir(dir.file("folder.tsx").c_str(), 0755);
    ASSERT_EQ(mkfifo(dir.file("fifo.tsx").c_str(), 0644), 0);
    writeText(dir.file("empty.tsx"), "");
    writeText(dir.file("broken.tsx"), "<tileset tilewidth=\"16\" tileheight=\"16\"><image></tileset>");
    writeText(dir.file("other.tsx"), std::string(kDeclaration) + "<template/>\n");
    writeText(dir.file("nosize.tsx"),
              "<tileset tilewidth=\"16\" tileheight=\"16\"><image source=\"gone.png\"/></tileset>");
    writeText(dir.file("notpng.tsx"),
              "<tileset tilewidth=\"16\" tileheight=\"16\"><image source=\"fake.png\"/></tileset>");
    writeText(dir.file("fake.png"), "GIF89a, not a PNG image at all");
    writeText(dir.file("dirimage.tsx"),
              "<tileset tilewidth=\"16\" tileheight=\"16\"><image source=\"folder.tsx\"/></tileset>");
    writeText(dir.file("hugepng.tsx"),
              "<tileset tilewidth=\"16\" tileheight=\"16\"><image source=\"huge.png\"/></tileset>");
    writeText(dir.file("shortpng.tsx"),
              "<tileset tilewidth=\"16\" tileheight=\"16\"><image source=\"short.png\"/></tileset>");
    Bytes huge = readBytes(fixture("maps/props.png"));
    for (size_t i = 16; i < 24; ++i)
        huge[i] = 0xFF;  // 4294967295 x 4294967295 pixels
    writeBytes(dir.file("huge.png"), huge);
    const Bytes png = readBytes(fixture("maps/props.png"));
    writeBytes(dir.file("short.png"), Bytes(png.begin(), png.begin() + 20));
    // Mini-XML quotes a comment with a line break in its diagnostic.
    writeText(dir.file("comment.tsx"),
              "<!-- licence\n  CC0 -->\n<tileset tilewidth=\"16\" tileheight=\"16\"/>\n<x/>");
    writeText(dir.file("notile.tsx"),
              "<tileset tileheight=\"16\"><image width=\"16\" height=\"16\"/></tileset>");
    const struct {
        const char* source;
        std::string message;
    } cases[] = {
        {"missing.tsx", "tileset \"missing.tsx\" cannot be opened: No such file or directory"},
        {"folder.tsx", "tileset \"folder.tsx\" is not a regular file"},
        {"fifo.tsx", "tileset \"fifo.tsx\" is not a regular file"},
        {"empty.tsx", "tileset \"empty.tsx\" is not XML: the file is empty"},
        {"broken.tsx", "tileset \"broken.tsx\" is not XML: Mismatched close tag"},
        {"other.tsx", "tileset \"other.tsx\" has no tileset element"},
        {"nosize.tsx", "tileset \"nosize.tsx\" has an image whose \"width\" or \"height\" is missing, "
                       "and its file \"gone.png\" cannot be opened: No such file or directory"},
        {"notpng.tsx", "tileset \"notpng.tsx\" has an image whose \"width\" or \"height\" is missing, "
                       "and its file \"fake.png\" is not a PNG image"},
        {"hugepng.tsx", "tileset \"hugepng.tsx\" has an image whose \"width\" or \"height\" is missing, "
                        "and its file \"huge.png\" is not a PNG image"},
        {"shortpng.tsx", "tileset \"shortpng.tsx\" has an image whose \"width\" or \"height\" is missing, "
                         "and its file \"short.png\" is not a PNG image"},
        {"comment.tsx", "tileset \"comment.tsx\" is not XML: "},
        {"new&#10;line.tsx", "tileset \"new\\nline.tsx\" cannot be opened: No such file or directory"},
        {"dirimage.tsx", "tileset \"dirimage.tsx\" has an image whose \"width\" or \"height\" is "
                         "missing, and its file \"folder.tsx\" is not a regular file"},
        {"notile.tsx", "tileset \"notile.tsx\" has no \"tilewidth\" attribute"},
    };
    for (const auto& c : cases) {
        writeText(dir.file("map.tmx"),
                  mapWith(std::string("<tileset firstgid=\"1\" source=\"") + c.source + "\"/>"));
        RunOptions options;
        options.timeoutSeconds = 10;
        const RunResult r = mapbake({dir.file("map.tmx"), dir.file("out.wmap")}, options);
        EXPECT_EQ(r.status, 255) << c.source;
        const std::string prefix = dir.file("map.tmx") + ": " + c.message;
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << c.source << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.source << ": " << r.err;
        EXPECT_FALSE(pathExists(dir.file("out.wmap"))) << c.source;
    }
}

// An inline tileset whose image has no size takes it from the image file,
// relative to the map.
TEST(MapbakeExternalTilesets, InlineImageWithoutSizeReadsThePngHeader)
{
    TempDir dir;
    mkdir(dir.file("art").c_str(), 0755);
    writeBytes(dir.file("art/props.png"), readBytes(fixture("maps/props.png")));
    writeText(dir.file("map.tmx"), mapWith("<tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\">"
                                           "<image source=\"art/props.png\" height=\"32\"/></tileset>"));
    const DecodedMap map = decode(convertFile(dir.file("map.tmx"), dir.file("out.wmap")));
    ASSERT_EQ(map.layers.size(), 1u);
    EXPECT_EQ(map.layers[0].tileCount, 4u);  // width 32 from the file, height 32 as written
}

TEST(MapbakeExternalTilesets, BundledExampleKeepsItsTilesetInAFile)
{
    TempDir dir;
    const DecodedMap map =
        decode(convertFile(sourcePath("examples/mapbake/harbor.tmx"), dir.file("harbor.wmap")));
    ASSERT_EQ(map.layers.size(), 1u);
    ASSERT_EQ(map.layers[0].tileCount, 8u);
    EXPECT_EQ(mapPropertyList(map, map.layers[0].tileProperties[6]),
              (MapPropertyList{{"loot", "gold"}, {"amount", "50"}}));
    EXPECT_EQ(
        mapPropertyList(map, map.header[11]).at(1),
        (std::pair<std::string, std::string>{"sign", "Harbor of the west.\nNo swimming past the pier."}));
    ASSERT_EQ(map.objects.size(), 2u);
    EXPECT_EQ(mapPropertyList(map, map.objects[0].propertiesRef),
              (MapPropertyList{{"NAME", ""}, {"TYPE", "spawn"}}));
}
