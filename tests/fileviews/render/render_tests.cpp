// The map renderer against the editor's own pictures: each case's map is
// written here with the entries mapbake --details gives, over a tileset
// made here, and its picture is compared pixel class by pixel class with
// the picture tmxrasterizer --no-smoothing drew of the same map, written
// out below as one letter per pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "mapmaker.h"
#include "maprender.h"
#include "pngfixture.h"
#include "testsupport.h"

namespace {

// The tileset: 4 x 2 tiles of 8 x 8 pixels, each of one colour with a black
// top left pixel, a white top right one and a half transparent 2 x 2 corner
// at the bottom right, so that every turn of a tile shows.
const Colour kTileColours[8] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},     {255, 255, 0, 255},
                                {255, 0, 255, 255}, {0, 255, 255, 255}, {128, 128, 128, 255}, {255, 128, 0, 255}};

Bytes tilesetPng()
{
    RawPng raw;
    raw.width = 32;
    raw.height = 16;
    for (uint32_t y = 0; y < raw.height; ++y) {
        for (uint32_t x = 0; x < raw.width; ++x) {
            const uint32_t tx = x % 8, ty = y % 8;
            Colour c = kTileColours[y / 8 * 4 + x / 8];
            if (tx == 0 && ty == 0)
                c = {0, 0, 0, 255};
            if (tx == 7 && ty == 0)
                c = {255, 255, 255, 255};
            if (tx >= 6 && ty >= 6)
                c = {10, 20, 30, 128};
            raw.samples.insert(raw.samples.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return buildPng(raw);
}

// One letter a pixel: "." transparent, "#" partly transparent, a tile's
// colour by its letter, "k" and "W" the markers, "?" anything else (blends).
std::vector<std::string> letters(const RgbaImage& picture)
{
    static const std::map<uint32_t, char> names = {
        {0xFF0000, 'R'}, {0x00FF00, 'G'}, {0x0000FF, 'B'}, {0xFFFF00, 'Y'}, {0xFF00FF, 'M'},
        {0x00FFFF, 'C'}, {0x808080, 'g'}, {0xFF8000, 'O'}, {0x000000, 'k'}, {0xFFFFFF, 'W'}};
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < picture.height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.pixels[(size_t{y} * picture.width + x) * 4];
            const auto found = names.find(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            row += p[3] == 0 ? '.' : p[3] < 255 ? '#' : found != names.end() ? found->second : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

Entries tileLayerEntries(const std::string& name, Entries looks = {})
{
    Entries e = {{"NAME", name}, {"TILESET", "t"}, {"IMAGE", "tiles.png"}};
    e.insert(e.end(), looks.begin(), looks.end());
    for (const auto& entry : Entries{{"TILEWIDTH", "8"}, {"TILEHEIGHT", "8"}, {"COLUMNS", "4"}})
        e.push_back(entry);
    return e;
}

MadeLayer tileLayer(uint32_t width, uint32_t height, std::vector<uint32_t> tiles, Entries entries)
{
    MadeLayer layer;
    layer.width = width;
    layer.height = height;
    layer.tiles = std::move(tiles);
    layer.entries = std::move(entries);
    layer.tileLists.assign(8, Entries());
    return layer;
}

// Twelve cells of the tiles 1 to 7 in turn (tile 0 is never drawn: the
// file stores it as an empty cell).
std::vector<uint32_t> twelveCells()
{
    std::vector<uint32_t> cells;
    for (uint32_t i = 0; i < 12; ++i)
        cells.push_back(i % 7 + 1);
    return cells;
}

MadeMap gridMap(const std::string& orientation, uint32_t tileWidth, uint32_t tileHeight, Entries more = {})
{
    MadeMap map;
    map.orthogonal = orientation == "orthogonal";
    map.tileWidth = tileWidth;
    map.tileHeight = tileHeight;
    map.entries = {{"ORIENTATION", orientation}};
    map.entries.insert(map.entries.end(), more.begin(), more.end());
    return map;
}

struct Drawn {
    bool ok = false;
    std::string message;
    MapPicture result;
};

Drawn draw(const MadeMap& made, const RenderOptions& options = RenderOptions(), bool withTileset = true)
{
    TempDir dir;
    if (withTileset)
        writeBytes(dir.file("tiles.png"), tilesetPng());
    const Bytes file = makeMapFile(made);
    DecodedMap map;
    FormatReport report;
    EXPECT_TRUE(decodeMapFile(ByteView{file.data(), file.size()}, map, report));
    Drawn drawn;
    drawn.ok = renderMap(map, "test.wmap", dir.path + "/", options, drawn.result, drawn.message);
    return drawn;
}

void expectPicture(const MadeMap& made, const std::vector<std::string>& expected)
{
    const Drawn drawn = draw(made);
    ASSERT_TRUE(drawn.ok) << drawn.message;
    EXPECT_EQ(letters(drawn.result.picture), expected);
}

}  // namespace

// Each orientation's cell placement, drawing order and picture size, on a
// 4 x 3 map (3 x 3 for the map staggered along x) of tiles taller than the
// map's cells where the orientation overlaps them.
TEST(MapRender, EveryOrientationPlacesCellsAsTheEditorDoes)
{
    struct Case {
        const char* name;
        MadeMap map;
        uint32_t columns;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {"isometric", gridMap("isometric", 8, 4), 4, {
        "kBBBBBBWkggggggWkYYYYYYW....",
        "BBBBBBBBggggggggYYYYYYYY....",
        "BBBBkYYYYYYWkOOOOOOWkMMMMMMW",
        "BBBBYYYYYYYYOOOOOOOOMMMMMMMM",
        "BBBBYYYYkMMMMMMWkGGGGGGWMMMM",
        "BBBBYYYYMMMMMMMMGGGGGGGGMMMM",
        "BBBBYYYYMMMMkCCCCCCWGGGGMMMM",
        "BBBBYYYYMMMMCCCCCCCCGGGGMMMM",
        "....YYYYMMMMCCCCCCCCGGGGMM##",
        "....YYYYMMMMCCCCCCCCGGGGMM##",
        "........MMMMCCCCCCCCGG##....",
        "........MMMMCCCCCCCCGG##....",
        "............CCCCCC##........",
        "............CCCCCC##........",
        }},
        {"staggered along y, odd", gridMap("staggered", 8, 4, {{"STAGGERAXIS", "y"}, {"STAGGERINDEX", "odd"}}), 4, {
        "kBBBBBBWkYYYYYYWkMMMMMMWkCCCCCCWGGGG",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGGGG",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGGGG",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGGGG",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGG##",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGG##",
        "BBBBBB##YYYYYY##MMMMMM##CCCCCC##....",
        "BBBBBB##YYYYYY##MMMMMM##CCCCCC##....",
        }},
        {"staggered along x, even", gridMap("staggered", 8, 4, {{"STAGGERAXIS", "x"}, {"STAGGERINDEX", "even"}}), 3, {
        "GGGGkCCCCCCWYYYY",
        "GGGGCCCCCCCCYYYY",
        "kMMMMMMWkggggggW",
        "MMMMMMMMgggggggg",
        "MMMMkGGGGGGWgggg",
        "MMMMGGGGGGGGgggg",
        "kOOOOOOWkBBBBBBW",
        "OOOOOOOOBBBBBBBB",
        "OOOOOOOOBBBBBBBB",
        "OOOOOOOOBBBBBBBB",
        "OOOOOOOOBBBBBBBB",
        "OOOOOOOOBBBBBBBB",
        "OOOOOO##BBBBBB##",
        "OOOOOO##BBBBBB##",
        }},
        {"hexagonal along x, even", gridMap("hexagonal", 8, 8, {{"STAGGERAXIS", "x"}, {"STAGGERINDEX", "even"}, {"HEXSIDELENGTH", "4"}}), 4, {
        "......kBBBBBBW....kMMMMMMW",
        "......BBBBBBBB....MMMMMMMM",
        "......BBBBBBBB....MMMMMMMM",
        "......BBBBBBBB....MMMMMMMM",
        "kGGGGGGWBBBBkYYYYYYWMMMMMM",
        "GGGGGGGGBBBBYYYYYYYYMMMMMM",
        "GGGGGGGGBBBBYYYYYYYYMMMM##",
        "GGGGGGGGBBBBYYYYYYYYMMMM##",
        "GGGGGGkggggggWYYYYkGGGGGGW",
        "GGGGGGggggggggYYYYGGGGGGGG",
        "GGGGGGggggggggYYYYGGGGGGGG",
        "GGGGGGggggggggYYYYGGGGGGGG",
        "kCCCCCCWggggkOOOOOOWGGGGGG",
        "CCCCCCCCggggOOOOOOOOGGGGGG",
        "CCCCCCCCggggOOOOOOOOGGGG##",
        "CCCCCCCCggggOOOOOOOOGGGG##",
        "CCCCCCkYYYYYYWOOOOkCCCCCCW",
        "CCCCCCYYYYYYYYOOOOCCCCCCCC",
        "CCCCCCYYYYYYYYOOOOCCCCCCCC",
        "CCCCCCYYYYYYYYOOOOCCCCCCCC",
        "kBBBBBBWYYYYkMMMMMMWCCCCCC",
        "BBBBBBBBYYYYMMMMMMMMCCCCCC",
        "BBBBBBBBYYYYMMMMMMMMCCCC##",
        "BBBBBBBBYYYYMMMMMMMMCCCC##",
        "BBBBBBBB....MMMMMMMM......",
        "BBBBBBBB....MMMMMMMM......",
        "BBBBBB##....MMMMMM##......",
        "BBBBBB##....MMMMMM##......",
        }},
        {"hexagonal along y, odd", gridMap("hexagonal", 8, 8, {{"STAGGERAXIS", "y"}, {"STAGGERINDEX", "odd"}, {"HEXSIDELENGTH", "2"}}), 4, {
        "kGGGGGGWkBBBBBBWkYYYYYYWkMMMMMMW....",
        "GGGGGGGGBBBBBBBBYYYYYYYYMMMMMMMM....",
        "GGGGGGGGBBBBBBBBYYYYYYYYMMMMMMMM....",
        "GGGGGGGGBBBBBBBBYYYYYYYYMMMMMMMM....",
        "GGGGGGGGBBBBBBBBYYYYYYYYMMMMMMMM....",
        "GGGGkCCCCCCWkggggggWkOOOOOOWkGGGGGGW",
        "GGGGCCCCCCCCggggggggOOOOOOOOGGGGGGGG",
        "GGGGCCCCCCCCggggggggOOOOOOOOGGGGGGGG",
        "....CCCCCCCCggggggggOOOOOOOOGGGGGGGG",
        "....CCCCCCCCggggggggOOOOOOOOGGGGGGGG",
        "kBBBBBBWkYYYYYYWkMMMMMMWkCCCCCCWGGGG",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGG##",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGG##",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCC....",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCC....",
        "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCC....",
        "BBBBBB##YYYYYY##MMMMMM##CCCCCC##....",
        "BBBBBB##YYYYYY##MMMMMM##CCCCCC##....",
        }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> cells = twelveCells();
        cells.resize(size_t{c.columns} * 3);
        c.map.layers.push_back(tileLayer(c.columns, 3, cells, tileLayerEntries("ground")));
        expectPicture(c.map, c.expected);
    }
}

// Layers at their offsets, the picture widened by the largest offset on
// each side, a translucent layer blended over the one below.
TEST(MapRender, LayerOffsetsWidenThePictureAndOpacityBlends)
{
    MadeMap map = gridMap("orthogonal", 8, 8);
    map.layers.push_back(
        tileLayer(4, 3, twelveCells(), tileLayerEntries("ground", {{"OFFSETX", "3"}, {"OFFSETY", "-2"}})));
    map.layers.push_back(tileLayer(4, 3, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, tileLayerEntries("top", {{"OPACITY", "0.5"}})));
    expectPicture(map, {
        "...kGGGGGGWkBBBBBBWkYYYYYYWkMMMMMMW",
        "...GGGGGGGGBBBBBBBBYYYYYYYYMMMMMMMM",
        "...GGGGG?GG?????BBBYYYYYYYYMMMMMMMM",
        "...GGGGGGGG?????BBBYYYYYYYYMMMMMMMM",
        "...GGGGGGGG?????BBBYYYYYYYYMMMMMMMM",
        "...GGGGGGGG?????BBBYYYYYYYYMMMMMMMM",
        "...GGGGGG##?????B##YYYYYY##MMMMMM##",
        "...GGGGGG##?????B##YYYYYY##MMMMMM##",
        "...kCCCC????????ggWkOOOOOOWkGGGGGGW",
        "...CCCCC????????gggOOOOOOOOGGGGGGGG",
        "...CCCCCCCCggggggggOOOOOOOOGGGGGGGG",
        "...CCCCCCCCggggggggOOOOOOOOGGGGGGGG",
        "...CCCCCCCCggggggggOOOOOOOOGGGGGGGG",
        "...CCCCCCCCggggggggOOOOOOOOGGGGGGGG",
        "...CCCCCC##gggggg##OOOOOO##GGGGGG##",
        "...CCCCCC##gggggg##OOOOOO##GGGGGG##",
        "...kBBBBBBWkYYYYYYWkMMMMMMWkCCCCCCW",
        "...BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCC",
        "...BBBBBBBBYYYYYYYYMMMMM????????CCC",
        "...BBBBBBBBYYYYYYYYMMMMM????????CCC",
        "...BBBBBBBBYYYYYYYYMMMMM????????CCC",
        "...BBBBBBBBYYYYYYYYMMMMM????????CCC",
        "...BBBBBB##YYYYYY##MMMMM?##?????C##",
        "...BBBBBB##YYYYYY##MMMMM?##?????C##",
        "........................########...",
        "........................########...",
    });
}

// Tile objects anchored at their bottom left corner, scaled to their size,
// turned about their position and mirrored; an image layer after them.
TEST(MapRender, TileObjectsAndImageLayersAsTheEditorDrawsThem)
{
    MadeMap map = gridMap("orthogonal", 8, 8);
    map.layers.push_back(tileLayer(4, 3, std::vector<uint32_t>(12, 0), tileLayerEntries("ground")));
    map.layers.push_back(tileLayer(0, 0, {}, {{"NAME", "o"}}));
    map.layers.back().tileLists.clear();
    map.layers.push_back(tileLayer(0, 0, {}, {{"NAME", "img"}, {"IMAGE", "tiles.png"}, {"OFFSETX", "20"}, {"OFFSETY", "1"}}));
    map.layers.back().tileLists.clear();
    const struct {
        const char* x;
        const char* y;
        const char* width;
        const char* height;
        const char* rotation;
        const char* tile;
        const char* flip;
    } objects[] = {{"8", "16", "8", "8", nullptr, "0", nullptr},
                   {"16", "16", "8", "8", "90", "1", nullptr},
                   {"0", "24", "16", "4", nullptr, "2", nullptr},
                   {"24", "8", "8", "8", nullptr, "3", "h"}};
    for (const auto& o : objects) {
        MadeObject object;
        object.layerIndex = 1;
        object.entries = {{"NAME", ""}, {"X", o.x}, {"Y", o.y}, {"SHAPE", "tile"}, {"WIDTH", o.width}, {"HEIGHT", o.height}};
        if (o.rotation)
            object.entries.emplace_back("ROTATION", o.rotation);
        object.entries.insert(object.entries.end(), {{"TILE", o.tile}, {"TILESET", "t"}});
        if (o.flip)
            object.entries.emplace_back("FLIP", o.flip);
        map.objects.push_back(object);
    }
    expectPicture(map, {
        "........................WYYYYYYk....................",
        "....................kRRRRRRWkGGGGGGWkBBBBBBWkYYYYYYW",
        "....................RRRRRRRRGGGGGGGGBBBBBBBBYYYYYYYY",
        "....................RRRRRRRRGGGGGGGGBBBBBBBBYYYYYYYY",
        "....................RRRRRRRRGGGGGGGGBBBBBBBBYYYYYYYY",
        "....................RRRRRRRRGGGGGGGGBBBBBBBBYYYYYYYY",
        "....................RRRRRRRRGGGGGGGGBBBBBBBBYYYYYYYY",
        "....................RRRRRR??GGGGGG##BBBBBB##YYYYYY##",
        "........kRRRRRRW....RRRRRR##GGGGGG##BBBBBB##YYYYYY##",
        "........RRRRRRRR....kMMMMMMWkCCCCCCWkggggggWkOOOOOOW",
        "........RRRRRRRR....MMMMMMMMCCCCCCCCggggggggOOOOOOOO",
        "........RRRRRRRR....MMMMMMMMCCCCCCCCggggggggOOOOOOOO",
        "........RRRRRRRR....MMMMMMMMCCCCCCCCggggggggOOOOOOOO",
        "........RRRRRRRR....MMMMMMMMCCCCCCCCggggggggOOOOOOOO",
        "........RRRRRR##....MMMMMMMMCCCCCCCCggggggggOOOOOOOO",
        "........RRRRRR##....MMMMMM##CCCCCC##gggggg##OOOOOO##",
        "................GGGGMMMMMM##CCCCCC##gggggg##OOOOOO##",
        "................GGGGGGGG............................",
        "................GGGGGGGG............................",
        "................GGGGGGGG............................",
        "kkBBBBBBBBBBBBWWGGGGGGGG............................",
        "BBBBBBBBBBBBBBBBGGGGGGGG............................",
        "BBBBBBBBBBBBBBBB##GGGGGG............................",
        "BBBBBBBBBBBB######GGGGGW............................",
        "....................................................",
    });
}

// A repeated image covers the picture along its axis, aligned with the copy
// at the layer's offset.
TEST(MapRender, ARepeatedImageLayerCoversThePicture)
{
    MadeMap map = gridMap("orthogonal", 8, 8);
    map.layers.push_back(tileLayer(3, 2, std::vector<uint32_t>(6, 0), tileLayerEntries("ground")));
    map.layers.push_back(tileLayer(0, 0, {}, {{"NAME", "img"}, {"IMAGE", "tiles.png"}, {"OFFSETX", "5"}, {"OFFSETY", "3"}, {"REPEATX", "1"}}));
    map.layers.back().tileLists.clear();
    expectPicture(map, {
        ".............................",
        ".............................",
        ".............................",
        "YYYYWkRRRRRRWkGGGGGGWkBBBBBBW",
        "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB",
        "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB",
        "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB",
        "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB",
        "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB",
        "YYY##RRRRRR##GGGGGG##BBBBBB##",
        "YYY##RRRRRR##GGGGGG##BBBBBB##",
        "OOOOWkMMMMMMWkCCCCCCWkggggggW",
        "OOOOOMMMMMMMMCCCCCCCCgggggggg",
        "OOOOOMMMMMMMMCCCCCCCCgggggggg",
        "OOOOOMMMMMMMMCCCCCCCCgggggggg",
        "OOOOOMMMMMMMMCCCCCCCCgggggggg",
        "OOOOOMMMMMMMMCCCCCCCCgggggggg",
        "OOO##MMMMMM##CCCCCC##gggggg##",
        "OOO##MMMMMM##CCCCCC##gggggg##",
    });
}
