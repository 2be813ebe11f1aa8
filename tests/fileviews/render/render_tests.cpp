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
const Colour kTileColours[8] = {{255, 0, 0, 255},     {0, 255, 0, 255},   {0, 0, 255, 255},
                                {255, 255, 0, 255},   {255, 0, 255, 255}, {0, 255, 255, 255},
                                {128, 128, 128, 255}, {255, 128, 0, 255}};

// Builds the sheet pixel by pixel and encodes it as a PNG, so the tests need no image file. The
// three marked areas do not overlap, so the order of the checks does not matter.
Bytes tilesetPng()
{
    RawPng raw;
    raw.width = 32;
    raw.height = 16;
    for (uint32_t y = 0; y < raw.height; ++y) {
        for (uint32_t x = 0; x < raw.width; ++x) {
            const uint32_t tx = x % 8, ty = y % 8;
            // The tile number is its row times four plus its column: the pixel at x 9, y 8 lies in
            // row 1, column 1, which is tile 5, cyan.
            Colour c = kTileColours[y / 8 * 4 + x / 8];
            if (tx == 0 && ty == 0)
                c = {0, 0, 0, 255};
            if (tx == 7 && ty == 0)
                c = {255, 255, 255, 255};
            // This colour is missing from the table in letters(), so the corner reads as "#" where
            // nothing lies below it and as "?" once it is blended over an opaque pixel.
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
    // The keys are colours without their alpha, which letters() tests separately. The first eight
    // are the tile colours in tile order, so a cell holding tile 1 shows as G, 2 as B, 3 as Y and
    // so on up to 7 as O.
    static const std::map<uint32_t, char> names = {
        {0xFF0000, 'R'}, {0x00FF00, 'G'}, {0x0000FF, 'B'}, {0xFFFF00, 'Y'}, {0xFF00FF, 'M'},
        {0x00FFFF, 'C'}, {0x808080, 'g'}, {0xFF8000, 'O'}, {0x000000, 'k'}, {0xFFFFFF, 'W'}};
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < picture.height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.pixels[(size_t{y} * picture.width + x) * 4];
            const auto found = names.find(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            // Alpha is tested before the colour. A fully transparent pixel may carry some leftover
            // colour and still has to read as ".", and a half transparent black one must read as
            // "#" and not as the marker "k".
            row += p[3] == 0 ? '.' : p[3] < 255 ? '#' : found != names.end() ? found->second : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Gives a layer the entries it needs to cut tiles from tiles.png. The extra looks go between IMAGE
// and TILEWIDTH, so IMAGE stays at index 2 whatever is passed. Tests that swap the image for
// another rely on that index.
Entries tileLayerEntries(const std::string& name, Entries looks = {})
{
    Entries e = {{"NAME", name}, {"TILESET", "t"}, {"IMAGE", "tiles.png"}};
    e.insert(e.end(), looks.begin(), looks.end());
    for (const auto& entry : Entries{{"TILEWIDTH", "8"}, {"TILEHEIGHT", "8"}, {"COLUMNS", "4"}})
        e.push_back(entry);
    return e;
}

// The caller passes exactly width x height cell words, since nothing here checks or pads them.
MadeLayer tileLayer(uint32_t width, uint32_t height, std::vector<uint32_t> tiles, Entries entries)
{
    MadeLayer layer;
    layer.width = width;
    layer.height = height;
    layer.tiles = std::move(tiles);
    layer.entries = std::move(entries);
    // One list for each of the sheet's 4 x 2 tiles. They are empty because a sheet's tiles need no
    // image or animation of their own; the collection tests replace them.
    layer.tileLists.assign(8, Entries());
    return layer;
}

// Twelve cells of the tiles 1 to 7 in turn (tile 0 is never drawn: the
// file stores it as an empty cell).
std::vector<uint32_t> twelveCells()
{
    // Cell 6 holds tile 7 and cell 7 starts again at 1. On a map four cells wide the rows
    // therefore read G B Y M, C g O G and B Y M C, which helps when checking an expected picture
    // by hand.
    std::vector<uint32_t> cells;
    for (uint32_t i = 0; i < 12; ++i)
        cells.push_back(i % 7 + 1);
    return cells;
}

// Sets the orientation twice, as the flag that makeMapFile turns into header and layer words and
// as the text entry. The entry is put first, so a test can reach it at index 0 and change it
// without touching the flag.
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

using Files = std::vector<std::pair<std::string, Bytes>>;

// Draws made, read back from its map file, with its images in dir: the
// tileset and the other files given. The map file must be well formed.
bool renderMade(const TempDir& dir, const MadeMap& made, const Files& files, const RenderOptions& options,
                MapPicture& result, std::string& message)
{
    // The tileset is written before the other files, so a test that passes its own tiles.png would
    // replace it.
    writeBytes(dir.file("tiles.png"), tilesetPng());
    for (const auto& [name, bytes] : files)
        writeBytes(dir.file(name), bytes);
    // The map goes through its file form and back, so a test covers the decoder and the renderer
    // together, and the renderer sees the entries just as they were stored.
    const Bytes file = makeMapFile(made);
    DecodedMap map;
    FormatReport report;
    const bool decoded = decodeMapFile(ByteView{file.data(), file.size()}, map, report);
    // A map that does not decode is a test failure in its own right. EXPECT is used because the
    // ASSERT macros return without a value and cannot stand in a function that returns bool.
    EXPECT_TRUE(decoded);
    // The renderer is skipped when decoding failed. The result is then false with an empty
    // message, so a test that expects a refusal still fails when it compares the message. The
    // directory is passed with its closing slash, as the place to look for the images.
    return decoded && renderMap(map, "test.wmap", dir.path + "/", options, result, message);
}

// Draws made over the tileset and the other files given; the picture must
// come out.
RgbaImage drawnPicture(const MadeMap& made, const Files& files = {},
                       const RenderOptions& options = RenderOptions())
{
    // The directory has to outlive the draw, which reads the images from it. A failed draw is
    // reported with its message, and the picture is returned as it stands, so that the caller's
    // comparison still runs.
    TempDir dir;
    MapPicture result;
    std::string message;
    EXPECT_TRUE(renderMade(dir, made, files, options, result, message)) << message;
    return result.picture;
}

// A layer of 0 x 0 cells with no tiles, the form in which object layers and image layers appear
// here. Its entries alone decide which of the two it is: an IMAGE entry makes it an image layer.
MadeLayer emptyLayer(Entries entries)
{
    MadeLayer layer;
    layer.entries = std::move(entries);
    return layer;
}

// Compares whole pictures, so a wrong width or height fails just as a wrong pixel does. A failure
// prints both sets of rows.
void expectPicture(const MadeMap& made, const std::vector<std::string>& expected)
{
    EXPECT_EQ(letters(drawnPicture(made)), expected);
}

}  // namespace

// Each orientation's cell placement, drawing order and picture size, on a
// 4 x 3 map (3 x 3 for the map staggered along x) of tiles taller than the
// map's cells where the orientation overlaps them.
TEST(MapRender, EveryOrientationPlacesCellsAsTheEditorDoes)
{
    // The map comes without layers; the loop below adds the one it needs once it knows the number
    // of columns.
    struct Case {
        const char* name;
        MadeMap map;
        uint32_t columns;
        std::vector<std::string> expected;
    };
    // The isometric picture is (4 + 3) x 8 / 2 = 28 pixels wide and 7 x 4 / 2 = 14 high. Tiles 8
    // pixels high stand on cells 4 high, so they reach 4 pixels above their cell. The cell at
    // column 0, row 0 loses its upper half at the picture's edge, and the tile of column 1, row 1
    // covers the rest, which is why no green shows at the top.
    std::vector<Case> cases = {
        {"isometric",
         gridMap("isometric", 8, 4),
         4,
         {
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
        {"staggered along y, odd",
         gridMap("staggered", 8, 4, {{"STAGGERAXIS", "y"}, {"STAGGERINDEX", "odd"}}),
         4,
         {
             "kBBBBBBWkYYYYYYWkMMMMMMWkCCCCCCWGGGG",
             "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGGGG",
             "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGGGG",
             "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGGGG",
             "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGG##",
             "BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCCGG##",
             "BBBBBB##YYYYYY##MMMMMM##CCCCCC##....",
             "BBBBBB##YYYYYY##MMMMMM##CCCCCC##....",
         }},
        {"staggered along x, even",
         gridMap("staggered", 8, 4, {{"STAGGERAXIS", "x"}, {"STAGGERINDEX", "even"}}),
         3,
         {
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
        {"hexagonal along x, even",
         gridMap("hexagonal", 8, 8, {{"STAGGERAXIS", "x"}, {"STAGGERINDEX", "even"}, {"HEXSIDELENGTH", "4"}}),
         4,
         {
             "......kBBBBBBW....kMMMMMMW", "......BBBBBBBB....MMMMMMMM", "......BBBBBBBB....MMMMMMMM",
             "......BBBBBBBB....MMMMMMMM", "kGGGGGGWBBBBkYYYYYYWMMMMMM", "GGGGGGGGBBBBYYYYYYYYMMMMMM",
             "GGGGGGGGBBBBYYYYYYYYMMMM##", "GGGGGGGGBBBBYYYYYYYYMMMM##", "GGGGGGkggggggWYYYYkGGGGGGW",
             "GGGGGGggggggggYYYYGGGGGGGG", "GGGGGGggggggggYYYYGGGGGGGG", "GGGGGGggggggggYYYYGGGGGGGG",
             "kCCCCCCWggggkOOOOOOWGGGGGG", "CCCCCCCCggggOOOOOOOOGGGGGG", "CCCCCCCCggggOOOOOOOOGGGG##",
             "CCCCCCCCggggOOOOOOOOGGGG##", "CCCCCCkYYYYYYWOOOOkCCCCCCW", "CCCCCCYYYYYYYYOOOOCCCCCCCC",
             "CCCCCCYYYYYYYYOOOOCCCCCCCC", "CCCCCCYYYYYYYYOOOOCCCCCCCC", "kBBBBBBWYYYYkMMMMMMWCCCCCC",
             "BBBBBBBBYYYYMMMMMMMMCCCCCC", "BBBBBBBBYYYYMMMMMMMMCCCC##", "BBBBBBBBYYYYMMMMMMMMCCCC##",
             "BBBBBBBB....MMMMMMMM......", "BBBBBBBB....MMMMMMMM......", "BBBBBB##....MMMMMM##......",
             "BBBBBB##....MMMMMM##......",
         }},
        {"hexagonal along y, odd",
         gridMap("hexagonal", 8, 8, {{"STAGGERAXIS", "y"}, {"STAGGERINDEX", "odd"}, {"HEXSIDELENGTH", "2"}}),
         4,
         {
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
    // The cases are taken by reference and not const, since each map gets its layer here.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> cells = twelveCells();
        // Three columns keep the first nine cells, so the rows become G B Y, M C g and O G B. The
        // list must match the layer's size, or the cells would not fit its rows.
        cells.resize(size_t{c.columns} * 3);
        c.map.layers.push_back(tileLayer(c.columns, 3, cells, tileLayerEntries("ground")));
        expectPicture(c.map, c.expected);
    }
}

// Layers at their offsets, the picture widened by the largest offset on
// each side, a translucent layer blended over the one below.
TEST(MapRender, LayerOffsetsWidenThePictureAndOpacityBlends)
{
    // The ground layer's offset of 3, -2 makes the picture 32 + 3 = 35 wide and 24 + 2 = 26 high.
    // Its top row moves to the map's y of -2, so the second layer, which has no offset, starts at
    // picture row 2.
    MadeMap map = gridMap("orthogonal", 8, 8);
    map.layers.push_back(
        tileLayer(4, 3, twelveCells(), tileLayerEntries("ground", {{"OFFSETX", "3"}, {"OFFSETY", "-2"}})));
    // Only two cells are filled. The green tile covers columns 8 to 15 from row 2: over green it
    // stays G, over blue it blends to "?". The blue tile in the last cell reaches two rows below
    // the ground layer, where nothing lies under it and half opacity shows as "#".
    map.layers.push_back(
        tileLayer(4, 3, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, tileLayerEntries("top", {{"OPACITY", "0.5"}})));
    expectPicture(map, {
                           "...kGGGGGGWkBBBBBBWkYYYYYYWkMMMMMMW", "...GGGGGGGGBBBBBBBBYYYYYYYYMMMMMMMM",
                           "...GGGGG?GG?????BBBYYYYYYYYMMMMMMMM", "...GGGGGGGG?????BBBYYYYYYYYMMMMMMMM",
                           "...GGGGGGGG?????BBBYYYYYYYYMMMMMMMM", "...GGGGGGGG?????BBBYYYYYYYYMMMMMMMM",
                           "...GGGGGG##?????B##YYYYYY##MMMMMM##", "...GGGGGG##?????B##YYYYYY##MMMMMM##",
                           "...kCCCC????????ggWkOOOOOOWkGGGGGGW", "...CCCCC????????gggOOOOOOOOGGGGGGGG",
                           "...CCCCCCCCggggggggOOOOOOOOGGGGGGGG", "...CCCCCCCCggggggggOOOOOOOOGGGGGGGG",
                           "...CCCCCCCCggggggggOOOOOOOOGGGGGGGG", "...CCCCCCCCggggggggOOOOOOOOGGGGGGGG",
                           "...CCCCCC##gggggg##OOOOOO##GGGGGG##", "...CCCCCC##gggggg##OOOOOO##GGGGGG##",
                           "...kBBBBBBWkYYYYYYWkMMMMMMWkCCCCCCW", "...BBBBBBBBYYYYYYYYMMMMMMMMCCCCCCCC",
                           "...BBBBBBBBYYYYYYYYMMMMM????????CCC", "...BBBBBBBBYYYYYYYYMMMMM????????CCC",
                           "...BBBBBBBBYYYYYYYYMMMMM????????CCC", "...BBBBBBBBYYYYYYYYMMMMM????????CCC",
                           "...BBBBBB##YYYYYY##MMMMM?##?????C##", "...BBBBBB##YYYYYY##MMMMM?##?????C##",
                           "........................########...", "........................########...",
                       });
}

// Tile objects anchored at their bottom left corner, scaled to their size,
// turned about their position and mirrored; an image layer after them.
TEST(MapRender, TileObjectsAndImageLayersAsTheEditorDrawsThem)
{
    MadeMap map = gridMap("orthogonal", 8, 8);
    // All cells are empty, so this layer draws nothing. It is still needed: it gives the map its
    // size of 32 x 24 pixels and names the tileset "t" from which the objects take their tiles.
    map.layers.push_back(tileLayer(4, 3, std::vector<uint32_t>(12, 0), tileLayerEntries("ground")));
    map.layers.push_back(emptyLayer({{"NAME", "o"}}));
    map.layers.push_back(
        emptyLayer({{"NAME", "img"}, {"IMAGE", "tiles.png"}, {"OFFSETX", "20"}, {"OFFSETY", "1"}}));
    // The values are text because entries are stored as text, and a null pointer leaves the entry
    // out. Unlike a cell, an object can show tile 0, the red one.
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
    // The second object shows the turn: unturned it would fill x 16 to 23 and y 8 to 15. A
    // clockwise quarter turn about its position 16, 16 puts it at y 16 to 23, with its white
    // marker at the bottom right. The third is stretched to twice its width and half its height,
    // so its black marker is two pixels wide.
    for (const auto& o : objects) {
        MadeObject object;
        // Index 1 is the layer named "o", so the objects are drawn above the ground layer and
        // below the image.
        object.layerIndex = 1;
        object.entries = {{"NAME", ""},      {"X", o.x},         {"Y", o.y},
                          {"SHAPE", "tile"}, {"WIDTH", o.width}, {"HEIGHT", o.height}};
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
    // The map is 24 x 16 pixels and the offset of 5, 3 widens the picture to 29 x 19. The copy at
    // the offset starts in column 5; the copy to its left supplies columns 0 to 4 from the image's
    // last five columns, hence "YYYYW". There is no REPEATY entry, so the three rows above stay
    // empty.
    MadeMap map = gridMap("orthogonal", 8, 8);
    map.layers.push_back(tileLayer(3, 2, std::vector<uint32_t>(6, 0), tileLayerEntries("ground")));
    map.layers.push_back(emptyLayer(
        {{"NAME", "img"}, {"IMAGE", "tiles.png"}, {"OFFSETX", "5"}, {"OFFSETY", "3"}, {"REPEATX", "1"}}));
    expectPicture(
        map,
        {
            ".............................", ".............................", ".............................",
            "YYYYWkRRRRRRWkGGGGGGWkBBBBBBW", "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB", "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB",
            "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB", "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB", "YYYYYRRRRRRRRGGGGGGGGBBBBBBBB",
            "YYY##RRRRRR##GGGGGG##BBBBBB##", "YYY##RRRRRR##GGGGGG##BBBBBB##", "OOOOWkMMMMMMWkCCCCCCWkggggggW",
            "OOOOOMMMMMMMMCCCCCCCCgggggggg", "OOOOOMMMMMMMMCCCCCCCCgggggggg", "OOOOOMMMMMMMMCCCCCCCCgggggggg",
            "OOOOOMMMMMMMMCCCCCCCCgggggggg", "OOOOOMMMMMMMMCCCCCCCCgggggggg", "OOO##MMMMMM##CCCCCC##gggggg##",
            "OOO##MMMMMM##CCCCCC##gggggg##",
        });
}

namespace {

// The tileset's tiles laid out with a margin and spacing around them, the
// gaps filled with a colour no tile has.
Bytes spacedTilesetPng(uint32_t margin, uint32_t spacing)
{
    // The tiles are taken from the plain sheet by decoding it, so both sheets hold the same pixels
    // and any difference between two drawings comes from the cutting.
    std::string why;
    RgbaImage tiles;
    const Bytes bytes = tilesetPng();
    EXPECT_TRUE(decodePng(bytes.data(), bytes.size(), tiles, why)) << why;
    RawPng raw;
    // Two margins, four tiles and the three gaps between them. With a margin of 1 and a spacing of
    // 2 the sheet is 2 + 32 + 6 = 40 pixels wide and 2 + 16 + 2 = 20 high.
    raw.width = 2 * margin + 4 * 8 + 3 * spacing;
    raw.height = 2 * margin + 2 * 8 + spacing;
    // Everything starts as the gap colour, red 200 at alpha 200, and the tiles are copied over it.
    // Being partly transparent, a gap pixel cut into a tile by mistake would show as "#" in the
    // picture.
    raw.samples.assign(size_t{raw.width} * raw.height * 4, 0);
    for (size_t i = 0; i < raw.samples.size(); i += 4)
        raw.samples[i] = raw.samples[i + 3] = 200;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // Each tile before this one adds its 8 pixels and one gap. With margin 1 and spacing
            // 2, source column 8, the first of the second tile, goes to 1 + 10 + 0 = 11.
            const uint32_t to = margin + x / 8 * (8 + spacing) + x % 8;
            const uint32_t down = margin + y / 8 * (8 + spacing) + y % 8;
            for (uint32_t c = 0; c < 4; ++c)
                raw.samples[(size_t{down} * raw.width + to) * 4 + c] =
                    tiles.pixels[(size_t{y} * 32 + x) * 4 + c];
        }
    }
    return buildPng(raw);
}

std::vector<std::string> drawnLetters(const MadeMap& made, const Files& files,
                                      const RenderOptions& options = RenderOptions())
{
    return letters(drawnPicture(made, files, options));
}

// The pixel at (x, y) as 0xRRGGBBAA.
uint32_t pixel(const RgbaImage& picture, uint32_t x, uint32_t y)
{
    // For checks that need exact values, where letters() would give just "#" or "?". The point has
    // to lie inside the picture, as nothing checks it.
    const uint8_t* p = &picture.pixels[(size_t{y} * picture.width + x) * 4];
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// A map of two cells side by side, 16 x 8 pixels, so cells must hold two words. Both arguments are
// taken by value and moved on into the layer.
MadeMap oneLayerMap(std::vector<uint32_t> cells, Entries entries)
{
    MadeMap map = gridMap("orthogonal", 8, 8);
    map.layers.push_back(tileLayer(2, 1, std::move(cells), std::move(entries)));
    return map;
}

// What the cells 2 and 3 look like when they are cut from the tileset without any further looks.
const std::vector<std::string> kBlueAndYellow = {
    "kBBBBBBWkYYYYYYW", "BBBBBBBBYYYYYYYY", "BBBBBBBBYYYYYYYY", "BBBBBBBBYYYYYYYY",
    "BBBBBBBBYYYYYYYY", "BBBBBBBBYYYYYYYY", "BBBBBB##YYYYYY##", "BBBBBB##YYYYYY##",
};

}  // namespace

// How a layer's tiles are cut and shown: margin and spacing, the colour key,
// the tileset's tile offset, a collection's own images, an animated tile's
// first frame, a tint.
TEST(MapRender, TilesAreCutAsTheTilesetSays)
{
    // Spaced and plain sheets give the same picture.
    Entries spaced = tileLayerEntries("ground");
    // Index 2 is the IMAGE entry that tileLayerEntries puts there. The tile size and the column
    // count stay as they were, since spacing and margin do not change them.
    spaced[2].second = "spaced.png";
    spaced.insert(spaced.end(), {{"SPACING", "2"}, {"MARGIN", "1"}});
    EXPECT_EQ(drawnLetters(oneLayerMap({2, 3}, spaced), {{"spaced.png", spacedTilesetPng(1, 2)}}),
              kBlueAndYellow);

    // The colour key turns its pixels transparent, the tile offset moves
    // every tile (the picture does not grow for it).
    Entries keyed = tileLayerEntries("ground");
    // The offset of 2, -1 moves the blue tile to columns 2 to 9 and pushes its top row, with both
    // markers, out of the picture. The key removes the yellow tile's body, its markers are cut off
    // at the top too, and its half transparent corner lands in columns 16 and 17, past the right
    // edge. So nothing of it remains.
    keyed.insert(keyed.end(), {{"TILEOFFSETX", "2"}, {"TILEOFFSETY", "-1"}, {"TRANSPARENTCOLOR", "#ffff00"}});
    EXPECT_EQ(drawnLetters(oneLayerMap({2, 3}, keyed), {}),
              (std::vector<std::string>{"..BBBBBBBB......", "..BBBBBBBB......", "..BBBBBBBB......",
                                        "..BBBBBBBB......", "..BBBBBBBB......", "..BBBBBB##......",
                                        "..BBBBBB##......", "................"}));

    // A collection: each tile its own image, drawn at its own size from the
    // cell's bottom left corner; tile 1 animated shows its first frame, tile 2.
    MadeMap collection =
        oneLayerMap({1, 3}, {{"NAME", "ground"}, {"TILESET", "c"}, {"TILEWIDTH", "8"}, {"TILEHEIGHT", "8"}});
    // Two images that differ in size and colour: a.png is 2 x 3 and white, b.png is 8 x 1 and
    // opaque blue. The picture then tells which image a cell got and where it was placed.
    RawPng small;
    small.width = 2;
    small.height = 3;
    small.samples.assign(2 * 3 * 4, 255);
    RawPng wide = small;
    wide.width = 8;
    wide.height = 1;
    wide.samples.assign(8 * 4, 0);
    for (size_t i = 0; i < wide.samples.size(); i += 4)
        wide.samples[i + 2] = wide.samples[i + 3] = 255;
    // The lists are indexed by tile number and replace the eight empty ones. Cell 0 holds tile 1,
    // whose own image is the white a.png, so the blue line at the bottom of that cell proves that
    // the first frame, tile 2, was taken. Cell 1 holds tile 3 and shows a.png in columns 8 and 9
    // of the last three rows.
    collection.layers[0].tileLists = {{{"IMAGE", "a.png"}},
                                      {{"IMAGE", "a.png"}, {"ANIMATION", "2:100 1:100"}},
                                      {{"IMAGE", "b.png"}},
                                      {{"IMAGE", "a.png"}}};
    EXPECT_EQ(drawnLetters(collection, {{"a.png", buildPng(small)}, {"b.png", buildPng(wide)}}),
              (std::vector<std::string>{"................", "................", "................",
                                        "................", "................", "........WW......",
                                        "........WW......", "BBBBBBBBWW......"}));

    // A tint multiplies colours and alpha: blue under a half yellow tint
    // turns black, half transparent; yellow keeps its red and green.
    Entries tinted = tileLayerEntries("ground", {{"TINT", "#80ffff00"}});
    // The tint's first two digits are its alpha, 0x80, followed by red, green and blue. Blue keeps
    // none of its colour because the tint's blue is 0. All of these pixels would read as "#" in
    // letters, so they are compared as numbers.
    const RgbaImage picture = drawnPicture(oneLayerMap({2, 3}, tinted), {});
    EXPECT_EQ(pixel(picture, 1, 1), 0x00000080u);
    EXPECT_EQ(pixel(picture, 9, 1), 0xFFFF0080u);
    EXPECT_EQ(pixel(picture, 7, 0), 0xFFFF0080u);  // the white marker keeps red and green
}

namespace {

// Builds an 8 x 8 object showing a tile of tileset "t", with its position given as text. TILESET
// is the entry at index 7, which one of the refusal cases changes, and the extra entries go after
// it so that this index holds.
MadeObject tileObject(int32_t layerIndex, const char* x, const char* y, const char* tile, Entries more = {})
{
    MadeObject object;
    object.layerIndex = layerIndex;
    object.entries = {{"NAME", ""},   {"X", x},        {"Y", y},       {"SHAPE", "tile"},
                      {"WIDTH", "8"}, {"HEIGHT", "8"}, {"TILE", tile}, {"TILESET", "t"}};
    object.entries.insert(object.entries.end(), more.begin(), more.end());
    return object;
}

}  // namespace

// What is left out: hidden layers (whose offsets still widen the picture)
// and hidden objects, other shapes; objects drawn top-down by y unless the
// layer draws them in index order; --layer keeps only the layers named.
TEST(MapRender, HiddenLayersAndObjectOrder)
{
    // The object layer is the third one, so the objects below carry layer index 2. The hidden
    // layer's offset of 2 adds two rows below the map's eight.
    MadeMap map = gridMap("orthogonal", 8, 8);
    map.layers.push_back(tileLayer(2, 1, {2, 3}, tileLayerEntries("ground")));
    map.layers.push_back(
        tileLayer(2, 1, {4, 4}, tileLayerEntries("hidden", {{"OFFSETY", "2"}, {"VISIBLE", "0"}})));
    map.layers.push_back(emptyLayer({{"NAME", "objects"}}));
    // Object 0 stands lower than object 1 and overlaps it: drawn last by y.
    map.objects.push_back(tileObject(2, "4", "9", "4"));
    // This object fills columns 0 to 7 of rows 0 to 7, while object 0 fills columns 4 to 11 of
    // rows 1 to 8. They share columns 4 to 7, and the colour found there tells which was drawn
    // last.
    map.objects.push_back(tileObject(2, "0", "8", "5"));
    // If this object were drawn, it would turn columns 8 to 15 grey, so the yellow at the end of
    // row 1 shows that it was left out.
    map.objects.push_back(tileObject(2, "8", "8", "6", {{"VISIBLE", "0"}}));
    MadeObject box;
    box.layerIndex = 2;
    box.entries = {{"X", "0"}, {"Y", "0"}, {"SHAPE", "rectangle"}, {"WIDTH", "16"}, {"HEIGHT", "8"}};
    map.objects.push_back(box);
    const std::vector<std::string> byY = drawnLetters(map, {});
    // An ASSERT, because the lines below read rows 1 and 8 and must not run on a shorter picture.
    ASSERT_EQ(byY.size(), 10u);  // 8 rows and the hidden layer's offset
    EXPECT_EQ(byY[1], "CCCCkMMMMMMWYYYY");
    EXPECT_EQ(byY[8], "....MMMMMM##....");
    // The same map with one more entry. In index order object 1 comes last and its cyan covers
    // object 0's left part, marker included.
    map.layers[2].entries.emplace_back("DRAWORDER", "index");
    const std::vector<std::string> byIndex = drawnLetters(map, {});
    EXPECT_EQ(byIndex[1], "CCCCCCCCMMMWYYYY");

    RenderOptions onlyGround;
    // The object layer is not named, so row 1 shows the ground's tiles with nothing over them. Row
    // 8 lies in the strip that the hidden layer's offset adds, where that layer's tiles would show
    // if naming it made it visible.
    onlyGround.layers = {"ground", "hidden"};
    const std::vector<std::string> ground = drawnLetters(map, {}, onlyGround);
    EXPECT_EQ(ground[1], "BBBBBBBBYYYYYYYY");
    EXPECT_EQ(ground[8], "................");  // selected, but hidden
}

// --collision draws each value's colour over its cells and lists the
// values; --scale enlarges every pixel; the background fills the picture.
TEST(MapRender, CollisionScaleAndBackground)
{
    MadeMap map = gridMap("orthogonal", 8, 8, {{"BACKGROUNDCOLOR", "#102030"}});
    // A cell word carries the tile in its low half and the collision value in its high half. The
    // second cell is tile 3 with value 5; the first is empty with value 0, which must not appear
    // in the legend.
    map.layers.push_back(tileLayer(2, 1, {0, 3 | 5u << 16}, tileLayerEntries("ground")));
    RenderOptions options;
    options.collision = true;
    options.scale = 2;
    TempDir dir;
    MapPicture result;
    std::string message;
    // The checks below read pixels and legend entries at fixed places, so a failed draw, a wrong
    // size or an empty legend has to end the test first.
    ASSERT_TRUE(renderMade(dir, map, {}, options, result, message)) << message;
    ASSERT_EQ(result.picture.width, 32u);
    ASSERT_EQ(result.picture.height, 16u);
    // The first cell is empty, so the background shows through it, fully opaque. At scale 2 that
    // cell covers 16 x 16 pixels, and 0, 0 and 15, 15 are its opposite corners.
    EXPECT_EQ(pixel(result.picture, 0, 0), 0x102030FFu);
    EXPECT_EQ(pixel(result.picture, 15, 15), 0x102030FFu);
    ASSERT_EQ(result.legend.size(), 1u);
    EXPECT_EQ(result.legend[0].value, 5u);
    EXPECT_EQ(result.legend[0].cells, 1u);
    // The yellow tile with the value's colour over it, each pixel twice.
    const Colour c = result.legend[0].colour;
    // Blends one channel by the overlay's alpha over an opaque pixel. Adding 127 before the
    // division rounds to the nearest whole number. Where both colours are 255 the result is 255 at
    // any alpha.
    const auto mixed = [&](uint32_t under, uint8_t over) {
        return (over * c.a + under * (255 - c.a) + 127) / 255;
    };
    // Yellow lies underneath, hence 255, 255 and 0 as the channels to blend with.
    const uint32_t expected = mixed(255, c.r) << 24 | mixed(255, c.g) << 16 | mixed(0, c.b) << 8 | 255;
    // Halved, these points fall on the tile's columns 1 and 6 and its rows 1 and 5, clear of the
    // markers and the half transparent corner. The red channel alone is compared, and one step of
    // difference is allowed for rounding.
    for (uint32_t x : {18u, 19u, 29u})
        for (uint32_t y : {2u, 3u, 11u})
            EXPECT_NEAR(double(pixel(result.picture, x, y) >> 24), double(expected >> 24), 1)
                << x << "," << y;
    // Both points come from the same unscaled pixel, 8, 0, so they must be equal if the scaling
    // repeats pixels and does not smooth them.
    EXPECT_EQ(pixel(result.picture, 16, 0), pixel(result.picture, 17, 1));
}

// Each map that cannot be drawn is refused in one line, with no picture.
TEST(MapRender, RefusalsNameTheMapAndWhatIsWrong)
{
    // Each refused map starts as one that can be drawn, or nearly so, and differs in the one thing
    // its case is about. The default cells are the blue and yellow tiles used above.
    const auto withLayer = [](Entries entries, std::vector<uint32_t> cells = {2, 3}) {
        return oneLayerMap(std::move(cells), std::move(entries));
    };
    MadeMap plain = withLayer(tileLayerEntries("ground"));
    // Without its own entries the map has no orientation, though its layer still names an image.
    // The refusal must come from the map's list.
    plain.entries.clear();
    MadeMap missing = withLayer(tileLayerEntries("ground"));
    missing.layers[0].entries[2].second = "gone.png";
    MadeMap badNumber = withLayer(tileLayerEntries("ground", {{"OPACITY", "half"}}));
    MadeMap noTileset = withLayer({{"NAME", "mixed"}});
    MadeMap noColumns = withLayer({{"NAME", "ground"},
                                   {"TILESET", "t"},
                                   {"IMAGE", "tiles.png"},
                                   {"TILEWIDTH", "8"},
                                   {"TILEHEIGHT", "8"}});
    // The second layer holds one object, whose TILESET entry at index 7 is changed to a name that
    // the ground layer does not use.
    MadeMap strangeTileset = withLayer(tileLayerEntries("ground"));
    strangeTileset.layers.push_back(emptyLayer({{"NAME", "objects"}}));
    strangeTileset.objects.push_back(tileObject(1, "0", "8", "1"));
    strangeTileset.objects[0].entries[7].second = "trees";
    MadeMap onlyObjects = gridMap("orthogonal", 8, 8);
    onlyObjects.layers.push_back(emptyLayer({{"NAME", "objects"}}));
    // Only the text entry changes. The flag in the header still says orthogonal, so the refusal
    // has to come from reading the entry.
    MadeMap badOrientation = withLayer(tileLayerEntries("ground"));
    badOrientation.entries[0].second = "diagonal";
    MadeMap collection =
        withLayer({{"NAME", "ground"}, {"TILESET", "c"}, {"TILEWIDTH", "8"}, {"TILEHEIGHT", "8"}});
    // The first cell holds tile 2, whose animation starts with tile 1, and tile 1 has no image.
    // The message therefore names tile 1 and not the tile stored in the cell.
    collection.layers[0].tileLists = {{}, {}, {{"ANIMATION", "1:100"}}, {}};
    // The offset matters here: with a tile width of 0 the cells add nothing, but the picture would
    // still be 4 pixels wide. The check for an empty picture would let that pass, so the cell size
    // needs a refusal of its own.
    MadeMap noSize = withLayer(tileLayerEntries("ground", {{"OFFSETX", "4"}}));
    noSize.tileWidth = 0;

    // The maps are held by reference. The last case binds a temporary, and brace initialisation of
    // an aggregate keeps such a temporary alive as long as the array itself.
    const struct {
        const char* label;
        const MadeMap& map;
        std::vector<std::string> layers;
        std::string message;
    } cases[] = {
        {"converted without --details",
         plain,
         {},
         "test.wmap names no tileset images; convert it with mapbake --details\n"},
        {"a missing image",
         missing,
         {},
         "test.wmap: cannot read image DIR/gone.png: No such file or directory\n"},
        {"a look that is no number",
         badNumber,
         {},
         "test.wmap: layer 0 \"ground\" has a bad OPACITY: \"half\"\n"},
        {"tiles of no tileset",
         noTileset,
         {},
         "test.wmap: layer 0 \"mixed\" has tiles but names no tileset to cut them from\n"},
        {"a sheet without its columns",
         noColumns,
         {},
         "test.wmap: layer 0 \"ground\" has no COLUMNS entry\n"},
        {"a tile object of a tileset no layer draws",
         strangeTileset,
         {},
         "test.wmap: object 0 shows a tile of tileset \"trees\", which no layer of the map draws\n"},
        {"nothing to draw",
         onlyObjects,
         {},
         "test.wmap: the map has nothing to draw: its picture would be 0 x 0 pixels\n"},
        {"an orientation the editor lacks",
         badOrientation,
         {},
         "test.wmap: the map has a bad ORIENTATION: \"diagonal\"\n"},
        {"a collection tile without an image",
         collection,
         {},
         "test.wmap: tile 1 of layer 0 \"ground\" names no image\n"},
        {"cells of no size", noSize, {}, "test.wmap: the map's tiles of 0 x 8 pixels cannot be drawn\n"},
        {"a layer name not in the map",
         withLayer(tileLayerEntries("ground")),
         {"roof"},
         "test.wmap: no layer is named \"roof\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        RenderOptions options;
        options.layers = c.layers;
        MapPicture result;
        std::string message;
        // A false result alone does not prove the right refusal, so the whole message is compared
        // as well.
        EXPECT_FALSE(renderMade(dir, c.map, {}, options, result, message));
        std::string expected = c.message;
        // The directory's path is known only at run time, so the expected text holds DIR in its
        // place. Just the missing image case contains it; the other messages are compared as
        // written.
        const size_t at = expected.find("DIR");
        if (at != std::string::npos)
            expected.replace(at, 3, dir.path);
        EXPECT_EQ(message, expected);
        // A refusal must not hand back a partly drawn picture.
        EXPECT_TRUE(result.picture.pixels.empty());
    }
}

// Tile objects on an isometric map (positions along its axes, anchored at
// their bottom centre, turned about it) and with a tileset's alignment and
// tile offset, which grows with the object's size.
TEST(MapRender, TileObjectsAnchoredAsTheEditorAnchorsThem)
{
    // Each inner list holds five values in the order given beside it, and the loop reads them by
    // index, so none may be left out. Every object is 8 pixels high.
    struct Case {
        const char* name;
        MadeMap map;
        std::vector<std::vector<const char*>> objects;  // x, y, width, tile, rotation
        Entries looks;
        std::vector<std::string> expected;
    };
    // On the isometric map both axes count 4 pixels a cell. The object at 4, 4 stands at cell 1,
    // 1, which is 12, 4 in the picture, and being centred on that point it fills columns 8 to 15
    // of rows 0 to 3, its upper half cut off. In the second case the 16 wide object doubles the
    // horizontal offset: centred it starts at 12, 8, and the offset of 2, 2 moves it to 14, 10.
    std::vector<Case> cases = {
        {"isometric",
         gridMap("isometric", 8, 4),
         {{"4", "4", "8", "1", "0"}, {"8", "0", "8", "2", "0"}, {"12", "8", "8", "3", "90"}},
         {},
         {
             "........GGGGGGGGBBBBBBBB....",
             "........GGGGGGGGBBBBBBBB....",
             "........GGGGGG##BBBBBB##....",
             "........GGGGGG##BBBBBB##....",
             "............................",
             "............................",
             "................YYYYYYYk....",
             "................YYYYYYYY....",
             "................YYYYYYYY....",
             "................YYYYYYYY....",
             "................YYYYYYYY....",
             "................YYYYYYYY....",
             "................##YYYYYY....",
             "................##YYYYYW....",
         }},
        {"centred, offset",
         gridMap("orthogonal", 8, 8),
         {{"8", "8", "8", "1", "0"}, {"20", "12", "16", "2", "0"}},
         {{"TILEOFFSETX", "1"}, {"TILEOFFSETY", "2"}},
         {
             "................................", "................................",
             "................................", "................................",
             "................................", "................................",
             ".....kGGGGGGW...................", ".....GGGGGGGG...................",
             ".....GGGGGGGG...................", ".....GGGGGGGG...................",
             ".....GGGGGGGG.kkBBBBBBBBBBBBWW..", ".....GGGGGGGG.BBBBBBBBBBBBBBBB..",
             ".....GGGGGG##.BBBBBBBBBBBBBBBB..", ".....GGGGGG##.BBBBBBBBBBBBBBBB..",
             "..............BBBBBBBBBBBBBBBB..", "..............BBBBBBBBBBBBBBBB..",
             "..............BBBBBBBBBBBB####..", "..............BBBBBBBBBBBB####..",
             "................................", "................................",
             "................................", "................................",
             "................................", "................................",
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cells are empty, but the layer is needed for the picture's size and because an
        // object can only show tiles of a tileset that some layer names. The tile offset is passed
        // here since it belongs to the tileset.
        c.map.layers.push_back(
            tileLayer(4, 3, std::vector<uint32_t>(12, 0), tileLayerEntries("ground", c.looks)));
        c.map.layers.push_back(emptyLayer({{"NAME", "o"}}));
        for (const auto& o : c.objects) {
            MadeObject object;
            object.layerIndex = 1;
            object.entries = {{"NAME", ""},       {"X", o[0]},     {"Y", o[1]},
                              {"SHAPE", "tile"},  {"WIDTH", o[2]}, {"HEIGHT", "8"},
                              {"ROTATION", o[4]}, {"TILE", o[3]},  {"TILESET", "t"}};
            // The isometric case carries no ALIGNMENT entry, so it tests the default anchor for
            // that orientation, while the orthogonal case tests an explicit one.
            if (c.map.orthogonal)
                object.entries.emplace_back("ALIGNMENT", "center");
            c.map.objects.push_back(object);
        }
        expectPicture(c.map, c.expected);
    }
}
