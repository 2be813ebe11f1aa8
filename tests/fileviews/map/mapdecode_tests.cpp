// The map file decoder: a hand-written file decoded field by field, damaged
// files that must each be reported at a plausible offset, and files written
// by mapbake, which must decode without a violation.
#include <gtest/gtest.h>

#include <functional>

#include "formatcheck.h"
#include "mapfilereader.h"
#include "mapfixture.h"
#include "testsupport.h"

namespace {

FormatReport decode(const Bytes& file, DecodedMap& map)
{
    // Each decode in these tests goes through here, so each one also checks that the decoder's
    // return value agrees with its report: true exactly when there are no violations.
    FormatReport report;
    const bool ok = decodeMapFile(viewOf(file), map, report);
    EXPECT_EQ(ok, report.violations.empty());
    return report;
}

bool hasViolation(const FormatReport& report, uint64_t offset, const std::string& part)
{
    // The offset must match exactly, the words only in part. An empty part is found in any text,
    // so it asks for a violation at that offset whatever it says.
    for (const Violation& v : report.violations)
        if (v.offset == offset && v.what.find(part) != std::string::npos)
            return true;
    return false;
}

Bytes bakeMap(const TempDir& dir, const std::string& name, const std::string& tmx)
{
    writeText(dir.file(name + ".tmx"), tmx);
    // A failed run is recorded but does not stop the helper: the fatal ASSERT macros cannot be
    // used in a function that returns a value.
    const RunResult r =
        runProgram(programPath("mapbake"), {dir.file(name + ".tmx"), dir.file(name + ".wmap")});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    return readBytes(dir.file(name + ".wmap"));
}

Bytes villageMap(const TempDir& dir)
{
    return bakeMap(dir, "village", readText(sourcePath("examples/mapbake/village.tmx")));
}

}  // namespace

TEST(FormatsMapFileReader, HandWrittenFileFieldByField)
{
    const Bytes file = assemble(smallMap());
    // Checked first because the offsets in smallMapAt are the expected values below. The sections
    // add up to 48 + 33 + 83 + 43 + 43 + 35 + 8 + 19 = 312 bytes.
    ASSERT_EQ(file.size(), smallMapAt::end);
    DecodedMap map;
    const FormatReport report = decode(file, map);
    ASSERT_TRUE(report.violations.empty()) << describeViolations(report);

    EXPECT_EQ(map.header[1], 0x55555566u);
    EXPECT_EQ(map.header[10], 9u);
    EXPECT_EQ(map.poolBlock.offset, smallMapAt::pool);
    EXPECT_EQ(map.refBlock.offset, smallMapAt::refs);
    EXPECT_EQ(map.objectBlock.offset, smallMapAt::objects);
    EXPECT_EQ(map.layerBlock.offset, smallMapAt::layers);
    EXPECT_EQ(map.tilePropertyIndex.offset, smallMapAt::index);
    ASSERT_EQ(map.pool.size(), 22u);
    // The pool holds NAME twice, at 0 and at 11, and the refs use both, so a decoder that looked
    // strings up by their text would not pass the offset checks below.
    EXPECT_EQ(mapPoolString(map, 11), "NAME");

    ASSERT_EQ(map.refs.size(), 9u);
    EXPECT_EQ(map.refs[4].keyOffset, 11u);
    EXPECT_EQ(map.refs[4].valueOffset, 16u);
    EXPECT_TRUE(isTerminatorRef(map.refs[8]));
    // Word 11 of the header is 2, and the list runs from there to the next terminator pair: ref 2
    // is the pair of a and 1, ref 3 ends it. A list that starts on a terminator, as at ref 8, is
    // empty.
    EXPECT_EQ(mapPropertyList(map, map.header[11]), (MapPropertyList{{"a", "1"}}));
    EXPECT_EQ(mapPropertyList(map, 8), MapPropertyList{});

    ASSERT_EQ(map.objects.size(), 2u);
    EXPECT_EQ(map.objects[0].x, 2);
    // Stored as 0xFFFFFFFF; coordinates and the layer index are read as signed, which also gives
    // the second object its layer index of -1.
    EXPECT_EQ(map.objects[0].y, -1);
    EXPECT_EQ(map.objects[0].layerIndex, 0);
    EXPECT_EQ(mapPropertyList(map, map.objects[0].propertiesRef), (MapPropertyList{{"NAME", "d"}}));
    EXPECT_EQ(map.objects[1].layerIndex, -1);

    ASSERT_EQ(map.layers.size(), 1u);
    const MapLayer& l = map.layers[0];
    EXPECT_EQ(l.width, 3u);
    EXPECT_EQ(l.height, 2u);
    EXPECT_EQ(l.tilesetTileHeight, 24u);
    // Six tiles of four bytes, plus the 11 bytes that storedStream puts around its data.
    EXPECT_EQ(l.tileBlockSize, 35u);
    EXPECT_EQ(l.mapTileWidth, 32u);
    EXPECT_EQ(l.mapTileHeight, 16u);
    EXPECT_EQ(l.tileBlockOffset, smallMapAt::tiles);
    EXPECT_EQ(l.tiles, (std::vector<uint32_t>{0, 1, 0x00010001, 2, 0, 1}));
    // The tile count comes from the tile property index, not from the layer's own record. Its
    // entry {2, 19} gives two tiles and a block of 2 x 4 + 11 bytes.
    EXPECT_EQ(l.tileCount, 2u);
    EXPECT_EQ(l.tilePropertyBlockOffset, smallMapAt::tileTable);
    // One ref number for each tile: tile 0 has the empty list at ref 8, tile 1 the list at ref 6.
    EXPECT_EQ(l.tileProperties, (std::vector<uint32_t>{8, 6}));
    EXPECT_EQ(mapPropertyList(map, l.propertiesRef), (MapPropertyList{{"NAME", "g"}}));
    EXPECT_EQ(mapPropertyList(map, l.tileProperties[1]), (MapPropertyList{{"w", "t"}}));
}

TEST(FormatsMapFileReader, EmptyMapWithoutLayersOrObjects)
{
    // The 8-byte stream of no data for the empty tables; the file ends
    // right after the layer table block.
    const Bytes empty = {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    MapFixture f;
    // The block sizes must match the streams appended below: 3 + 11 = 14 for the pool, 8 + 11 = 19
    // for the single ref, and 8 for each of the two empty tables.
    f.header = {0xFF00E00E, 0x55555555, 3, 14, 8, 19, 0, 8, 0, 8, 1, 0};
    Bytes file = wordBytes(f.header);
    for (const Bytes& block : {storedStream({'a', 0, 0}), storedStream(wordBytes({0, 2})), empty, empty})
        file.insert(file.end(), block.begin(), block.end());
    // Ref 0 is ("a", ""), but the list at ref 0 has no terminator pair.
    DecodedMap map;
    FormatReport report = decode(file, map);
    EXPECT_TRUE(hasViolation(report, 44, "map properties: list at ref 0 has no terminator pair"))
        << describeViolations(report);
    // The missing terminator must be the only fault, so empty layer and object tables are accepted
    // as they are.
    ASSERT_EQ(report.violations.size(), 1u) << describeViolations(report);

    // The pool is now empty too, and the only ref is a terminator pair. The map's list at ref 0 is
    // therefore a valid empty list that needs no string.
    file = wordBytes({0xFF00E00E, 0x55555555, 0, 8, 8, 19, 0, 8, 0, 8, 1, 0});
    for (const Bytes& block : {empty, storedStream(wordBytes({0xFFFFFFFF, 0xFFFFFFFF})), empty, empty})
        file.insert(file.end(), block.begin(), block.end());
    report = decode(file, map);
    EXPECT_TRUE(report.violations.empty()) << describeViolations(report);
    EXPECT_TRUE(map.layers.empty());
    // With no layers the index is zero bytes long, yet it still counts as read.
    EXPECT_TRUE(map.tilePropertyIndex.read);
}

// Each broken rule of the format, made in the hand-written file, with the
// offset and words of the violation it must give.
TEST(FormatsMapFileReader, EachBrokenRuleIsReportedWhereItIs)
{
    using namespace smallMapAt;
    struct Case {
        const char* name;
        // Runs on the fixture before it is assembled. The blocks are then packed again with
        // correct checksums, so the fault is in the values and not in the zlib streams. Sizes in
        // the header and index are not adjusted, which is how the size cases get their mismatch.
        std::function<void(MapFixture&)> damage;
        // A fault in a header word is expected at four times its index, such as 44 for word 11. A
        // fault inside a packed table is expected at the start of its block, since single entries
        // have no place of their own in the file.
        uint64_t offset;
        const char* text;
    };
    // One damage can break several rules, so some appear twice with different expectations. A ref
    // table size of 64 disagrees with nine refs at offset 16, and also makes the ref block inflate
    // to more than its claimed size. A pool without its last NUL is reported for the pool and
    // again for the ref whose value then has no end.
    const Case cases[] = {
        {"bad magic", [](MapFixture& f) { f.header[0] = 0xFF00E00F; }, 0, "magic is 0xFF00E00F"},
        {"unknown orientation", [](MapFixture& f) { f.header[1] = 0x55555556; }, 4,
         "orientation is 0x55555556"},
        {"pool size", [](MapFixture& f) { f.header[2] = 23; }, pool, "string pool block inflates to fewer"},
        {"pool block size beyond the end", [](MapFixture& f) { f.header[3] = 400; }, pool,
         "string pool block of 400 bytes runs past the end of the file (264 bytes left)"},
        {"ref table size", [](MapFixture& f) { f.header[4] = 64; }, 16,
         "refTableSize is 64, not 8 x refCount (72)"},
        {"ref table inflates to more", [](MapFixture& f) { f.header[4] = 64; }, refs,
         "ref table block inflates to more bytes"},
        {"ref count", [](MapFixture& f) { f.header[10] = 10; }, 16, "not 8 x refCount (80)"},
        {"one layer too many", [](MapFixture& f) { f.header[6] = 2; }, layers,
         "layer table block inflates to fewer"},
        {"an absurd layer count", [](MapFixture& f) { f.header[6] = 0x10000000; }, 24,
         "layerCount 268435456 needs a tile property index of 2147483648 bytes"},
        {"one object too few", [](MapFixture& f) { f.header[8] = 1; }, objects,
         "object table block inflates to more"},
        {"map list out of range", [](MapFixture& f) { f.header[11] = 9; }, 44,
         "map properties: list at ref 9 lies outside the ref table (9 refs)"},
        {"map list inside another", [](MapFixture& f) { f.header[11] = 1; }, 44,
         "starts inside another list"},
        {"object list out of range", [](MapFixture& f) { f.objects[3] = 99; }, objects,
         "object 0 properties: list at ref 99 lies outside"},
        {"object layer index", [](MapFixture& f) { f.objects[2] = 1; }, objects,
         "object 0: layer index 1 is neither -1 nor below layerCount 1"},
        {"layer list out of range", [](MapFixture& f) { f.layers[5] = 1000; }, layers,
         "layer 0 properties: list at ref 1000 lies outside"},
        {"tile list out of range", [](MapFixture& f) { f.tileTable[1] = 9; }, tileTable,
         "layer 0 tile 1: list at ref 9 lies outside"},
        {"list without terminator",
         [](MapFixture& f) {
             // Words 16 and 17 are the key and value of ref 8, the last one. Turned into an
             // ordinary pair of NAME and g, it leaves the list that tile 0 starts there running
             // off the end of the table.
             f.refs[16] = 0;
             f.refs[17] = 5;
         },
         tileTable, "layer 0 tile 0: list at ref 8 has no terminator pair"},
        {"key outside the pool", [](MapFixture& f) { f.refs[4] = 22; }, refs,
         "ref 2: key offset 22 lies outside the 22-byte string pool"},
        {"value inside a string", [](MapFixture& f) { f.refs[1] = 1; }, refs,
         "ref 0: value offset 1 points inside a string"},
        {"half a terminator", [](MapFixture& f) { f.refs[2] = 0; }, refs,
         "ref 1: value offset 4294967295 lies outside"},
        {"pool without its last NUL", [](MapFixture& f) { f.pool.back() = 'u'; }, pool,
         "the string pool does not end with a NUL byte"},
        {"unterminated string", [](MapFixture& f) { f.pool.back() = 'u'; }, refs,
         "ref 6: value at offset 20 is not NUL-terminated inside the pool"},
        {"reserved word", [](MapFixture& f) { f.layers[3] = 7; }, layers,
         "layer 0: reserved word is 7, not 0"},
        {"tileset tile height on an orthogonal map", [](MapFixture& f) { f.header[1] = 0x55555555; }, layers,
         "layer 0: tileset tile height is 24 in an orthogonal map"},
        {"layer width", [](MapFixture& f) { f.layers[0] = 4; }, tiles,
         "tile block of layer 0 inflates to fewer"},
        {"tile block size beyond the end", [](MapFixture& f) { f.layers[4] = 100; }, tiles,
         "tile block of layer 0 of 100 bytes runs past the end of the file (62 bytes left)"},
        {"tile count", [](MapFixture& f) { f.index[0] = 3; }, tileTable,
         "tile property block of layer 0 inflates to fewer"},
        {"tile property block too long",
         [](MapFixture& f) {
             // The stream is still 19 bytes long. The extra byte appended to the file makes room
             // for the claimed 20, so the block does not run past the end but holds one byte too
             // many, and nothing is left over after the last section.
             f.index[1] = 20;
             f.trailing = {0};
         },
         tileTable, "holds bytes after the end of its zlib stream"},
        {"trailing bytes",
         [](MapFixture& f) {
             // Here the index is left alone, so the three bytes belong to no section and are
             // reported where the last one ends.
             f.trailing = {1, 2, 3};
         },
         end, "3 bytes after the last section"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no damage carries over into the next.
        MapFixture f = smallMap();
        c.damage(f);
        DecodedMap map;
        const FormatReport report = decode(assemble(f), map);
        // Other violations may stand beside the expected one; how many there are is not checked
        // here.
        EXPECT_TRUE(hasViolation(report, c.offset, c.text)) << c.name << ":\n" << describeViolations(report);
    }
}

TEST(FormatsMapFileReader, ManyFaultsInOneTableAreCountedNotListed)
{
    MapFixture f = smallMap();
    // All 1000 entries name ref 500, far outside the nine refs, so each is a fault of its own. The
    // index entry has to follow, with 4000 bytes of table and 11 around them, or the block itself
    // would fail before its entries were looked at.
    f.tileTable.assign(1000, 500);
    f.index = {1000, 4000 + 11};
    DecodedMap map;
    const FormatReport report = decode(assemble(f), map);
    // Twenty faults are listed and one line counts the other 980.
    ASSERT_EQ(report.violations.size(), 21u) << describeViolations(report);
    EXPECT_EQ(report.violations.back().what, "tile property table: 980 more faults like the ones above");
}

// A thousand layers whose tile blocks and tile property blocks are all
// empty: each block is a fault, and each kind is listed only up to its
// limit.
TEST(FormatsMapFileReader, ManyBrokenLayerBlocksAreCountedNotListed)
{
    const uint32_t layers = 1000;
    MapFixture f = smallMap();
    std::vector<uint32_t> table;
    // The fifth word, the tile block size, is 0. The rest is valid for this map: property list 0,
    // a reserved word of 0 and a tileset tile height allowed by its orientation.
    for (uint32_t i = 0; i < layers; ++i)
        table.insert(table.end(), {1, 1, 24, 0, 0, 0, 32, 16});
    f.header[6] = layers;
    f.header[7] = static_cast<uint32_t>(4 * table.size() + 11);
    Bytes file = wordBytes(f.header);
    // The layer table is followed directly by the index, as the tile blocks take no space. Its
    // 2000 zero words give each layer a tile count of 0 and a property block of 0 bytes.
    for (const Bytes& block :
         {storedStream(f.pool), storedStream(wordBytes(f.refs)), storedStream(wordBytes(f.objects)),
          storedStream(wordBytes(table)), wordBytes(std::vector<uint32_t>(2 * layers, 0))})
        file.insert(file.end(), block.begin(), block.end());
    DecodedMap map;
    const FormatReport report = decode(file, map);
    // Two kinds of fault, each with 20 entries and a line for the rest, make 42; the bound leaves
    // a little room above that.
    ASSERT_LE(report.violations.size(), 50u) << describeViolations(report);
    // Counted where the tile blocks begin, right behind the layer table.
    const uint64_t tileBlocks = 48 + 33 + 83 + 43 + 4 * table.size() + 11;
    EXPECT_TRUE(hasViolation(report, tileBlocks, "tile blocks: 980 more faults like the ones above"))
        << describeViolations(report);
}

// Every truncation of a file must be reported, at or before the place where
// the file now ends; a flipped byte anywhere must be reported too, at the
// start of the block it lies in.
void checkDamage(const Bytes& file, const DecodedMap& whole)
{
    // Starts at the empty file and stops one byte short of the whole one, which is valid and would
    // fail the check.
    for (size_t length = 0; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + long(length));
        DecodedMap map;
        const FormatReport report = decode(cut, map);
        ASSERT_FALSE(report.violations.empty()) << "cut at " << length;
        bool atOrBefore = false;
        for (const Violation& v : report.violations)
            atOrBefore = atOrBefore || v.offset <= length;
        EXPECT_TRUE(atOrBefore) << "cut at " << length << ":\n" << describeViolations(report);
    }
    // Taken from the undamaged decode, because a flipped size in the header would move the
    // sections that the damaged decode finds. The layers' own blocks are added below.
    std::vector<std::pair<uint64_t, uint64_t>> blocks = {{whole.poolBlock.offset, whole.poolBlock.length},
                                                         {whole.refBlock.offset, whole.refBlock.length},
                                                         {whole.objectBlock.offset, whole.objectBlock.length},
                                                         {whole.layerBlock.offset, whole.layerBlock.length}};
    for (const MapLayer& l : whole.layers) {
        blocks.emplace_back(l.tileBlockOffset, l.tileBlockSize);
        blocks.emplace_back(l.tilePropertyBlockOffset, l.tilePropertyBlockSize);
    }
    for (size_t at = 0; at < file.size(); ++at) {
        Bytes flipped = file;
        // Inverting all eight bits changes the byte whatever its value, so no position is skipped
        // by chance.
        flipped[at] ^= 0xFF;
        DecodedMap map;
        const FormatReport report = decode(flipped, map);
        // For a byte of the header this is the only demand: it lies in none of the blocks, and its
        // fault may show up at a later section.
        ASSERT_FALSE(report.violations.empty()) << "flipped at " << at;
        for (const auto& [start, length] : blocks) {
            if (at >= start && at < start + length) {
                // The empty text accepts any wording, as the same flip may break the stream's
                // structure in one place and only its checksum in another.
                EXPECT_TRUE(hasViolation(report, start, "")) << "flipped at " << at << ":\n"
                                                             << describeViolations(report);
            }
        }
        // The index is plain words without a checksum. A wrong count or size may be noticed only
        // when the tile property block behind it is read, so the first violation may lie at the
        // index or after it, but not before.
        const MapSection& index = whole.tilePropertyIndex;
        if (at >= index.offset && at < index.offset + index.length) {
            EXPECT_GE(report.violations.front().offset, index.offset) << "flipped at " << at;
        }
    }
}

TEST(FormatsMapFileReader, EveryTruncationAndEveryFlippedByteOfTheHandWrittenFile)
{
    const Bytes file = assemble(smallMap());
    DecodedMap whole;
    // The offsets in whole are what the damage is judged by, so it must come from a clean decode.
    ASSERT_TRUE(decode(file, whole).violations.empty());
    checkDamage(file, whole);
}

TEST(FormatsMapFileReader, EveryTruncationAndEveryFlippedByteOfABakedFile)
{
    TempDir dir;
    const Bytes file = villageMap(dir);
    DecodedMap whole;
    ASSERT_TRUE(decode(file, whole).violations.empty());
    // With two layers the walk covers more than one tile block and more than one property block,
    // which the hand-written file has not.
    ASSERT_EQ(whole.layers.size(), 2u);
    checkDamage(file, whole);
}

TEST(FormatsMapFileReader, FilesWrittenByMapbakeAreWellFormed)
{
    const std::string head = "<?xml version=\"1.0\"?>\n";
    // An image of 32 by 48 pixels holds four tiles of 16 by 24, so with a first id of 1 the layers
    // may use 1 to 4. Tile ids inside the tileset count from 0: the property belongs to the tile
    // that the layers call 2.
    const std::string tileset =
        "<tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"24\"><image width=\"32\" height=\"48\"/>"
        "<tile id=\"1\"><properties><property name=\"solid\" value=\"yes\"/></properties></tile>"
        "<tile id=\"2\"/></tileset>";
    const std::pair<const char*, std::string> maps[] = {
        {"no children", head + "<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\"/>"},
        {"isometric with collision",
         head + "<map orientation=\"isometric\" tilewidth=\"32\" tileheight=\"16\">" + tileset +
             "<layer name=\"ground\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,2,3,4</data></layer>"
             "<layer name=\"collision\" width=\"2\" height=\"2\"><data encoding=\"csv\">0,2,0,1</data></layer>"
             "<layer name=\"empty\" width=\"3\" height=\"1\"><data encoding=\"csv\">0,0,0</data></layer></map>"},
        {"objects before and after layers",
         head +
             "<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">"
             "<objectgroup><object name=\"a\" x=\"-40\" y=\"70\"/><object type=\"t\" x=\"1\" y=\"1\"/></objectgroup>"
             "<properties><property name=\"p\" value=\"\"/><property name=\"q\"/></properties>" +
             tileset +
             "<layer name=\"g\" width=\"1\" height=\"1\"><data encoding=\"csv\">4</data></layer>"
             "<objectgroup><object name=\"b\" x=\"16\" y=\"0\"><properties><property name=\"k\" value=\"v\"/>"
             "</properties></object></objectgroup></map>"},
    };
    TempDir dir;
    // Gives each map its own file name, as they share one directory.
    int n = 0;
    for (const auto& [name, tmx] : maps) {
        // Adds the map's name to failures raised inside the helpers, which do not know which case
        // is running.
        SCOPED_TRACE(name);
        expectWellFormed(bakeMap(dir, "m" + std::to_string(n++), tmx), decodeMapFile);
    }
    const DecodedMap village = expectWellFormed(villageMap(dir), decodeMapFile);
    EXPECT_EQ(village.objects.size(), 3u);
}
