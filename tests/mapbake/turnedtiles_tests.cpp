// --turned-tiles: every turned form of a tile that a map uses becomes a tile
// of its own in a new image beside the map file. The images are built by
// hand (pngfixture.h), the forms the tests expect are drawn by the tests'
// own routine (whole-tile transposes and mirrors, in the editor's order),
// and what mapbake writes is taken apart without libpng.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mapbakerun.h"
#include "pngfixture.h"

namespace {

constexpr uint32_t kH = 0x80000000;
constexpr uint32_t kV = 0x40000000;
constexpr uint32_t kD = 0x20000000;
constexpr uint32_t kRotate120 = 0x10000000;

// The eight flip combinations, in the order the tests' maps use them.
const uint32_t kAllFlips[8] = {0, kH, kV, kH | kV, kD, kD | kH, kD | kV, kD | kH | kV};

// The grid of a tileset image, and the extra pixels below its last row.
struct Grid {
    uint32_t tileWidth = 4;
    uint32_t tileHeight = 4;
    uint32_t columns = 2;
    uint32_t rows = 2;
    uint32_t spacing = 0;
    uint32_t margin = 0;
    uint32_t strip = 0;  // pixels below the last full row

    uint32_t width() const { return margin + columns * tileWidth + (columns - 1) * spacing; }
    uint32_t height() const { return margin + rows * tileHeight + (rows - 1) * spacing + strip; }
    // The top left pixel of tile id's place in the grid.
    uint32_t left(uint32_t id) const { return margin + id % columns * (tileWidth + spacing); }
    uint32_t top(uint32_t id) const { return margin + id / columns * (tileHeight + spacing); }
};

// An RGBA image whose every pixel differs from its neighbours, so a wrongly
// placed or turned pixel shows.
RawPng variedImage(uint32_t width, uint32_t height)
{
    RawPng png;
    png.width = width;
    png.height = height;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            png.samples.push_back((x * 37 + y * 11 + 5) % 256);
            png.samples.push_back((y * 53 + x * 3 + 17) % 256);
            png.samples.push_back((x * y * 7 + 101) % 256);
            png.samples.push_back(255 - (x + y) % 3);
        }
    }
    return png;
}

// Pixels as rows of RGBA words, for whole-tile operations.
using Pixels = std::vector<std::vector<uint32_t>>;

Pixels cut(const Bytes& rgba, uint32_t imageWidth, uint32_t left, uint32_t top, uint32_t width,
           uint32_t height)
{
    Pixels tile(height, std::vector<uint32_t>(width));
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = (size_t{top + y} * imageWidth + left + x) * 4;
            tile[y][x] = uint32_t{rgba[at]} << 24 | uint32_t{rgba[at + 1]} << 16 |
                         uint32_t{rgba[at + 2]} << 8 | rgba[at + 3];
        }
    }
    return tile;
}

// A tile as the editor draws it with flags: transposed over its main
// diagonal, then mirrored left to right, then top to bottom.
Pixels turned(Pixels tile, uint32_t flags)
{
    if (flags & kD) {
        Pixels transposed(tile[0].size(), std::vector<uint32_t>(tile.size()));
        for (size_t y = 0; y < tile.size(); ++y)
            for (size_t x = 0; x < tile[y].size(); ++x)
                transposed[x][y] = tile[y][x];
        tile = transposed;
    }
    if (flags & kH)
        for (auto& row : tile)
            std::reverse(row.begin(), row.end());
    if (flags & kV)
        std::reverse(tile.begin(), tile.end());
    return tile;
}

Pixels gridTile(const Bytes& rgba, uint32_t imageWidth, const Grid& grid, uint32_t id)
{
    return cut(rgba, imageWidth, grid.left(id), grid.top(id), grid.tileWidth, grid.tileHeight);
}

std::string csvOf(const std::vector<uint32_t>& cells)
{
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i)
        text += (i ? "," : "") + std::to_string(cells[i]);
    return text;
}

std::string tilesetElement(const Grid& grid, const std::string& image, const std::string& extra = "",
                           const std::string& name = "walls", int firstGid = 1)
{
    return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"" + name + "\" tilewidth=\"" +
           std::to_string(grid.tileWidth) + "\" tileheight=\"" + std::to_string(grid.tileHeight) +
           "\" spacing=\"" + std::to_string(grid.spacing) + "\" margin=\"" + std::to_string(grid.margin) +
           "\"><image source=\"" + image + "\" width=\"" + std::to_string(grid.width()) + "\" height=\"" +
           std::to_string(grid.height()) + "\"" + extra +
           "/><tile id=\"1\"><properties><property name=\"kind\" value=\"wall\"/></properties></tile></tileset>";
}

std::string layerElement(const std::string& name, uint32_t width, uint32_t height,
                         const std::vector<uint32_t>& cells)
{
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"><data encoding=\"csv\">" + csvOf(cells) + "</data></layer>";
}

std::string mapDocument(const std::string& body, const std::string& orientation = "orthogonal",
                        const std::string& extra = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"" + orientation +
           "\" width=\"10\" height=\"1\" tilewidth=\"4\" tileheight=\"4\"" + extra + ">" + body + "</map>\n";
}

// mapbake run in dir, so that the paths of args are taken from there.
RunResult mapbakeIn(const TempDir& dir, const std::vector<std::string>& args)
{
    RunOptions inDir;
    inDir.workingDirectory = dir.path;
    return mapbake(args, inDir);
}

// mapbake --turned-tiles with options on map.tmx, writing out.wmap.
std::vector<std::string> turnedArgs(const std::vector<std::string>& options)
{
    std::vector<std::string> args = {"--turned-tiles"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"map.tmx", "out.wmap"});
    return args;
}

// Runs mapbake --turned-tiles (and options) in dir on the map text as
// map.tmx, writing out.wmap; the run must succeed.
Converted convertTurned(const TempDir& dir, const std::string& document,
                        const std::vector<std::string>& options = {})
{
    writeText(dir.file("map.tmx"), document);
    Converted c;
    c.run = mapbakeIn(dir, turnedArgs(options));
    EXPECT_EQ(c.run.status, 0) << c.run.err;
    if (c.run.status != 0)
        return c;
    c.file = readBytes(dir.file("out.wmap"));
    c.map = expectWellFormed(c.file, decodeMapFile);
    return c;
}

UnpackedPng unpackWritten(const std::string& path)
{
    UnpackedPng png;
    std::string why;
    EXPECT_TRUE(pathExists(path)) << path;
    if (pathExists(path)) {
        EXPECT_TRUE(unpackRgbaPng(readBytes(path), png, why)) << path << ": " << why;
    }
    return png;
}

struct GridCase {
    const char* name;
    Grid grid;
    uint32_t firstForm;  // F, worked out by hand
};

// Each grid with every flip combination of tile 1 and one of tile 3 met
// twice: the forms follow F in the order first met, each drawn as the
// editor draws it, the original pixels stay as they were, the tile
// property table grows, the layer names the new image and nothing warns.
TEST(MapbakeTurnedTiles, EveryFlipCombinationBecomesAFormAsTheEditorDrawsIt)
{
    const GridCase cases[] = {
        {"plain", Grid{}, 4},
        // 8 x 9 pixels count 4 tiles today; the strip of 1 pixel below
        // row 1 makes row 3 the first that lies wholly below the image.
        {"strip below the last row", Grid{4, 4, 2, 2, 0, 0, 1}, 6},
        // 11 x 13 pixels with 4 x 4 tiles count 8 tiles today, more than
        // the grid's 4: F is the first id of a row at or past 8.
        {"spacing and margin", Grid{4, 4, 2, 2, 1, 2, 2}, 8},
        {"one column", Grid{4, 4, 1, 4, 0, 0, 0}, 4},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RawPng source = variedImage(c.grid.width(), c.grid.height());
        writeBytes(dir.file("walls.png"), buildPng(source));
        std::vector<uint32_t> cells;
        for (uint32_t flags : kAllFlips)
            cells.push_back(2 | flags);
        cells.push_back(4 | kH);
        cells.push_back(4 | kH);
        const Converted c1 = convertTurned(
            dir, mapDocument(tilesetElement(c.grid, "walls.png") + layerElement("wall", 10, 1, cells)));
        EXPECT_EQ(warningsOf(c1.run.err), "");
        ASSERT_EQ(c1.map.layers.size(), 1u);
        const MapLayer& layer = c1.map.layers[0];
        std::vector<uint32_t> expectedCells = {1};
        for (uint32_t k = 0; k < 8; ++k)
            expectedCells.push_back(c.firstForm + k);
        expectedCells.push_back(c.firstForm + 7);
        EXPECT_EQ(layer.tiles, expectedCells);
        EXPECT_EQ(mapPropertyList(c1.map, layer.propertiesRef),
                  (MapPropertyList{{"NAME", "wall"}, {"TILESET", "walls"}, {"IMAGE", "out-turned-0.png"}}));

        // The table: the tiles as counted, empty lists up to F, and each
        // form with its original's list, the same refs.
        ASSERT_EQ(layer.tileCount, c.firstForm + 8);
        const uint32_t wallList = layer.tileProperties[1];
        EXPECT_EQ(mapPropertyList(c1.map, wallList), (MapPropertyList{{"kind", "wall"}}));
        for (uint32_t k = 0; k < 7; ++k)
            EXPECT_EQ(layer.tileProperties[c.firstForm + k], wallList) << k;
        EXPECT_EQ(mapPropertyList(c1.map, layer.tileProperties[c.firstForm + 7]), MapPropertyList{});
        for (uint32_t id = 4; id < c.firstForm; ++id)
            EXPECT_NE(layer.tileProperties[id], wallList) << id;

        // The whole new image: the original, each form in its grid place,
        // every other pixel transparent.
        const UnpackedPng baked = unpackWritten(dir.file("out-turned-0.png"));
        ASSERT_EQ(baked.width, c.grid.width());
        ASSERT_EQ(baked.height, c.grid.top(c.firstForm + 7) + c.grid.tileHeight);
        EXPECT_EQ(baked.texts.at("Software"), "mapbake");
        const Bytes original = expectedRgba(source);
        Bytes expected(size_t{baked.width} * baked.height * 4, 0);
        std::copy(original.begin(), original.end(), expected.begin());
        for (uint32_t k = 0; k < 8; ++k) {
            const Pixels form = turned(gridTile(original, source.width, c.grid, k < 7 ? 1 : 3),
                                       k < 7 ? kAllFlips[k + 1] : kH);
            const uint32_t left = c.grid.left(c.firstForm + k);
            const uint32_t top = c.grid.top(c.firstForm + k);
            for (uint32_t y = 0; y < c.grid.tileHeight; ++y) {
                for (uint32_t x = 0; x < c.grid.tileWidth; ++x) {
                    const size_t at = (size_t{top + y} * baked.width + left + x) * 4;
                    for (int b = 0; b < 4; ++b)
                        expected[at + static_cast<size_t>(b)] =
                            static_cast<uint8_t>(form[y][x] >> (24 - 8 * b));
                }
            }
        }
        EXPECT_TRUE(baked.pixels == expected);
    }
}

// Palette (with tRNS transparency) and grey images, and a tileset "trans"
// colour: the new image shows them as the editor does, in 8-bit RGBA.
TEST(MapbakeTurnedTiles, PaletteGreyAndTransparentColourImagesAreBakedAsShown)
{
    const Grid grid;
    RawPng palette;
    palette.width = grid.width();
    palette.height = grid.height();
    palette.colourType = 3;
    palette.bitDepth = 4;
    for (int i = 0; i < 16; ++i)
        palette.palette.insert(
            palette.palette.end(),
            {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 9), static_cast<uint8_t>(i * 5)});
    palette.transparency = {0, 128};
    RawPng grey;
    grey.width = grid.width();
    grey.height = grid.height();
    grey.colourType = 0;
    grey.bitDepth = 2;
    for (uint32_t i = 0; i < grid.width() * grid.height(); ++i) {
        palette.samples.push_back((i * 7) % 16);
        grey.samples.push_back((i * 3) % 4);
    }
    RawPng keyed = variedImage(grid.width(), grid.height());
    // Every pixel of the top row of tile 1 is the key colour #ff00ff.
    for (uint32_t x = 4; x < 8; ++x) {
        keyed.samples[x * 4] = 255;
        keyed.samples[x * 4 + 1] = 0;
        keyed.samples[x * 4 + 2] = 255;
    }
    struct ImageCase {
        const char* name;
        RawPng png;
        std::string trans;
    };
    const ImageCase cases[] = {
        {"palette", palette, ""}, {"grey", grey, ""}, {"trans colour", keyed, "ff00ff"}};
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("walls.png"), buildPng(c.png));
        const std::string extra = c.trans.empty() ? "" : " trans=\"" + c.trans + "\"";
        const Converted converted =
            convertTurned(dir, mapDocument(tilesetElement(grid, "walls.png", extra) +
                                           layerElement("wall", 2, 1, {2 | kD | kH, 1 | kV})));
        EXPECT_EQ(converted.map.layers[0].tiles, (std::vector<uint32_t>{4, 5}));
        Bytes shown = expectedRgba(c.png);
        for (size_t i = 0; !c.trans.empty() && i < shown.size(); i += 4) {
            if (shown[i] == 255 && shown[i + 1] == 0 && shown[i + 2] == 255)
                shown[i + 3] = 0;
        }
        const UnpackedPng baked = unpackWritten(dir.file("out-turned-0.png"));
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), baked.pixels.begin()));
        EXPECT_EQ(gridTile(baked.pixels, baked.width, grid, 4),
                  turned(gridTile(shown, grid.width(), grid, 1), kD | kH));
        EXPECT_EQ(gridTile(baked.pixels, baked.width, grid, 5),
                  turned(gridTile(shown, grid.width(), grid, 0), kV));
    }
}

const char kFlipWarning[] = "map.tmx: warning: layer \"wall\": ";

struct UnbakedCase {
    const char* name;
    Grid grid;
    std::string orientation;
    std::string image;  // the file the tileset names, written as walls.png's bytes unless "missing"
    Bytes imageBytes;
    std::vector<uint32_t> cells;
    std::vector<uint32_t> expectedCells;
    std::string warnings;  // after "map.tmx: warning: layer "wall": "
};

// Forms that cannot be baked: the cell is stored unflipped with the
// warning of a run without the option, ending in the reason; the other
// cells of the layer are baked.
TEST(MapbakeTurnedTiles, FormsThatCannotBeBakedWarnWithTheirReason)
{
    const Grid square;
    const Grid wide{8, 4, 2, 2, 0, 0, 0};
    const Bytes squarePng = buildPng(variedImage(square.width(), square.height()));
    const Bytes widePng = buildPng(variedImage(wide.width(), wide.height()));
    const std::string one =
        "1 tile is flipped or rotated; a map file cannot hold that, so it is stored unflipped ";
    const std::string many =
        " tiles are flipped or rotated; a map file cannot hold that, so they are stored unflipped ";
    const std::vector<UnbakedCase> cases = {
        {"diagonal flip of tiles that are not square",
         wide,
         "orthogonal",
         "walls.png",
         widePng,
         {2 | kD, 2 | kH, 3 | kD | kV, 2 | kH},
         {1, 4, 2, 4},
         "2" + many + "(the first at column 0, row 0): its tiles are not square\n"},
        {"hexagonal rotations",
         square,
         "hexagonal",
         "walls.png",
         squarePng,
         {2 | kD, 2 | kRotate120, 2 | kH | kV, 3 | kV},
         {1, 1, 4, 5},
         "2" + many +
             "(the first at column 0, row 0): a hexagonal map turns it by 60 or 120 degrees, which no tile "
             "of the grid can show\n"},
        {"tile outside the image",
         square,
         "orthogonal",
         "walls.png",
         squarePng,
         // The tileset counts 4 tiles; tile 4 lies below the image.
         {5 | kH, 2 | kH},
         {4, 4},
         "1" + one.substr(1) + "(at column 0, row 0): the tile lies outside its tileset's image\n"},
        {"image not PNG",
         square,
         "orthogonal",
         "walls.bmp",
         toBytes("BM not a PNG"),
         {2 | kH, 0, 3 | kV},
         {1, 0, 2},
         "2" + many + "(the first at column 0, row 0): only PNG images can be turned\n"},
        {"image missing",
         square,
         "orthogonal",
         "missing.png",
         {},
         {0, 2 | kH},
         {0, 1},
         "1" + one.substr(1) +
             "(at column 1, row 0): its image \"missing.png\" cannot be read: No such file or directory\n"},
        {"damaged image",
         square,
         "orthogonal",
         "walls.png",
         Bytes(squarePng.begin(), squarePng.begin() + 40),
         {2 | kH},
         {1},
         "READ:damaged PNG image ("},
        // A header that claims 100000 x 100000 pixels in a file of a few
        // hundred bytes is refused before anything is allocated for it.
        {"image lying about its size",
         square,
         "orthogonal",
         "walls.png",
         withDeclaredSize(squarePng, 100000, 100000),
         {2 | kH},
         {1},
         "READ:image too large (100000 x 100000 pixels)\n"},
        // The editor draws no 120-degree rotation on a map that is not
        // hexagonal, so the tile is its own.
        {"120-degree flag off a hexagonal map",
         square,
         "orthogonal",
         "walls.png",
         squarePng,
         {2 | kRotate120, 2 | kRotate120 | kH},
         {1, 4},
         ""},
    };
    for (const UnbakedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.image != "missing.png")
            writeBytes(dir.file(c.image), c.imageBytes);
        std::vector<uint32_t> cells = c.cells;
        const std::string extra =
            c.orientation == "hexagonal" ? " staggeraxis=\"y\" staggerindex=\"odd\" hexsidelength=\"2\"" : "";
        const Converted converted = convertTurned(
            dir, mapDocument(tilesetElement(c.grid, c.image) +
                                 layerElement("wall", static_cast<uint32_t>(cells.size()), 1, cells),
                             c.orientation, extra));
        ASSERT_EQ(converted.map.layers.size(), 1u);
        EXPECT_EQ(converted.map.layers[0].tiles, c.expectedCells);
        const std::string warnings = warningsOf(converted.run.err);
        if (c.warnings.rfind("READ:", 0) == 0) {
            // The reason of the PNG reader, after the file's name.
            const std::string start =
                kFlipWarning + one + "(at column 0, row 0): its image \"walls.png\" cannot be read: ";
            EXPECT_EQ(warnings.rfind(start + c.warnings.substr(5), 0), 0u) << warnings;
            EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
        } else if (c.warnings.empty()) {
            EXPECT_EQ(warnings, "");
        } else {
            EXPECT_EQ(warnings, kFlipWarning + c.warnings);
        }
        const bool anyBaked =
            std::any_of(c.expectedCells.begin(), c.expectedCells.end(), [](uint32_t id) { return id >= 4; });
        EXPECT_EQ(pathExists(dir.file("out-turned-0.png")), anyBaked);
    }
}

// A layer of tiles from two tilesets has no tileset to turn them with
// unless it is split, when each part's tiles turn in their own tileset's
// image.
TEST(MapbakeTurnedTiles, MixedLayersTurnOnlyWhenSplit)
{
    const Grid grid;
    TempDir dir;
    writeBytes(dir.file("walls.png"), buildPng(variedImage(grid.width(), grid.height())));
    writeBytes(dir.file("trees.png"), buildPng(variedImage(grid.width(), grid.height())));
    const std::string document =
        mapDocument(tilesetElement(grid, "walls.png") + tilesetElement(grid, "trees.png", "", "trees", 5) +
                    layerElement("wall", 4, 1, {2 | kH, 6 | kV, 6 | kV, 1}));
    const Converted plain = convertTurned(dir, document);
    EXPECT_EQ(plain.map.layers[0].tiles, (std::vector<uint32_t>{1, 5, 5, 0}));
    EXPECT_NE(
        warningsOf(plain.run.err)
            .find("layer \"wall\": 3 tiles are flipped or rotated; a map file cannot hold that, so they "
                  "are stored unflipped (the first at column 0, row 0): the layer has no tileset\n"),
        std::string::npos)
        << plain.run.err;
    EXPECT_FALSE(pathExists(dir.file("out-turned-0.png")));

    const Converted split = convertTurned(dir, document, {"--split-mixed-layers"});
    ASSERT_EQ(split.map.layers.size(), 2u);
    EXPECT_EQ(split.map.layers[0].tiles, (std::vector<uint32_t>{4, 0, 0, 5}));
    EXPECT_EQ(split.map.layers[1].tiles, (std::vector<uint32_t>{0, 4, 4, 0}));
    EXPECT_EQ(mapPropertyList(split.map, split.map.layers[1].propertiesRef),
              (MapPropertyList{{"NAME", "wall"}, {"TILESET", "trees"}, {"IMAGE", "out-turned-1.png"}}));
    EXPECT_EQ(warningsOf(split.run.err),
              "map.tmx: warning: layer \"wall\" uses 2 tilesets; stored as 2 layers, one per tileset\n");
    EXPECT_EQ(unpackWritten(dir.file("out-turned-0.png")).height, 12u);
    EXPECT_EQ(unpackWritten(dir.file("out-turned-1.png")).height, 12u);
}

// Forms are numbered per tileset across layers: a form met again in a
// later layer keeps its id, and every layer bound to the tileset (one
// with no turned tile too) gets the grown table and the new image; a
// collision layer's flags stay warned of, since its values are not drawn.
TEST(MapbakeTurnedTiles, LayersShareTheirTilesetsForms)
{
    const Grid grid;
    TempDir dir;
    writeBytes(dir.file("walls.png"), buildPng(variedImage(grid.width(), grid.height())));
    const Converted c = convertTurned(dir, mapDocument(tilesetElement(grid, "walls.png") +
                                                       layerElement("floor", 3, 1, {2, 3, 4}) +
                                                       layerElement("wall", 3, 1, {2 | kV, 3 | kH, 2 | kV}) +
                                                       layerElement("collision", 3, 1, {1 | kH, 0, 0}) +
                                                       layerElement("roof", 3, 1, {3 | kH, 4 | kD, 2 | kV})));
    ASSERT_EQ(c.map.layers.size(), 3u);
    EXPECT_EQ(c.map.layers[0].tiles, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(c.map.layers[1].tiles, (std::vector<uint32_t>{4, 5, 4}));
    EXPECT_EQ(c.map.layers[2].tiles, (std::vector<uint32_t>{5, 6, 4}));
    for (const MapLayer& layer : c.map.layers) {
        EXPECT_EQ(layer.tileCount, 7u);
        EXPECT_EQ(mapPropertyList(c.map, layer.propertiesRef)[2],
                  (std::pair<std::string, std::string>{"IMAGE", "out-turned-0.png"}));
    }
    EXPECT_EQ(
        warningsOf(c.run.err),
        "map.tmx: warning: layer \"collision\": 1 tile is flipped or rotated; a map file cannot hold that, so "
        "it is stored unflipped (at column 0, row 0)\n");
    // Two rows of forms below the two of the image.
    EXPECT_EQ(unpackWritten(dir.file("out-turned-0.png")).height, 16u);
}

// A map file stores a tileset's first tile as 0, like an empty cell, so an
// unturned first tile becomes a form of its own: its pixels unchanged,
// numbered with the turned forms in the order first met and sharing tile
// 0's list. A turned first tile is a turned form; a folded collision
// layer's first tiles still add nothing, and empty cells stay 0.
TEST(MapbakeTurnedTiles, FirstTileBecomesAFormOfItsOwn)
{
    const Grid grid;
    TempDir dir;
    const RawPng source = variedImage(grid.width(), grid.height());
    writeBytes(dir.file("walls.png"), buildPng(source));
    std::string tileset = tilesetElement(grid, "walls.png");
    tileset.insert(
        tileset.find("</tileset>"),
        "<tile id=\"0\"><properties><property name=\"kind\" value=\"grass\"/></properties></tile>");
    const std::string document = mapDocument(tileset + layerElement("ground", 4, 1, {1, 2 | kH, 1 | kV, 1}) +
                                             layerElement("collision", 4, 1, {1, 0, 2, 1}) +
                                             layerElement("top", 4, 1, {0, 1, 0, 2 | kH}));
    const Converted c = convertTurned(dir, document);
    EXPECT_EQ(warningsOf(c.run.err), "");
    ASSERT_EQ(c.map.layers.size(), 2u);
    // Forms: 4 tile 0 as it is, 5 tile 1 mirrored, 6 tile 0 upside down.
    EXPECT_EQ(c.map.layers[0].tiles, (std::vector<uint32_t>{4, 5, 6 | 1u << 16, 4}));
    EXPECT_EQ(c.map.layers[1].tiles, (std::vector<uint32_t>{0, 4, 0, 5}));
    for (const MapLayer& layer : c.map.layers) {
        SCOPED_TRACE(mapPropertyList(c.map, layer.propertiesRef)[0].second);
        ASSERT_EQ(layer.tileCount, 7u);
        EXPECT_EQ(layer.tileProperties[4], layer.tileProperties[0]);
        EXPECT_EQ(layer.tileProperties[5], layer.tileProperties[1]);
        EXPECT_EQ(layer.tileProperties[6], layer.tileProperties[0]);
        EXPECT_EQ(mapPropertyList(c.map, layer.tileProperties[4]), (MapPropertyList{{"kind", "grass"}}));
        EXPECT_EQ(mapPropertyList(c.map, layer.propertiesRef)[2],
                  (std::pair<std::string, std::string>{"IMAGE", "out-turned-0.png"}));
    }
    const UnpackedPng baked = unpackWritten(dir.file("out-turned-0.png"));
    const Bytes original = expectedRgba(source);
    ASSERT_EQ(baked.height, 16u);
    for (uint32_t id = 0; id < 4; ++id)
        EXPECT_EQ(gridTile(baked.pixels, baked.width, grid, id), gridTile(original, grid.width(), grid, id));
    EXPECT_EQ(gridTile(baked.pixels, baked.width, grid, 4), gridTile(original, grid.width(), grid, 0));
    EXPECT_EQ(gridTile(baked.pixels, baked.width, grid, 5),
              turned(gridTile(original, grid.width(), grid, 1), kH));
    EXPECT_EQ(gridTile(baked.pixels, baked.width, grid, 6),
              turned(gridTile(original, grid.width(), grid, 0), kV));

    // Without --turned-tiles the first tile is stored as 0.
    writeText(dir.file("map.tmx"), document);
    ASSERT_EQ(mapbakeIn(dir, {"map.tmx", "plain.wmap"}).status, 0);
    const DecodedMap plain = expectWellFormed(readBytes(dir.file("plain.wmap")), decodeMapFile);
    EXPECT_EQ(plain.layers[1].tiles, (std::vector<uint32_t>{0, 0, 0, 1}));

    // An image that cannot be baked leaves the first tile 0, and only the
    // turned tiles are warned of.
    TempDir other;
    writeBytes(other.file("walls.bmp"), toBytes("BM not a PNG"));
    const Converted unbaked = convertTurned(
        other, mapDocument(tilesetElement(grid, "walls.bmp") + layerElement("ground", 3, 1, {1, 2 | kH, 1})));
    EXPECT_EQ(unbaked.map.layers[0].tiles, (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(
        warningsOf(unbaked.run.err),
        "map.tmx: warning: layer \"ground\": 1 tile is flipped or rotated; a map file cannot hold that, so "
        "it is stored unflipped (at column 1, row 0): only PNG images can be turned\n");
    EXPECT_FALSE(pathExists(other.file("out-turned-0.png")));
}

// The map of a tileset walls.png (written into dir) whose layer turns tile 1
// of it, with body after the layer.
std::string wallMap(const TempDir& dir, const std::string& body = "", const std::string& image = "walls.png")
{
    const Grid grid;
    if (!pathExists(dir.file(image)))
        writeBytes(dir.file(image), buildPng(variedImage(grid.width(), grid.height())));
    return mapDocument(tilesetElement(grid, image) + layerElement("wall", 2, 1, {2 | kH, 2 | kV}) + body);
}

// The same map gives the same bytes, map file and image, run after run and
// wherever it is converted; a rerun replaces the image it wrote.
TEST(MapbakeTurnedTiles, SameMapGivesIdenticalBytes)
{
    TempDir first;
    TempDir second;
    const Converted a = convertTurned(first, wallMap(first));
    const Bytes image = readBytes(first.file("out-turned-0.png"));
    const Converted again = convertTurned(first, wallMap(first));
    const Converted b = convertTurned(second, wallMap(second));
    EXPECT_EQ(again.file, a.file);
    EXPECT_EQ(b.file, a.file);
    EXPECT_EQ(readBytes(first.file("out-turned-0.png")), image);
    EXPECT_EQ(readBytes(second.file("out-turned-0.png")), image);
    EXPECT_TRUE(temporaryFilesOf(first.file("out-turned-0.png")).empty());
}

// A map that is refused writes no image, and what stood there stays.
TEST(MapbakeTurnedTiles, RefusedMapWritesNoImage)
{
    struct RefusedCase {
        const char* name;
        std::string body;
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<RefusedCase> cases = {
        {"a layer refused after the turned one",
         "<layer name=\"late\" width=\"1\" height=\"1\"/>",
         {},
         "map.tmx: layer \"late\" has no data element\n"},
        {"--strict with a form that cannot be baked",
         layerElement("wide", 1, 1, {9 | kH}),
         {"--strict"},
         "map.tmx: warning: layer \"wide\": 1 tile is flipped or rotated; a map file cannot hold that, so it is "
         "stored unflipped (at column 0, row 0): the tile lies outside its tileset's image\n"
         "map.tmx: not converted: --strict makes the warning above an error\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeText(dir.file("map.tmx"), wallMap(dir, c.body));
        const auto before = filesBelow(dir.path);
        const RunResult r = mapbakeIn(dir, turnedArgs(c.options));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(filesBelow(dir.path), before);
    }
}

// An image of the turned forms' name that mapbake did not write, and the
// tileset's own image, are never replaced; the map is then not converted.
TEST(MapbakeTurnedTiles, ImagesNotOursAreLeftAlone)
{
    struct TheirsCase {
        const char* name;
        Bytes bytes;
    };
    RawPng marked = variedImage(2, 2);
    marked.texts = {{"Software", "GIMP"}};
    const std::vector<TheirsCase> cases = {
        {"a PNG of another program", buildPng(marked)},
        {"a PNG without a mark", buildPng(variedImage(2, 2))},
        {"not an image", toBytes("notes")},
    };
    for (const TheirsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeText(dir.file("map.tmx"), wallMap(dir));
        writeBytes(dir.file("out-turned-0.png"), c.bytes);
        const auto before = filesBelow(dir.path);
        const RunResult r = mapbakeIn(dir, turnedArgs({}));
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err,
                  "out-turned-0.png exists and is not an image mapbake wrote; it is left alone (remove it "
                  "first if it is yours)\n");
        EXPECT_EQ(filesBelow(dir.path), before);
    }
    // A map whose tileset image is the name its turned forms would take.
    TempDir dir;
    writeText(dir.file("map.tmx"), wallMap(dir, "", "out-turned-0.png"));
    const auto before = filesBelow(dir.path);
    const RunResult r = mapbakeIn(dir, turnedArgs({}));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Output out-turned-0.png is the input out-turned-0.png\n");
    EXPECT_EQ(filesBelow(dir.path), before);
}

// An image that cannot be written in full fails the run: the map file is
// not replaced either, and no temporary file is left.
TEST(MapbakeTurnedTiles, FailedImageWriteLeavesEveryFileAsItWas)
{
    TempDir dir;
    // Pixels that barely compress, so the image is far larger than the map
    // file and the limit below.
    RawPng noise = variedImage(64, 64);
    uint32_t state = 2463534242u;
    for (uint32_t& sample : noise.samples) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        sample = state % 256;
    }
    writeBytes(dir.file("walls.png"), buildPng(noise));
    writeText(dir.file("map.tmx"), wallMap(dir));
    writeBytes(dir.file("out.wmap"), {});
    const auto before = filesBelow(dir.path);
    RunOptions limited;
    limited.workingDirectory = dir.path;
    limited.fileSizeLimit = 4096;
    const RunResult r = mapbake(turnedArgs({}), limited);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), "Unable to write out-turned-0.png\n") << r.err;
    EXPECT_EQ(filesBelow(dir.path), before);
}

// A rerun that turns a tileset's tiles no longer removes the image an
// earlier run wrote for it, and only that: an image of the same form of
// name that mapbake did not write stays, and a run without the option
// touches none.
TEST(MapbakeTurnedTiles, StaleImagesAreRemovedWhenMapbakeWroteThem)
{
    const Grid grid;
    TempDir dir;
    writeBytes(dir.file("walls.png"), buildPng(variedImage(grid.width(), grid.height())));
    writeBytes(dir.file("trees.png"), buildPng(variedImage(grid.width(), grid.height())));
    const std::string tilesets =
        tilesetElement(grid, "walls.png") + tilesetElement(grid, "trees.png", "", "trees", 5);
    convertTurned(dir, mapDocument(tilesets + layerElement("wall", 1, 1, {2 | kH}) +
                                   layerElement("tree", 1, 1, {6 | kV})));
    ASSERT_TRUE(pathExists(dir.file("out-turned-0.png")));
    ASSERT_TRUE(pathExists(dir.file("out-turned-1.png")));
    // Left from a run onto the same map file when it had more tilesets.
    writeBytes(dir.file("out-turned-5.png"), readBytes(dir.file("out-turned-0.png")));
    writeBytes(dir.file("out-turned-3-12.png"), readBytes(dir.file("out-turned-0.png")));
    writeBytes(dir.file("out-turned-7.png"), buildPng(variedImage(2, 2)));
    writeBytes(dir.file("other-turned-2.png"), readBytes(dir.file("out-turned-0.png")));
    const std::string untouched =
        mapDocument(tilesets + layerElement("wall", 1, 1, {2}) + layerElement("tree", 1, 1, {6 | kV}));
    writeText(dir.file("map.tmx"), untouched);
    const auto beforePlain = filesBelow(dir.path);
    EXPECT_EQ(mapbakeIn(dir, {"map.tmx", "plain.wmap"}).status, 0);
    auto afterPlain = filesBelow(dir.path);
    afterPlain.erase("plain.wmap");
    EXPECT_EQ(afterPlain, beforePlain);

    convertTurned(dir, untouched);
    EXPECT_FALSE(pathExists(dir.file("out-turned-0.png")));
    EXPECT_TRUE(pathExists(dir.file("out-turned-1.png")));
    EXPECT_FALSE(pathExists(dir.file("out-turned-5.png")));
    EXPECT_FALSE(pathExists(dir.file("out-turned-3-12.png")));
    EXPECT_TRUE(pathExists(dir.file("out-turned-7.png")));
    EXPECT_TRUE(pathExists(dir.file("other-turned-2.png")));
}

// The dependency file names the map file and every image written as
// targets, and the images read as prerequisites.
TEST(MapbakeTurnedTiles, DepfileNamesTheImagesWrittenAndRead)
{
    TempDir dir;
    writeText(dir.file("map.tmx"), wallMap(dir));
    const RunResult r = mapbakeIn(dir, turnedArgs({"--depfile", "out.d"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("out.d")), "out.wmap out-turned-0.png: \\\n  map.tmx \\\n  walls.png\n");
}

// An infinite map's chunks turn as a whole layer's cells do, and a form
// that cannot be baked is named by the editor's column and row.
TEST(MapbakeTurnedTiles, InfiniteMapChunksTurn)
{
    const Grid grid;
    TempDir dir;
    writeBytes(dir.file("walls.png"), buildPng(variedImage(grid.width(), grid.height())));
    const std::string chunks = "<chunk x=\"-2\" y=\"0\" width=\"2\" height=\"1\">" + csvOf({2 | kH, 9 | kV}) +
                               "</chunk>"
                               "<chunk x=\"4\" y=\"-1\" width=\"1\" height=\"1\">" +
                               csvOf({3 | kH | kD}) + "</chunk>";
    const Converted c = convertTurned(
        dir,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map orientation=\"orthogonal\" width=\"3\" height=\"2\" "
        "tilewidth=\"4\" tileheight=\"4\" infinite=\"1\">" +
            tilesetElement(grid, "walls.png") +
            "<layer name=\"wall\" width=\"3\" height=\"2\"><data "
            "encoding=\"csv\">" +
            chunks + "</data></layer></map>\n");
    ASSERT_EQ(c.map.layers.size(), 1u);
    // 7 x 2 cells from column -2, row -1: the later chunk's cell is met
    // first, row by row.
    std::vector<uint32_t> expected(14, 0);
    expected[6] = 4;
    expected[7] = 5;
    expected[8] = 8;
    EXPECT_EQ(c.map.layers[0].tiles, expected);
    EXPECT_NE(
        c.run.err.find("layer \"wall\": 1 tile is flipped or rotated; a map file cannot hold that, so it is "
                       "stored unflipped (at column -1, row 0): the tile lies outside its tileset's image\n"),
        std::string::npos)
        << c.run.err;
    EXPECT_TRUE(pathExists(dir.file("out-turned-0.png")));
}

// A collection of images gets one image per form, named by the form's id
// (the tile count + k), each its tile's image turned.
TEST(MapbakeTurnedTiles, CollectionFormsGetAnImageEach)
{
    TempDir dir;
    RawPng tall = variedImage(3, 5);
    RawPng square = variedImage(4, 4);
    writeBytes(dir.file("tall.png"), buildPng(tall));
    writeBytes(dir.file("square.png"), buildPng(square));
    const std::string tileset =
        "<tileset firstgid=\"1\" name=\"props\" tilewidth=\"4\" tileheight=\"5\" tilecount=\"2\">"
        "<tile id=\"0\"><image width=\"3\" height=\"5\" source=\"tall.png\"/></tile>"
        "<tile id=\"1\"><properties><property name=\"kind\" value=\"box\"/></properties>"
        "<image width=\"4\" height=\"4\" source=\"square.png\"/></tile></tileset>";
    const Converted c = convertTurned(
        dir, mapDocument(tileset + layerElement("props", 4, 1, {1 | kH, 2 | kD | kV, 1 | kD, 1 | kH})));
    EXPECT_EQ(c.map.layers[0].tiles, (std::vector<uint32_t>{2, 3, 0, 2}));
    EXPECT_NE(warningsOf(c.run.err).find("(at column 2, row 0): its tiles are not square\n"),
              std::string::npos)
        << c.run.err;
    EXPECT_EQ(c.map.layers[0].tileCount, 4u);
    EXPECT_EQ(c.map.layers[0].tileProperties[3], c.map.layers[0].tileProperties[1]);
    const UnpackedPng first = unpackWritten(dir.file("out-turned-0-2.png"));
    const UnpackedPng second = unpackWritten(dir.file("out-turned-0-3.png"));
    EXPECT_EQ(cut(first.pixels, first.width, 0, 0, first.width, first.height),
              turned(cut(expectedRgba(tall), 3, 0, 0, 3, 5), kH));
    EXPECT_EQ(cut(second.pixels, second.width, 0, 0, 4, 4),
              turned(cut(expectedRgba(square), 4, 0, 0, 4, 4), kD | kV));
    EXPECT_FALSE(pathExists(dir.file("out-turned-0.png")));

    // With --details each collection tile's list begins with its image, so
    // a form's list names the form's image, then its original's entries.
    const Converted detailed = convertTurned(
        dir, mapDocument(tileset + layerElement("props", 4, 1, {1 | kH, 2 | kD | kV, 1 | kD, 1 | kH})),
        {"--details"});
    const MapLayer& layer = detailed.map.layers[0];
    EXPECT_EQ(layer.tiles, (std::vector<uint32_t>{2, 3, 0, 2}));
    EXPECT_EQ(mapPropertyList(detailed.map, layer.tileProperties[1]),
              (MapPropertyList{{"IMAGE", "square.png"}, {"kind", "box"}}));
    EXPECT_EQ(mapPropertyList(detailed.map, layer.tileProperties[2]),
              (MapPropertyList{{"IMAGE", "out-turned-0-2.png"}}));
    EXPECT_EQ(mapPropertyList(detailed.map, layer.tileProperties[3]),
              (MapPropertyList{{"IMAGE", "out-turned-0-3.png"}, {"kind", "box"}}));

    // The first tile met unturned gets an image of its own too, a copy of
    // its tile's image.
    const Converted first0 =
        convertTurned(dir, mapDocument(tileset + layerElement("props", 3, 1, {1, 1 | kH, 2})), {"--details"});
    EXPECT_EQ(first0.map.layers[0].tiles, (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_EQ(mapPropertyList(first0.map, first0.map.layers[0].tileProperties[2]),
              (MapPropertyList{{"IMAGE", "out-turned-0-2.png"}}));
    const UnpackedPng copy = unpackWritten(dir.file("out-turned-0-2.png"));
    EXPECT_EQ(cut(copy.pixels, copy.width, 0, 0, copy.width, copy.height),
              cut(expectedRgba(tall), 3, 0, 0, 3, 5));
}

// The value of key in list, "-" when it has none.
std::string entryOf(const MapPropertyList& list, const std::string& key)
{
    for (const auto& [name, value] : list) {
        if (name == key)
            return value;
    }
    return "-";
}

// With --details a turned tile object shows its form: TILE is the form's id
// and there is no FLIP. Objects meet their forms after every layer, so a
// form first met by an object is numbered after the layers' forms even
// when its group stands before a layer; a form a layer met keeps its id.
TEST(MapbakeTurnedTiles, TileObjectsShareTheLayersForms)
{
    const Grid grid;
    TempDir dir;
    writeBytes(dir.file("walls.png"), buildPng(variedImage(grid.width(), grid.height())));
    auto object = [](int id, uint32_t gid) {
        return "<object id=\"" + std::to_string(id) + "\" gid=\"" + std::to_string(gid) +
               "\" x=\"0\" y=\"4\" width=\"4\" height=\"4\"/>";
    };
    const std::string group = "<objectgroup name=\"things\">" + object(1, 2 | kH) + object(2, 4 | kD) +
                              object(3, 3) + object(4, 5 | kH) + object(5, 2 | kV) + "</objectgroup>";
    // The image element says 8 x 12 pixels, so the tileset counts 6 tiles,
    // but the image holds 4: F is 6, and tile 4 lies outside the image.
    std::string tileset = tilesetElement(grid, "walls.png");
    tileset.replace(tileset.find("height=\"8\""), 10, "height=\"12\"");
    const Converted c = convertTurned(dir,
                                      mapDocument(tileset + layerElement("floor", 2, 1, {2 | kH, 3}) + group +
                                                  layerElement("wall", 2, 1, {2 | kH, 3 | kV})),
                                      {"--details"});
    EXPECT_EQ(warningsOf(c.run.err), "");
    ASSERT_EQ(c.map.layers.size(), 3u);
    EXPECT_EQ(c.map.layers[0].tiles, (std::vector<uint32_t>{6, 2}));
    EXPECT_EQ(c.map.layers[2].tiles, (std::vector<uint32_t>{6, 7}));
    struct Expected {
        std::string tile;
        std::string flip;
    };
    // Forms: 6 tile 1 mirrored (floor), 7 tile 2 upside down (wall), then
    // the objects' own: 8 tile 3 turned, 9 tile 1 upside down. Tile 4
    // cannot be baked, so that object keeps its flip.
    const Expected expected[] = {{"6", "-"}, {"8", "-"}, {"2", "-"}, {"4", "h"}, {"9", "-"}};
    ASSERT_EQ(c.map.objects.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("object " + std::to_string(i + 1));
        const MapPropertyList list = mapPropertyList(c.map, c.map.objects[i].propertiesRef);
        EXPECT_EQ(entryOf(list, "TILE"), expected[i].tile);
        EXPECT_EQ(entryOf(list, "FLIP"), expected[i].flip);
        EXPECT_EQ(entryOf(list, "TILESET"), "walls");
    }
    for (const MapLayer& layer : {c.map.layers[0], c.map.layers[2]})
        EXPECT_EQ(layer.tileCount, 10u);
    const UnpackedPng baked = unpackWritten(dir.file("out-turned-0.png"));
    const Bytes original = expectedRgba(variedImage(grid.width(), grid.height()));
    EXPECT_EQ(gridTile(baked.pixels, baked.width, grid, 8),
              turned(gridTile(original, grid.width(), grid, 3), kD));
    EXPECT_EQ(gridTile(baked.pixels, baked.width, grid, 9),
              turned(gridTile(original, grid.width(), grid, 1), kV));
}

}  // namespace
