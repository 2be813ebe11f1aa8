// wimbel-inspect --render as a user runs it: the picture written as a PNG
// marked as the inspector's own, the writers' safety rules, refusals that
// leave nothing behind, and the sprite sheet view.
#include <gtest/gtest.h>

#include <cstring>

#include "mapmaker.h"
#include "pngfixture.h"
#include "spriteformat.h"
#include "testsupport.h"

namespace {

// A 2 x 2 sheet of 4 x 4 cells, each of one opaque colour.
Bytes sheetPng()
{
    RawPng raw;
    raw.width = 8;
    raw.height = 8;
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t* c = colours[y / 4 * 2 + x / 4];
            raw.samples.insert(raw.samples.end(), {c[0], c[1], c[2], 255});
        }
    }
    return buildPng(raw);
}

// A map of 2 x 1 cells of 4 x 4 pixels showing sheet cells 1 and 3, the
// second with collision value 2.
Bytes smallMap()
{
    MadeMap map;
    map.tileWidth = map.tileHeight = 4;
    map.entries = {{"ORIENTATION", "orthogonal"}};
    MadeLayer layer;
    layer.width = 2;
    layer.height = 1;
    layer.tiles = {1, 3 | 2u << 16};
    layer.entries = {{"NAME", "ground"}, {"TILESET", "sheet"}, {"IMAGE", "sheet.png"},
                     {"TILEWIDTH", "4"}, {"TILEHEIGHT", "4"},  {"COLUMNS", "2"}};
    layer.tileLists.assign(4, Entries());
    map.layers.push_back(layer);
    return makeMapFile(map);
}

RunResult inspect(const TempDir& dir, const std::vector<std::string>& args)
{
    RunOptions options;
    options.workingDirectory = dir.path;
    return runProgram(programPath("wimbel-inspect"), args, options);
}

void prepare(const TempDir& dir)
{
    writeBytes(dir.file("sheet.png"), sheetPng());
    writeBytes(dir.file("map.wmap"), smallMap());
}

UnpackedPng unpacked(const std::string& path)
{
    UnpackedPng png;
    std::string why;
    EXPECT_TRUE(unpackRgbaPng(readBytes(path), png, why)) << why;
    return png;
}

}  // namespace

TEST(InspectRender, WritesTheMapAsAPngMarkedAsItsOwn)
{
    TempDir dir;
    prepare(dir);
    const RunResult first = inspect(dir, {"--render", "out.png", "--scale", "3", "map.wmap"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, "");
    const UnpackedPng png = unpacked(dir.file("out.png"));
    EXPECT_EQ(png.width, 24u);
    EXPECT_EQ(png.height, 12u);
    EXPECT_EQ(png.texts.at("Software"), "wimbel-inspect");
    const auto at = [&](uint32_t x, uint32_t y) {
        return Bytes(&png.pixels[(y * 24 + x) * 4], &png.pixels[(y * 24 + x) * 4 + 4]);
    };
    EXPECT_EQ(at(0, 0), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(at(11, 11), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(at(12, 0), (Bytes{255, 255, 0, 255}));

    // Its own picture is replaced, here with the collision legend.
    const RunResult again = inspect(dir, {"--render", "out.png", "--collision", "map.wmap"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(unpacked(dir.file("out.png")).width, 8u);
    EXPECT_EQ(again.out.substr(0, 13), "collision 2: ");
    EXPECT_NE(again.out.find(", 1 cells\n"), std::string::npos);
    EXPECT_TRUE(temporaryFilesOf(dir.file("out.png")).empty());
}

// The writers' rules: another program's file and the inputs are left alone,
// a refused run writes nothing, and a bad command line is the usage line.
TEST(InspectRender, RefusalsLeaveEveryFileAsItWas)
{
    TempDir dir;
    prepare(dir);
    writeText(dir.file("notes.png"), "mine\n");
    RawPng foreign;
    foreign.width = foreign.height = 1;
    foreign.samples = {1, 2, 3, 4};
    foreign.texts = {{"Software", "mapbake"}};
    writeBytes(dir.file("foreign.png"), buildPng(foreign));
    MadeMap plain;
    plain.layers.resize(1);
    plain.layers[0].width = plain.layers[0].height = 1;
    plain.layers[0].tiles = {1};
    writeBytes(dir.file("plain.wmap"), makeMapFile(plain));
    Bytes damaged = smallMap();
    damaged.resize(damaged.size() - 3);
    writeBytes(dir.file("damaged.wmap"), damaged);
    const std::string usage = "Usage: " + programPath("wimbel-inspect") + " [--json] FILE... | " +
                              programPath("wimbel-inspect") + " --extract DIR ARCHIVE | " +
                              programPath("wimbel-inspect") + " --render OUT.png FILE [SHEET]\n";
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string err;  // its start
    } cases[] = {
        {"a file of the user's",
         {"--render", "notes.png", "map.wmap"},
         "notes.png exists and is not an image wimbel-inspect wrote; it is left alone (remove it first if it is yours)\n"},
        {"another program's image",
         {"--render", "foreign.png", "map.wmap"},
         "foreign.png exists and is not an image wimbel-inspect wrote; it is left alone (remove it first if it is yours)\n"},
        {"the tileset image",
         {"--render", "sheet.png", "map.wmap"},
         "Output sheet.png is the input sheet.png\n"},
        {"a map without the drawing entries",
         {"--render", "out.png", "plain.wmap"},
         "plain.wmap names no tileset images; convert it with mapbake --details\n"},
        {"a damaged map", {"--render", "out.png", "damaged.wmap"}, "damaged.wmap: offset "},
        {"a missing file",
         {"--render", "out.png", "gone.wmap"},
         "gone.wmap: cannot open: No such file or directory\n"},
        {"not a map",
         {"--render", "out.png", "notes.png"},
         "notes.png: neither a map file nor a sprite file; nothing drawn\n"},
        {"a scale of 0",
         {"--render", "out.png", "--scale", "0", "map.wmap"},
         "Option --scale takes a whole number from 1 to 16, not \"0\"\n"},
        {"two maps", {"--render", "out.png", "map.wmap", "map.wmap"}, usage},
        {"a render option alone", {"--collision", "map.wmap"}, usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = filesBelow(dir.path);
        const RunResult result = inspect(dir, c.args);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(filesBelow(dir.path), before);
    }
    const RunResult damagedRun = inspect(dir, {"--render", "out.png", "damaged.wmap"});
    EXPECT_NE(damagedRun.err.find("damaged.wmap: not a well-formed map file; nothing drawn\n"),
              std::string::npos);
}

// A sprite file drawn from its sheet: one row per direction, the frames'
// cells side by side, each with its display time below it.
TEST(InspectRender, DrawsASpriteRowByRowWithItsTimes)
{
    TempDir dir;
    writeBytes(dir.file("sheet.png"), sheetPng());
    SpriteFile sprite{};
    sprite.magic = kSpriteMagic;
    std::memcpy(sprite.headerWords, kSpriteHeaderValues, sizeof(sprite.headerWords));
    sprite.directions[0].frameCount = 2;
    sprite.directions[0].frames[0] = {120, 1, 0, 0};
    sprite.directions[0].frames[1] = {7, 3, 0, 0};
    sprite.directions[2].frameCount = 1;
    sprite.directions[2].frames[0] = {50, 2, 0, 0};
    std::strcpy(sprite.name, "sheet.png");
    sprite.param1 = sprite.param2 = 4;
    Bytes bytes(sizeof(sprite));
    std::memcpy(bytes.data(), &sprite, sizeof(sprite));
    writeBytes(dir.file("hero.spr"), bytes);

    const RunResult result = inspect(dir, {"--render", "hero.png", "hero.spr", "sheet.png"});
    ASSERT_EQ(result.status, 0) << result.err;
    const UnpackedPng png = unpacked(dir.file("hero.png"));
    EXPECT_EQ(png.texts.at("Software"), "wimbel-inspect");
    // The direction's number (two glyphs and a gap), then columns as wide as
    // the longest label ("120", three glyphs) and a gap; rows of a cell, a
    // line, a glyph and a gap.
    const uint32_t head = 2 * 4 + 2, column = 3 * 4 + 2, row = 4 + 1 + 5 + 2;
    ASSERT_EQ(png.width, head + 2 * column);
    ASSERT_EQ(png.height, 2 * row);
    const auto at = [&](uint32_t x, uint32_t y) {
        return Bytes(&png.pixels[(y * png.width + x) * 4], &png.pixels[(y * png.width + x) * 4 + 4]);
    };
    EXPECT_EQ(at(head, 0), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(at(head + column + 3, 3), (Bytes{255, 255, 0, 255}));
    EXPECT_EQ(at(head, row), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(at(head + column, row)[3], 0);  // direction 2 has one frame
    // "120" below the first frame: the 1's stem, the 2's top row.
    EXPECT_EQ(at(head + 1, 5), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(at(head + 4, 5), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(at(head + 3, 5)[3], 0);
    // Direction 2's number leads its row.
    EXPECT_EQ(at(0, row), (Bytes{0, 0, 0, 255}));
}
