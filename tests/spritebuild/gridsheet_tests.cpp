// spritebuild --sheet: frames drawn by hand, laid out on source sheets in
// every layout the editors export (by rows, by columns, packed, trimmed,
// padded, spaced, rotated; tilesets with margin and spacing, collections of
// images), and the grid sheet compared pixel for pixel with the frames as
// they were drawn. The source sheets are made here, with gaps and padding
// filled with a colour no frame holds, so a pixel copied from the wrong
// place shows.
#include "formatcheck.h"
#include "pngfixture.h"
#include "spritebuildrun.h"
#include "spritefilereader.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// An 8-bit RGBA picture, rows top to bottom.
struct Picture {
    uint32_t w = 0;
    uint32_t h = 0;
    Bytes rgba;
};

Picture blankPicture(uint32_t w, uint32_t h, uint32_t colour = 0)
{
    Picture p{w, h, Bytes(static_cast<size_t>(w) * h * 4)};
    for (size_t i = 0; i < p.rgba.size(); ++i)
        p.rgba[i] = static_cast<uint8_t>(colour >> (24 - 8 * (i % 4)));
    return p;
}

uint8_t* pixelAt(Picture& p, uint32_t x, uint32_t y)
{
    return &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
}

const uint8_t* pixelAt(const Picture& p, uint32_t x, uint32_t y)
{
    return &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
}

// Copies w x h pixels of from at fromX, fromY onto to at toX, toY.
void copyRect(const Picture& from, uint32_t fromX, uint32_t fromY, uint32_t w, uint32_t h, Picture& to,
              uint32_t toX, uint32_t toY)
{
    for (uint32_t v = 0; v < h; ++v)
        for (uint32_t u = 0; u < w; ++u)
            std::copy_n(pixelAt(from, fromX + u, fromY + v), 4, pixelAt(to, toX + u, toY + v));
}

// The picture turned clockwise by a quarter: its top left goes to the top
// right.
Picture turnedClockwise(const Picture& p)
{
    Picture turned = blankPicture(p.h, p.w);
    for (uint32_t v = 0; v < p.h; ++v)
        for (uint32_t u = 0; u < p.w; ++u)
            std::copy_n(pixelAt(p, u, v), 4, pixelAt(turned, p.h - 1 - v, u));
    return turned;
}

Bytes pngOf(const Picture& p)
{
    RawPng raw;
    raw.width = p.w;
    raw.height = p.h;
    raw.samples.assign(p.rgba.begin(), p.rgba.end());
    return buildPng(raw);
}

// The colour of gaps, borders and padding on the source sheets.
constexpr uint32_t kJunk = 0xFF00FFFF;

// Frame i of an animation on a canvas of w x h: an opaque block whose
// bounds move with i, so trimming leaves each frame a rectangle of its own,
// every pixel telling its frame and place apart; transparent around it.
Picture drawnFrame(int i, uint32_t w, uint32_t h)
{
    Picture p = blankPicture(w, h);
    const uint32_t left = static_cast<uint32_t>(i) % 3;
    const uint32_t top = static_cast<uint32_t>(i) % 2;
    const uint32_t right = w - static_cast<uint32_t>(i) % 4;
    const uint32_t bottom = h - 1 + static_cast<uint32_t>(i) % 2;
    for (uint32_t v = top; v < bottom; ++v)
        for (uint32_t u = left; u < right; ++u) {
            uint8_t* px = pixelAt(p, u, v);
            px[0] = static_cast<uint8_t>(16 * static_cast<uint32_t>(i) + u);
            px[1] = static_cast<uint8_t>(10 * v + 3);
            px[2] = static_cast<uint8_t>(200 - i);
            px[3] = static_cast<uint8_t>(255 - u);
        }
    return p;
}

// The opaque bounds of a picture (its trimmed rectangle).
void opaqueBounds(const Picture& p, uint32_t& x, uint32_t& y, uint32_t& w, uint32_t& h)
{
    uint32_t x0 = p.w, y0 = p.h, x1 = 0, y1 = 0;
    for (uint32_t v = 0; v < p.h; ++v)
        for (uint32_t u = 0; u < p.w; ++u)
            if (pixelAt(p, u, v)[3] != 0) {
                x0 = std::min(x0, u);
                y0 = std::min(y0, v);
                x1 = std::max(x1, u + 1);
                y1 = std::max(y1, v + 1);
            }
    x = x0;
    y = y0;
    w = x1 - x0;
    h = y1 - y0;
}

enum class Order { byRows, byColumns, packed };

// An Aseprite export of the frames: the options of its "Export Sprite
// Sheet" dialog, and those of the sheet packers that write the same data.
struct Export {
    const char* label;
    Order order;
    bool trim;
    uint32_t border;           // "Border Padding"
    uint32_t spacing;          // "Spacing" (shape padding)
    uint32_t inner;            // "Inner Padding"
    std::vector<int> rotated;  // frames stored turned clockwise
    bool hash;                 // frames as a hash, or as an array
    bool mergeDuplicates;      // frame 2 repeats frame 1 and shares its rectangle
};

Export exportOf(const char* label, Order order, bool trim = false, uint32_t border = 0, uint32_t spacing = 0,
                uint32_t inner = 0, std::vector<int> rotated = {}, bool hash = true, bool merge = false)
{
    return Export{label, order, trim, border, spacing, inner, std::move(rotated), hash, merge};
}

struct SourceSheet {
    std::string json;
    Picture image;
};

constexpr uint32_t kCanvasW = 10;
constexpr uint32_t kCanvasH = 7;

// Lays the frames out as the export says and writes the sheet data, with
// two tags: a ping-pong over frames 0 to 3 and frames 3 to 5 in reverse.
SourceSheet exportSheet(const Export& e, const std::vector<Picture>& frames)
{
    struct Piece {
        uint32_t x = 0, y = 0;    // on the sheet
        uint32_t tx = 0, ty = 0;  // the trimmed part's place on the canvas
        uint32_t tw = 0, th = 0;  // the trimmed part's size
        uint32_t w = 0, h = 0;    // upright size with inner padding
        uint32_t lyingW = 0, lyingH = 0;
        bool rotated = false;
    };
    std::vector<Piece> pieces(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        Piece& p = pieces[i];
        if (e.trim)
            opaqueBounds(frames[i], p.tx, p.ty, p.tw, p.th);
        else
            p = Piece{0, 0, 0, 0, kCanvasW, kCanvasH, 0, 0, 0, 0, false};
        p.w = p.tw + 2 * e.inner;
        p.h = p.th + 2 * e.inner;
        p.rotated = std::find(e.rotated.begin(), e.rotated.end(), static_cast<int>(i)) != e.rotated.end();
        p.lyingW = p.rotated ? p.h : p.w;
        p.lyingH = p.rotated ? p.w : p.h;
    }
    // Grid layouts use cells of the largest piece; packing puts the pieces
    // on shelves of at most 26 pixels, each as wide as it is.
    uint32_t cellW = 0, cellH = 0;
    for (const Piece& p : pieces) {
        cellW = std::max(cellW, p.lyingW);
        cellH = std::max(cellH, p.lyingH);
    }
    uint32_t sheetW = 0, sheetH = 0;
    uint32_t shelfX = e.border, shelfY = e.border, shelfH = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        if (e.mergeDuplicates && i == 2) {
            p.x = pieces[1].x;
            p.y = pieces[1].y;
            continue;
        }
        const uint32_t n = static_cast<uint32_t>(i);
        if (e.order == Order::packed) {
            if (shelfX + p.lyingW > 26 + e.border) {
                shelfX = e.border;
                shelfY += shelfH + e.spacing;
                shelfH = 0;
            }
            p.x = shelfX;
            p.y = shelfY;
            shelfX += p.lyingW + e.spacing;
            shelfH = std::max(shelfH, p.lyingH);
        } else {
            const uint32_t column = e.order == Order::byRows ? n % 3 : n / 2;
            const uint32_t row = e.order == Order::byRows ? n / 3 : n % 2;
            p.x = e.border + column * (cellW + e.spacing);
            p.y = e.border + row * (cellH + e.spacing);
        }
        sheetW = std::max(sheetW, p.x + p.lyingW + e.border);
        sheetH = std::max(sheetH, p.y + p.lyingH + e.border);
    }
    SourceSheet sheet;
    sheet.image = blankPicture(sheetW, sheetH, kJunk);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        Picture piece = blankPicture(p.w, p.h, kJunk);  // inner padding shows as junk
        copyRect(frames[i], p.tx, p.ty, p.tw, p.th, piece, e.inner, e.inner);
        if (p.rotated)
            piece = turnedClockwise(piece);
        copyRect(piece, 0, 0, piece.w, piece.h, sheet.image, p.x, p.y);
    }
    std::string& t = sheet.json;
    t = e.hash ? "{ \"frames\": {\n" : "{ \"frames\": [\n";
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const std::string name = "hero " + std::to_string(i) + ".aseprite";
        t += e.hash ? "   \"" + name + "\": {\n" : "   {\n    \"filename\": \"" + name + "\",\n";
        t += "    \"frame\": { \"x\": " + std::to_string(p.x) + ", \"y\": " + std::to_string(p.y) +
             ", \"w\": " + std::to_string(p.w) + ", \"h\": " + std::to_string(p.h) + " },\n";
        t += std::string("    \"rotated\": ") + (p.rotated ? "true" : "false") + ",\n";
        t += std::string("    \"trimmed\": ") + (e.trim ? "true" : "false") + ",\n";
        t += "    \"spriteSourceSize\": { \"x\": " + std::to_string(p.tx) +
             ", \"y\": " + std::to_string(p.ty) + ", \"w\": " + std::to_string(p.tw) +
             ", \"h\": " + std::to_string(p.th) + " },\n";
        t += "    \"sourceSize\": { \"w\": " + std::to_string(kCanvasW) +
             ", \"h\": " + std::to_string(kCanvasH) + " },\n";
        t += "    \"duration\": " + std::to_string(100 + i) + "\n   }" +
             (i + 1 < pieces.size() ? ",\n" : "\n");
    }
    t += e.hash ? " },\n" : " ],\n";
    t += " \"meta\": {\n  \"app\": \"https://www.aseprite.org/\",\n  \"image\": \"hero-sheet.png\",\n"
         "  \"format\": \"RGBA8888\",\n  \"size\": { \"w\": " +
         std::to_string(sheetW) + ", \"h\": " + std::to_string(sheetH) +
         " },\n  \"scale\": \"1\",\n  \"frameTags\": [\n"
         "   { \"name\": \"bob\", \"from\": 0, \"to\": 3, \"direction\": \"pingpong\" },\n"
         "   { \"name\": \"back\", \"from\": 3, \"to\": 5, \"direction\": \"reverse\" }\n  ]\n }\n}\n";
    return sheet;
}

// The grid the tags of exportSheet give: the frames in the order first
// played (0 1 2 3, then 5 and 4), 3 columns of 2 rows.
const std::vector<int> kFirstPlayed = {0, 1, 2, 3, 5, 4};

// The grid sheet the frames should give: cell c holds the frame first
// played c-th, drawn whole at the cell's top left.
Picture expectedGrid(const std::vector<Picture>& frames, const std::vector<int>& order, uint32_t cellW,
                     uint32_t cellH, bool alignBottom = false)
{
    uint32_t columns = 1;
    while (columns * columns < order.size())
        ++columns;
    const uint32_t rows = (static_cast<uint32_t>(order.size()) + columns - 1) / columns;
    Picture grid = blankPicture(columns * cellW, rows * cellH);
    for (size_t c = 0; c < order.size(); ++c) {
        const Picture& f = frames[static_cast<size_t>(order[c])];
        const uint32_t x = static_cast<uint32_t>(c) % columns * cellW;
        const uint32_t y = static_cast<uint32_t>(c) / columns * cellH + (alignBottom ? cellH - f.h : 0);
        copyRect(f, 0, 0, f.w, f.h, grid, x, y);
    }
    return grid;
}

// Checks the written sheet: a PNG marked as spritebuild's, holding exactly
// the expected pixels.
void expectSheet(const std::string& path, const Picture& expected)
{
    UnpackedPng png;
    std::string why;
    ASSERT_TRUE(unpackRgbaPng(readBytes(path), png, why)) << why;
    EXPECT_EQ(png.texts["Software"], "spritebuild");
    ASSERT_EQ(png.width, expected.w);
    ASSERT_EQ(png.height, expected.h);
    for (uint32_t y = 0; y < expected.h; ++y)
        for (uint32_t x = 0; x < expected.w; ++x) {
            const uint8_t* want = pixelAt(expected, x, y);
            const uint8_t* got = &png.pixels[(static_cast<size_t>(y) * png.width + x) * 4];
            ASSERT_TRUE(std::equal(want, want + 4, got)) << "pixel " << x << "," << y;
        }
}

struct Played {
    int time;
    int cell;
};

void expectDirections(const DecodedSprite& sprite, const std::vector<std::vector<Played>>& expected)
{
    for (size_t d = 0; d < kSpriteDirections; ++d) {
        SCOPED_TRACE("direction " + std::to_string(d));
        const std::vector<Played> none;
        const std::vector<Played>& want = d < expected.size() ? expected[d] : none;
        ASSERT_EQ(sprite.directions[d].frameCount, want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(sprite.directions[d].frames[k].value1, want[k].time) << "frame " << k;
            EXPECT_EQ(sprite.directions[d].frames[k].value2, want[k].cell) << "frame " << k;
        }
    }
}

std::vector<Picture> drawnFrames()
{
    std::vector<Picture> frames;
    frames.reserve(6);
    for (int i = 0; i < 6; ++i)
        frames.push_back(drawnFrame(i, kCanvasW, kCanvasH));
    return frames;
}

TEST(SpritebuildSheet, EveryAsepriteLayoutGivesTheFramesAsDrawnOnOneGrid)
{
    const std::vector<Export> exports = {
        exportOf("by rows", Order::byRows),
        exportOf("by columns", Order::byColumns),
        exportOf("packed and trimmed", Order::packed, true),
        exportOf("trimmed, by rows", Order::byRows, true),
        exportOf("border padding", Order::byRows, false, 2),
        exportOf("spacing", Order::byColumns, false, 0, 3),
        exportOf("inner padding, trimmed", Order::byRows, true, 0, 0, 2),
        exportOf("every padding, packed, as an array", Order::packed, true, 1, 1, 1, {}, false),
        exportOf("rotated frames", Order::packed, false, 0, 1, 0, {1, 4}),
        exportOf("rotated, trimmed and padded", Order::packed, true, 1, 2, 1, {0, 3, 5}),
        exportOf("merged duplicates", Order::byRows, false, 0, 0, 0, {}, true, true),
        exportOf("array by rows", Order::byRows, false, 0, 0, 0, {}, false),
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.label);
        std::vector<Picture> frames = drawnFrames();
        if (e.mergeDuplicates)
            frames[2] = frames[1];
        const SourceSheet source = exportSheet(e, frames);
        TempDir dir;
        writeFiles(dir.path, {{"art/hero.json", source.json}});
        writeBytes(dir.file("art/hero-sheet.png"), pngOf(source.image));
        const RunResult run = spritebuild(dir, {"--sheet", "walker.png", "art/hero.json", "walker.spr"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const DecodedSprite sprite = expectWellFormed(readBytes(dir.file("walker.spr")), decodeSpriteFile);
        EXPECT_EQ(sprite.name, "walker");
        EXPECT_EQ(sprite.param1, static_cast<int>(kCanvasW));
        EXPECT_EQ(sprite.param2, static_cast<int>(kCanvasH));
        // bob plays 0 1 2 3 2 1, back 5 4 3; frame i lasts 100 + i ms.
        expectDirections(sprite, {{{100, 0}, {101, 1}, {102, 2}, {103, 3}, {102, 2}, {101, 1}},
                                  {{105, 4}, {104, 5}, {103, 3}}});
        expectSheet(dir.file("walker.png"), expectedGrid(frames, kFirstPlayed, kCanvasW, kCanvasH));
    }
}

// The example walk exported trimmed and packed gives the hero sheet's
// cells again, and the sprite file of the description.
TEST(SpritebuildSheet, TrimmedHeroGivesTheHeroSheetAndSprite)
{
    TempDir dir;
    ASSERT_EQ(spritebuild(dir, {sourcePath("examples/spritebuild/hero.txt"), "ref.spr"}).status, 0);
    const RunResult run = spritebuild(
        dir, {"--sheet", "hero.png", sourcePath("examples/spritebuild/hero-trimmed.json"), "hero.spr"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(dir.file("hero.spr")), readBytes(dir.file("ref.spr")));
    UnpackedPng hero;
    std::string why;
    ASSERT_TRUE(unpackRgbaPng(readBytes(sourcePath("examples/spritebuild/hero.png")), hero, why)) << why;
    expectSheet(dir.file("hero.png"), Picture{hero.width, hero.height, hero.pixels});
}

// The same input gives the same bytes, run after run, and the depfile names
// both outputs and every file read.
TEST(SpritebuildSheet, SameInputGivesTheSameBytesAndTheDepfileNamesBothOutputs)
{
    const SourceSheet source = exportSheet(exportOf("packed", Order::packed, true, 1, 1), drawnFrames());
    TempDir dir;
    writeFiles(dir.path, {{"art/hero.json", source.json}, {"out/.keep", ""}});
    writeBytes(dir.file("art/hero-sheet.png"), pngOf(source.image));
    std::vector<Bytes> sheets;
    std::vector<Bytes> sprites;
    for (int run = 0; run < 2; ++run) {
        const RunResult result =
            spritebuild(dir, {"--depfile", "out.d", "--sheet", "out/hero.png", "art/hero.json", "hero.spr"});
        ASSERT_EQ(result.status, 0) << result.err;
        sheets.push_back(readBytes(dir.file("out/hero.png")));
        sprites.push_back(readBytes(dir.file("hero.spr")));
    }
    EXPECT_EQ(sheets[0], sheets[1]);
    EXPECT_EQ(sprites[0], sprites[1]);
    EXPECT_EQ(readText(dir.file("out.d")),
              "hero.spr out/hero.png: \\\n  art/hero.json \\\n  art/hero-sheet.png\n");
    EXPECT_EQ(listedNames(dir.path), (std::vector<std::string>{"art", "hero.spr", "out", "out.d"}));
}

// A tileset in the editor's form; image is its image element, or empty for
// a collection of images, whose tiles come in tiles.
std::string tileset(const std::string& attributes, const std::string& image, const std::string& tiles)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"hero\"" +
           attributes + ">\n" + image + tiles + "</tileset>\n";
}

std::string animation(int id, const std::vector<int>& tiles, const std::string& image = "")
{
    std::string text = " <tile id=\"" + std::to_string(id) + "\">\n" + image + "  <animation>\n";
    for (const int tile : tiles)
        text += "   <frame tileid=\"" + std::to_string(tile) + "\" duration=\"" + std::to_string(50 + tile) +
                "\"/>\n";
    return text + "  </animation>\n </tile>\n";
}

// A tileset image of 4 x 3 tiles of 6 x 5, cut with margin and spacing;
// the gaps hold junk and pixels of the trans colour (0x102030) stand in
// tile 5.
struct TileSheet {
    std::vector<Picture> tiles;
    Picture image;
};

TileSheet tileSheet(uint32_t margin, uint32_t spacing, bool transPixels)
{
    TileSheet sheet;
    sheet.image = blankPicture(margin + 4 * 6 + 3 * spacing + 1, margin + 3 * 5 + 2 * spacing + 2, kJunk);
    for (int t = 0; t < 12; ++t) {
        Picture tile = drawnFrame(t, 6, 5);
        if (t == 5 && transPixels) {
            uint8_t* px = pixelAt(tile, 2, 2);
            px[0] = 0x10, px[1] = 0x20, px[2] = 0x30, px[3] = 255;
        }
        const uint32_t n = static_cast<uint32_t>(t);
        copyRect(tile, 0, 0, 6, 5, sheet.image, margin + n % 4 * (6 + spacing),
                 margin + n / 4 * (5 + spacing));
        if (t == 5 && transPixels)
            std::fill_n(pixelAt(tile, 2, 2), 4, 0);  // what the editor shows
        sheet.tiles.push_back(tile);
    }
    return sheet;
}

TEST(SpritebuildSheet, TilesetsWithMarginSpacingAndTransGiveTheirTilesOnOneGrid)
{
    const struct {
        const char* label;
        uint32_t margin, spacing;
        bool trans;
        bool tilecount;
    } cases[] = {
        {"edge to edge", 0, 0, false, true},
        {"margin and spacing", 3, 2, false, true},
        {"spacing, trans colour", 0, 1, true, true},
        {"margin, no tilecount", 2, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const TileSheet source = tileSheet(c.margin, c.spacing, c.trans);
        std::string attributes = " tilewidth=\"6\" tileheight=\"5\" spacing=\"" + std::to_string(c.spacing) +
                                 "\" margin=\"" + std::to_string(c.margin) + "\"";
        if (c.tilecount)
            attributes += " tilecount=\"12\" columns=\"4\"";
        const std::string image =
            " <image source=\"tiles.png\"" + std::string(c.trans ? " trans=\"102030\"" : "") + " width=\"" +
            std::to_string(source.image.w) + "\" height=\"" + std::to_string(source.image.h) + "\"/>\n";
        // Tile 11 walks over 5 7 11 5 and tile 0 shows 9; tile 2 claims
        // direction 0.
        const std::string tiles = animation(0, {9}) +
                                  " <tile id=\"2\">\n  <properties>\n   <property name=\"direction\" "
                                  "type=\"int\" value=\"0\"/>\n  </properties>\n  <animation>\n"
                                  "   <frame tileid=\"11\" duration=\"61\"/>\n  </animation>\n </tile>\n" +
                                  animation(11, {5, 7, 11, 5});
        TempDir dir;
        writeFiles(dir.path, {{"tiles/hero.tsx", tileset(attributes, image, tiles)}});
        writeBytes(dir.file("tiles/tiles.png"), pngOf(source.image));
        const RunResult run = spritebuild(dir, {"--sheet", "grid.png", "tiles/hero.tsx", "hero.spr"});
        ASSERT_EQ(run.status, 0) << run.err;
        const DecodedSprite sprite = expectWellFormed(readBytes(dir.file("hero.spr")), decodeSpriteFile);
        EXPECT_EQ(sprite.name, "grid");
        EXPECT_EQ(sprite.param1, 6);
        EXPECT_EQ(sprite.param2, 5);
        // Directions 0 (tile 2), 1 (tile 0), 2 (tile 11); cells first
        // played: 11, 9, 5, 7.
        expectDirections(sprite, {{{61, 0}}, {{59, 1}}, {{55, 2}, {57, 3}, {61, 0}, {55, 2}}});
        std::vector<Picture> frames = source.tiles;
        expectSheet(dir.file("grid.png"), expectedGrid(frames, {11, 9, 5, 7}, 6, 5));
    }
}

// A PNG file as a picture, unpacked by the tests' own reader.
Picture pictureOf(const std::string& path)
{
    UnpackedPng png;
    std::string why;
    EXPECT_TRUE(unpackRgbaPng(readBytes(path), png, why)) << path << ": " << why;
    return Picture{png.width, png.height, png.pixels};
}

// Tilesets the editor saved (fixtures/editor/make_fixtures.sh): the walk on
// a sheet with margin, spacing and a transparent colour gives the hero
// sheet's cells and the walk's sprite file; a collection of images of
// different sizes stands each at the bottom left of the largest.
TEST(SpritebuildSheet, EditorSavedTilesetsWithSpacingAndCollectionsLayOutAsTheEditorDrawsThem)
{
    const std::string fixtures = sourcePath("tests/spritebuild/fixtures/editor/");
    TempDir dir;
    ASSERT_EQ(spritebuild(dir, {fixtures + "walk.tsx", "walk.spr"}).status, 0);
    RunResult run = spritebuild(dir, {"--sheet", "out/hero.png", fixtures + "spaced.tsx", "hero.spr"});
    // The folder out does not exist yet: neither file is written.
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Unable to open out/hero.png\n");
    EXPECT_FALSE(pathExists(dir.file("hero.spr")));
    writeFiles(dir.path, {{"out/.keep", ""}});
    run = spritebuild(
        dir, {"--depfile", "hero.d", "--sheet", "out/hero.png", fixtures + "spaced.tsx", "hero.spr"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(dir.file("hero.spr")), readBytes(dir.file("walk.spr")));
    expectSheet(dir.file("out/hero.png"), pictureOf(sourcePath("examples/spritebuild/hero.png")));
    EXPECT_EQ(readText(dir.file("hero.d")),
              "hero.spr out/hero.png: \\\n  " + fixtures + "spaced.tsx \\\n  " + fixtures + "spaced.png\n");

    run = spritebuild(dir, {"--sheet", "walk.png", fixtures + "collection.tsx", "walk.spr"});
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedSprite sprite = expectWellFormed(readBytes(dir.file("walk.spr")), decodeSpriteFile);
    EXPECT_EQ(sprite.name, "walk");
    EXPECT_EQ(sprite.param1, 24);
    EXPECT_EQ(sprite.param2, 32);
    expectDirections(sprite, {{{150, 0}, {150, 1}, {150, 2}, {150, 3}}});
    std::vector<Picture> parts;
    parts.reserve(4);
    for (int n = 0; n < 4; ++n)
        parts.push_back(pictureOf(fixtures + "parts/walk-" + std::to_string(n) + ".png"));
    expectSheet(dir.file("walk.png"), expectedGrid(parts, {0, 1, 2, 3}, 24, 32, true));
}

TEST(SpritebuildSheet, CollectionTilesStandAtTheBottomLeftOfCellsOfTheLargestSize)
{
    const std::vector<Picture> images = {drawnFrame(0, 4, 6), drawnFrame(1, 7, 3), drawnFrame(2, 5, 5)};
    const auto image = [&](size_t i) {
        return "  <image width=\"" + std::to_string(images[i].w) + "\" height=\"" +
               std::to_string(images[i].h) + "\" source=\"parts/img" + std::to_string(i) + ".png\"/>\n";
    };
    // Tiles 0, 3 and 2 hold images 0, 1 and 2; tile 3 animates over 2, 0
    // and itself.
    const std::string tiles = " <tile id=\"0\">\n" + image(0) + " </tile>\n" +
                              animation(3, {2, 0, 3}, image(1)) + " <tile id=\"2\">\n" + image(2) +
                              " </tile>\n";
    TempDir dir;
    writeFiles(dir.path, {{"hero.tsx",
                           tileset(" tilewidth=\"7\" tileheight=\"6\" tilecount=\"3\" columns=\"0\"",
                                   " <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n", tiles)},
                          {"parts/.keep", ""}});
    for (size_t i = 0; i < images.size(); ++i)
        writeBytes(dir.file("parts/img" + std::to_string(i) + ".png"), pngOf(images[i]));
    const RunResult run = spritebuild(dir, {"--sheet", "out.png", "hero.tsx", "out.spr"});
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedSprite sprite = expectWellFormed(readBytes(dir.file("out.spr")), decodeSpriteFile);
    EXPECT_EQ(sprite.param1, 7);
    EXPECT_EQ(sprite.param2, 6);
    expectDirections(sprite, {{{52, 0}, {50, 1}, {53, 2}}});
    expectSheet(dir.file("out.png"), expectedGrid({images[2], images[0], images[1]}, {0, 1, 2}, 7, 6, true));
}

// Without --sheet a tileset without tilecount converts as well: the editor
// counts the tiles its image holds.
TEST(SpritebuildSheet, TilesetWithoutTilecountCountsTheTilesOfItsImage)
{
    const struct {
        const char* size;  // the image's width and height
        int lastTile;      // the highest tile a frame may show
    } cases[] = {
        {"width=\"96\" height=\"128\"", 15},
        {"width=\"95\" height=\"128\"", 11},
    };
    for (const auto& c : cases) {
        for (const int tile : {c.lastTile, c.lastTile + 1}) {
            SCOPED_TRACE(std::string(c.size) + ", tile " + std::to_string(tile));
            TempDir dir;
            writeText(dir.file("t.tsx"),
                      tileset(" tilewidth=\"24\" tileheight=\"32\"",
                              " <image source=\"hero.png\" " + std::string(c.size) + "/>\n",
                              animation(0, {tile})));
            const RunResult run = spritebuild(dir, {"t.tsx", "t.spr"});
            EXPECT_EQ(run.status, tile == c.lastTile ? 0 : 255) << run.err;
        }
    }
    // An image smaller than one tile holds none; without its size there is
    // nothing to count.
    const struct {
        const char* image;
        const char* message;
    } refusals[] = {
        {" <image source=\"hero.png\" width=\"24\" height=\"31\"/>\n",
         "t.tsx: frame 0 of tile 0 shows the tile \"0\", which is not on the tileset's image (tiles 0 to -1); choose "
         "another in Tiled's Tile Animation Editor\n"},
        {" <image source=\"hero.png\"/>\n",
         "t.tsx: the tileset's \"tilecount\" is missing or not a whole number; save the tileset again in Tiled\n"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.image);
        TempDir dir;
        writeText(dir.file("t.tsx"),
                  tileset(" tilewidth=\"24\" tileheight=\"32\"", c.image, animation(0, {0})));
        const RunResult run = spritebuild(dir, {"t.tsx", "t.spr"});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(pathExists(dir.file("t.spr")));
    }
}

// The hero walk of the examples, in sheet data whose frames lie on a
// 2 x 2 grid of the given sheet image.
std::string smallSheet(const std::string& image, const std::string& frameExtra = "",
                       const std::string& tags = "")
{
    std::string text = "{ \"frames\": [\n";
    for (int i = 0; i < 4; ++i)
        text += std::string(i ? ",\n" : "") + "  { \"frame\": { \"x\": " + std::to_string(i % 2 * 5) +
                ", \"y\": " + std::to_string(i / 2 * 5) + ", \"w\": 5, \"h\": 5 }, \"duration\": 100" +
                (i == 3 ? frameExtra : "") + " }";
    return text + "\n ],\n \"meta\": { \"image\": \"" + image +
           "\", \"size\": { \"w\": 10, \"h\": 10 }, \"frameTags\": [" + tags + "] } }\n";
}

// Every file below folder, hidden ones too, with its contents.
using FolderFiles = std::map<std::string, Bytes>;

void addFilesBelow(const std::string& folder, FolderFiles& files)
{
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (name == "." || name == ".." || lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            addFilesBelow(path, files);
        else
            files[path] = readBytes(path);
    }
    closedir(dir);
}

FolderFiles filesBelow(const std::string& folder)
{
    FolderFiles files;
    addFilesBelow(folder, files);
    return files;
}

// Each case runs in a folder holding its files, an older sprite file
// old.spr and an image old.png that spritebuild did not write; the run
// must fail with the message, write neither output and leave every file as
// it was.
struct SheetRefusal {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::string message;
};

void expectSheetRefusals(const std::vector<SheetRefusal>& cases)
{
    Bytes olderSprite;
    {
        TempDir dir;
        ASSERT_EQ(spritebuild(dir, {sourcePath("examples/spritebuild/hero.txt"), "old.spr"}).status, 0);
        olderSprite = readBytes(dir.file("old.spr"));
    }
    const Bytes image = pngOf(drawnFrame(0, 10, 10));
    for (const SheetRefusal& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFiles(dir.path, c.files);
        writeBytes(dir.file("old.spr"), olderSprite);
        writeBytes(dir.file("old.png"), image);
        writeBytes(dir.file("sheet.png"), image);
        const FolderFiles before = filesBelow(dir.path);
        RunOptions options;
        options.environment = {xmlLeakSuppression()};
        const RunResult run = spritebuild(dir, c.args, options);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_EQ(filesBelow(dir.path), before);
    }
}

TEST(SpritebuildSheet, RefusedInputsWriteNeitherFile)
{
    const std::string tsx =
        "<?xml version=\"1.0\"?>\n<tileset tilewidth=\"5\" tileheight=\"5\" tilecount=\"4\">\n";
    const std::string json = smallSheet("sheet.png");
    const std::string tsx6 =
        "<?xml version=\"1.0\"?>\n<tileset tilewidth=\"6\" tileheight=\"6\" tilecount=\"4\">\n";
    const Bytes small = pngOf(drawnFrame(0, 8, 8));
    const std::string smallImage(small.begin(), small.end());
    const std::string again = "; export the sheet again with \"JSON Data\" in Aseprite";
    const std::vector<SheetRefusal> cases = {
        {"a description",
         {{"in.txt", "hero 5 5\nD\nT 100 0\nE\n"}},
         {"--sheet", "out.png", "in.txt", "out.spr"},
         "in.txt: --sheet needs Aseprite sheet data or a Tiled tileset"},
        {"a missing image",
         {{"a/in.json", smallSheet("gone.png")}},
         {"--sheet", "out.png", "a/in.json", "out.spr"},
         "a/in.json: the sheet image a/gone.png cannot be read: No such file or directory"},
        {"a Git LFS pointer",
         {{"in.json", smallSheet("lfs.png")}, {"lfs.png", "version git-lfs 1\noid sha256:0\nsize 9\n"}},
         {"--sheet", "out.png", "in.json", "out.spr"},
         "in.json: the sheet image lfs.png cannot be read: not a PNG image"},
        {"a frame beyond the image",
         {{"in.json", smallSheet("small.png")}, {"small.png", smallImage}},
         {"--sheet", "out.png", "in.json", "out.spr"},
         "in.json: frame 1 at 5,0 (5x5) lies outside the 8x8 image small.png" + again},
        {"pixels larger than the frame",
         {{"in.json",
           smallSheet("old.png", ", \"spriteSourceSize\": { \"x\": 0, \"y\": 0, \"w\": 6, \"h\": 5 }, "
                                 "\"sourceSize\": { \"w\": 8, \"h\": 8 }")}},
         {"--sheet", "out.png", "in.json", "out.spr"},
         "in.json: frame 3 holds 6x5 pixels at 0,0, which do not fit in its \"frame\" 5x5 and its \"sourceSize\" "
         "8x8" +
             again},
        {"pixels beyond the sprite",
         {{"in.json",
           smallSheet("old.png", ", \"spriteSourceSize\": { \"x\": 4, \"y\": 0, \"w\": 5, \"h\": 5 }, "
                                 "\"sourceSize\": { \"w\": 8, \"h\": 8 }")}},
         {"--sheet", "out.png", "in.json", "out.spr"},
         "in.json: frame 3 holds 5x5 pixels at 4,0, which do not fit in its \"frame\" 5x5 and its \"sourceSize\" "
         "8x8" +
             again},
        {"a tag beyond the frames",
         {{"in.json",
           smallSheet("old.png", "",
                      "{ \"name\": \"run\", \"from\": 0, \"to\": 3, \"direction\": \"pingpong\" }, "
                      "{ \"name\": \"x\", \"from\": 0, \"to\": 9, \"direction\": \"forward\" }")}},
         {"--sheet", "out.png", "in.json", "out.spr"},
         "in.json: tag \"x\" runs from frame 0 to 9, which is no range of the sheet's frames 0 to 3; set the tag's "
         "frames again in Aseprite"},
        {"a tile beyond the image",
         {{"in.tsx",
           tsx6 +
               " <image source=\"old.png\" width=\"20\" height=\"20\"/>\n"
               "<tile id=\"0\"><animation><frame tileid=\"3\" duration=\"9\"/></animation></tile></tileset>\n"}},
         {"--sheet", "out.png", "in.tsx", "out.spr"},
         "in.tsx: tile 3 is not on the 10x10 image old.png, which holds 1 tiles; save the tileset again in Tiled"},
        {"a trans colour of no colour",
         {{"in.tsx",
           tsx +
               " <image source=\"old.png\" trans=\"fg0000\"/>\n"
               "<tile id=\"0\"><animation><frame tileid=\"0\" duration=\"9\"/></animation></tile></tileset>\n"}},
         {"--sheet", "out.png", "in.tsx", "out.spr"},
         "in.tsx: the image old.png has the \"trans\" colour \"fg0000\", which is no RRGGBB colour; choose the "
         "transparent colour again in Tiled"},
        {"a collection tile without an image",
         {{"in.tsx",
           tsx + "<tile id=\"0\"><image source=\"old.png\"/><animation><frame tileid=\"1\" duration=\"9\"/>"
                 "</animation></tile></tileset>\n"}},
         {"--sheet", "out.png", "in.tsx", "out.spr"},
         "in.tsx: frame 0 of tile 0 shows the tile \"1\", which has no image in the collection; choose another in "
         "Tiled's Tile Animation Editor"},
        {"a sheet name of 32 bytes",
         {{"in.json", json}},
         {"--sheet", "abcdefghijklmnopqrstuvwxyz012345.png", "in.json", "out.spr"},
         "in.json: the sheet name \"abcdefghijklmnopqrstuvwxyz012345\" is 32 bytes long, more than 31; give the image a "
         "shorter file name"},
        {"the sheet is the input image",
         {{"in.json", json}},
         {"--sheet", "sheet.png", "in.json", "out.spr"},
         "Output sheet.png is the input sheet.png"},
        {"the sheet is the input",
         {{"in.json", json}},
         {"--sheet", "in.json", "in.json", "out.spr"},
         "Output in.json is the input in.json"},
        {"the sprite output is the image",
         {{"in.json", json}},
         {"--sheet", "out.png", "in.json", "sheet.png"},
         "Output sheet.png is the input sheet.png"},
        {"the sheet is the sprite output",
         {{"in.json", json}},
         {"--sheet", "old.spr", "in.json", "old.spr"},
         "--sheet old.spr is the output old.spr too; give the sheet a file of its own"},
        {"a sheet spritebuild did not write",
         {{"in.json", json}},
         {"--sheet", "old.png", "in.json", "out.spr"},
         "old.png exists and is not a sheet spritebuild wrote; it is left alone (remove it first if it is yours)"},
        {"a sprite file as the sheet",
         {{"in.json", json}},
         {"--sheet", "old.spr", "in.json", "out.spr"},
         "old.spr exists and is not a sheet spritebuild wrote; it is left alone (remove it first if it is yours)"},
    };
    expectSheetRefusals(cases);
}

// A sheet spritebuild wrote is replaced, and so is an empty file.
TEST(SpritebuildSheet, OnlyASheetSpritebuildWroteIsReplaced)
{
    TempDir dir;
    writeText(dir.file("in.json"), smallSheet("src.png"));
    writeBytes(dir.file("src.png"), pngOf(drawnFrame(1, 10, 10)));
    ASSERT_EQ(spritebuild(dir, {"--sheet", "out.png", "in.json", "out.spr"}).status, 0);
    const Bytes first = readBytes(dir.file("out.png"));
    // Another source image: the sheet written before is replaced.
    writeBytes(dir.file("src.png"), pngOf(drawnFrame(2, 10, 10)));
    const RunResult again = spritebuild(dir, {"--sheet", "out.png", "in.json", "out.spr"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(readBytes(dir.file("out.png")), first);
    // An empty file may be written too.
    writeText(dir.file("empty.png"), "");
    ASSERT_EQ(spritebuild(dir, {"--sheet", "empty.png", "in.json", "out.spr"}).status, 0);
    EXPECT_EQ(readBytes(dir.file("empty.png")), readBytes(dir.file("out.png")));
    EXPECT_EQ(temporaryFilesOf(dir.file("out.png")), std::vector<std::string>{});
}

// A run ended by a signal while it writes leaves the sheet and the sprite
// file that names its cells as a pair: both as they were, or, when the
// signal came while both were taking their places, both new; never one
// without the other, and no temporary file of either.
TEST(SpritebuildSheet, StoppedRunLeavesBothOutputsAsAPair)
{
    // Four frames of noise, which no deflate shrinks, so that the sheet
    // takes a while to write; the second run's frames are of another size,
    // so that its sprite file differs too.
    const auto noise = [](uint32_t seed) {
        Picture p = blankPicture(512, 512);
        for (uint8_t& byte : p.rgba) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(seed >> 16);
        }
        return p;
    };
    const auto sheetData = [](int size) {
        std::string json = "{ \"frames\": [\n";
        for (int i = 0; i < 4; ++i)
            json += std::string(i ? ",\n" : "") + "  { \"frame\": { \"x\": " + std::to_string(i % 2 * size) +
                    ", \"y\": " + std::to_string(i / 2 * size) + ", \"w\": " + std::to_string(size) +
                    ", \"h\": " + std::to_string(size) + " }, \"duration\": 100 }";
        return json +
               "\n ],\n \"meta\": { \"image\": \"src.png\", \"size\": { \"w\": 512, \"h\": 512 } } }\n";
    };
    TempDir dir;
    const std::vector<std::string> args = {"--sheet", "out.png", "in.json", "out.spr"};
    std::vector<std::pair<Bytes, Bytes>> pairs;  // (sheet, sprite file) of each input alone
    for (int size : {256, 200}) {
        writeText(dir.file("in.json"), sheetData(size));
        writeBytes(dir.file("src.png"), pngOf(noise(static_cast<uint32_t>(size))));
        ASSERT_EQ(spritebuild(dir, args).status, 0);
        pairs.emplace_back(readBytes(dir.file("out.png")), readBytes(dir.file("out.spr")));
    }
    ASSERT_NE(pairs[0].second, pairs[1].second);
    RunOptions options;
    options.workingDirectory = dir.path;
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        // The sheet's temporary file lives for a few milliseconds only; on a
        // busy machine the run may end before the signal lands, and is then
        // tried again on the first pair.
        RunResult run;
        for (int attempt = 0; attempt < 20; ++attempt) {
            writeBytes(dir.file("out.png"), pairs[0].first);
            writeBytes(dir.file("out.spr"), pairs[0].second);
            run = runUntilTemporaryFile(programPath("spritebuild"), args, dir.file("out.png"), signalNumber,
                                        options);
            if (run.status != 0)
                break;
        }
        ASSERT_TRUE(run.signalled) << "the run ended before its temporary file was seen";
        EXPECT_EQ(run.status, -signalNumber) << run.err;
        const std::pair<Bytes, Bytes> left(readBytes(dir.file("out.png")), readBytes(dir.file("out.spr")));
        EXPECT_TRUE(left == pairs[0] || left == pairs[1])
            << "the sheet and the sprite file are of different runs";
        EXPECT_EQ(temporaryFilesOf(dir.file("out.png")), std::vector<std::string>{});
        EXPECT_EQ(temporaryFilesOf(dir.file("out.spr")), std::vector<std::string>{});
    }
}

}  // namespace
