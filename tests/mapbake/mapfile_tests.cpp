// The map file, byte for byte: hand-computed fixtures, and whole files
// decoded by the tests' own reader.
#include <gtest/gtest.h>

#include "convert.h"
#include "formatcheck.h"
#include "mapfilereader.h"
#include "mapwriter.h"
#include "testsupport.h"
#include "xmlfixture.h"
#include "zblock.h"

namespace {

// A zlib stream of no data: the two header bytes, then 03 00 for one final block that holds
// nothing, then the Adler-32 checksum of empty input, which is 1. Blocks without content are
// expected to be exactly these 8 bytes.
const Bytes kEmptyStream = {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};

// Converts a document in process and returns the file's bytes.
Bytes convert(const std::string& xml, std::string* err = nullptr)
{
    // The output lives in this directory, so its bytes have to be read before the function
    // returns. The conversion takes the parsed tree, and in.tmx is passed only as a name; no such
    // file is written here.
    TempDir dir;
    XmlTree tree = loadXml(xml);
    // EXPECT rather than ASSERT throughout, because ASSERT returns without a value and so cannot
    // be used in a function that returns Bytes.
    EXPECT_TRUE(tree);
    ConverterState state;
    testing::internal::CaptureStderr();
    const bool ok = convertDocument(state, tree.get(), "in.tmx", dir.file("out.wmap").c_str());
    // The capture has to end before the checks below, so that the text can be handed to the caller
    // and shown when the conversion fails.
    const std::string e = testing::internal::GetCapturedStderr();
    if (err)
        *err = e;
    EXPECT_TRUE(ok) << e;
    return readBytes(dir.file("out.wmap"));
}

DecodedMap decode(const Bytes& file)
{
    return expectWellFormed(file, decodeMapFile);
}

// The range must lie within b; nothing is checked here. Callers first compare the file size with
// the sum of its parts.
Bytes slice(const Bytes& b, size_t from, size_t length)
{
    return Bytes(b.begin() + long(from), b.begin() + long(from + length));
}

// The length is that of the compressed stream, as stored in the file, not that of the data it
// expands to.
Bytes inflated(const Bytes& b, size_t from, size_t length)
{
    Bytes out;
    EXPECT_TRUE(inflateStream(b.data() + from, length, out));
    return out;
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

}  // namespace

TEST(MapbakeMapFile, MapWithoutChildrenByteForByte)
{
    std::string err;
    const Bytes file = convert(std::string(kDeclaration) +
                                   "<map orientation=\"orthogonal\" tilewidth=\"32\" tileheight=\"32\"/>",
                               &err);
    EXPECT_EQ(err, "3 refs\n");
    ASSERT_GE(file.size(), 48u);
    // The compressed lengths are read from the file instead of being fixed in the test. They are
    // still checked, since the total size and both inflated contents have to agree with them.
    const uint32_t poolBlock = be32(file, 12);
    const uint32_t refBlock = be32(file, 20);
    // 37 is the string pool before compression, 15 bytes for the key and 22 for the value with
    // their terminators. 24 is the ref list, 3 refs of 8 bytes. Both empty blocks take 8 bytes,
    // and the last word says that the map's own properties start at ref 0.
    const uint32_t expectedHeader[12] = {0xFF00E00E, 0x55555555, 37, poolBlock, 24, refBlock,
                                         0,          8,          0,  8,         3,  0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(be32(file, 4 * size_t(i)), expectedHeader[i]) << "header word " << i;
    ASSERT_EQ(file.size(), 48 + poolBlock + refBlock + 8 + 8);

    // The length is given because the pool holds zero bytes; without it the string would end after
    // the first name.
    const std::string pool("wmap-generator\0wimbel-mapbake v.0.1b\0", 37);
    EXPECT_EQ(inflated(file, 48, poolBlock), toBytes(pool));
    // Each ref is a pair of pool offsets, key then value. The first is 0 and 15, the generator
    // property; the second, all ones, ends that list; the third is an end on its own and serves as
    // the empty list.
    EXPECT_EQ(inflated(file, 48 + poolBlock, refBlock),
              (Bytes{0,    0,    0,    0,    0,    0,    0,    15,   0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(slice(file, 48 + poolBlock + refBlock, 8), kEmptyStream);  // objects
    EXPECT_EQ(slice(file, 56 + poolBlock + refBlock, 8), kEmptyStream);  // layers
    // The blocks are level-9 zlib streams.
    EXPECT_EQ(file[48], 0x78);
    EXPECT_EQ(file[49], 0xDA);
}

TEST(MapbakeMapFile, OneLayerMapByteForByte)
{
    // A 2 x 1 isometric layer of a 64 x 32 tileset with tiles 0 and 1, one
    // property on tile 1 and one object.
    const Bytes file = convert(
        std::string(kDeclaration) +
        "<map orientation=\"isometric\" tilewidth=\"16\" tileheight=\"8\">"
        "<tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image width=\"64\" height=\"32\"/>"
        "<tile id=\"1\"><properties><property name=\"k\" value=\"v\"/></properties></tile></tileset>"
        "<layer name=\"g\" width=\"2\" height=\"1\"><data encoding=\"csv\">2,1</data></layer>"
        "<objectgroup><object name=\"o\" x=\"33\" y=\"17\"/></objectgroup></map>");
    // Refs: 0 k=v, 1 end (tile 1); 2 NAME=g, 3 end (layer); 4 NAME=o, 5 end
    // (object); 6 wmap-generator, 7 end (map); 8 the empty list.
    const std::string pool("k\0v\0NAME\0g\0NAME\0o\0wmap-generator\0wimbel-mapbake v.0.1b\0", 55);
    size_t at = 0;
    // Inflates the block at the current position and moves past it, so the calls have to follow
    // the order of the blocks in the file: pool, refs, objects, layer records, tiles, tile
    // property table.
    auto block = [&](uint32_t length) {
        Bytes out = inflated(file, at, length);
        at += length;
        return out;
    };
    ASSERT_GE(file.size(), 48u);
    // 72 is 9 refs of 8 bytes, and the final 6 is the ref where the map's list starts. Words 7 and
    // 9 are the compressed lengths of the layer and object blocks, though the objects come first
    // in the file.
    const uint32_t expected[12] = {0xFF00E00E, 0x55555566,     55, be32(file, 12), 72, be32(file, 20),
                                   1,          be32(file, 28), 1,  be32(file, 36), 9,  6};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(be32(file, 4 * size_t(i)), expected[i]) << "header word " << i;
    at = 48;
    EXPECT_EQ(block(be32(file, 12)), toBytes(pool));
    const Bytes refs = block(be32(file, 20));
    // The offsets follow from the pool: k at 0, v at 2, NAME at 4, g at 9, the second NAME at 11,
    // o at 16, then the generator pair at 18 and 33. NAME is stored once for the layer and once
    // for the object.
    const uint32_t refWords[18] = {0,  2,   ~0u, ~0u, 4,  9,   ~0u, ~0u, 11,
                                   16, ~0u, ~0u, 18,  33, ~0u, ~0u, ~0u, ~0u};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(be32(refs, 4 * size_t(i)), refWords[i]) << "ref word " << i;
    // The position is in map tiles, rounded down: 33 / 16 = 2 and 17 / 8 = 2. The last word, 4, is
    // the ref where the object's properties start.
    EXPECT_EQ(block(be32(file, 36)), (Bytes{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4}));
    const Bytes layer = block(be32(file, 28));
    ASSERT_EQ(layer.size(), 32u);
    const uint32_t tileBlock = be32(layer, 16);
    // Width and height come first, then the tileset's tile height of 32. After the compressed
    // length of the tiles come ref 2, where NAME=g starts, and the map's tile size, 16 by 8.
    const uint32_t layerWords[8] = {2, 1, 32, 0, tileBlock, 2, 16, 8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(be32(layer, 4 * size_t(i)), layerWords[i]) << "layer word " << i;
    // Tiles are stored less the tileset's firstgid, so 2,1 in the document becomes 1,0.
    EXPECT_EQ(block(tileBlock), (Bytes{0, 0, 0, 1, 0, 0, 0, 0}));
    ASSERT_EQ(be32(file, at), 2u);  // tile property index: 2 tiles
    const uint32_t tableBlock = be32(file, at + 4);
    at += 8;
    EXPECT_EQ(block(tableBlock), (Bytes{0, 0, 0, 8, 0, 0, 0, 0}));  // tile 0: the empty list
    // Nothing may follow the last block.
    EXPECT_EQ(at, file.size());
}

TEST(MapbakeMapFile, ExampleMapDecodesWhole)
{
    const Bytes file = convert(readText(sourcePath("examples/mapbake/village.tmx")));
    const DecodedMap map = decode(file);
    EXPECT_EQ(map.header[1], 0x55555555u);
    ASSERT_EQ(map.layers.size(), 2u);
    // The generator entry comes after the properties that the document gives the map.
    EXPECT_EQ(mapPropertyList(map, map.header[11]),
              (MapPropertyList{
                  {"title", "Village"}, {"music", "village.ogg"}, {"generator", "wimbel-mapbake v.0.1b"}}));
    EXPECT_EQ(mapPropertyList(map, map.layers[0].propertiesRef),
              (MapPropertyList{{"NAME", "ground"}, {"z", "0"}}));
    EXPECT_EQ(mapPropertyList(map, map.layers[1].propertiesRef), (MapPropertyList{{"NAME", "decoration"}}));
    for (const MapLayer& l : map.layers) {
        EXPECT_EQ(l.width, 10u);
        EXPECT_EQ(l.height, 8u);
        EXPECT_EQ(l.tilesetTileHeight, 0u);
        EXPECT_EQ(l.mapTileWidth, 16u);
        EXPECT_EQ(l.tileCount, 8u);
        EXPECT_EQ(l.tileProperties, map.layers[0].tileProperties);
    }
    // The river (column 7) blocks except at the bridge (row 3), folded into
    // the decoration layer, the one before the collision layer.
    EXPECT_EQ(map.layers[1].tiles[0 * 10 + 7], 0x10000u);
    // Tiles are stored row by row, so row 3, column 7 of a layer 10 wide is index 37. Blocking is
    // the bit 0x10000 on top of the tile number, and here it must be absent.
    EXPECT_EQ(map.layers[1].tiles[3 * 10 + 7], 0u);
    EXPECT_EQ(map.layers[1].tiles[0 * 10 + 2], 0x10005u);  // the house: tile 5, blocking
    EXPECT_EQ(map.layers[0].tiles[3 * 10 + 7], 4u);        // the bridge
    // The table is indexed by tile number and holds the ref where that tile's list starts, so tile
    // 6 is looked up directly.
    EXPECT_EQ(mapPropertyList(map, map.layers[0].tileProperties[6]),
              (MapPropertyList{{"loot", "gold"}, {"amount", "50"}}));
    EXPECT_EQ(mapPropertyList(map, map.layers[0].tileProperties[0]), MapPropertyList{});
    ASSERT_EQ(map.objects.size(), 3u);
    EXPECT_EQ(map.objects[2].x, 3);
    EXPECT_EQ(map.objects[2].y, 6);
    EXPECT_EQ(map.objects[2].layerIndex, 1);
    // An object's NAME and TYPE follow its own properties, whereas a layer's NAME comes first.
    EXPECT_EQ(mapPropertyList(map, map.objects[2].propertiesRef),
              (MapPropertyList{{"locked", "false"}, {"key", "brass"}, {"NAME", "chest"}, {"TYPE", "loot"}}));
}

TEST(MapbakeMapFile, LayersWithoutATilesetAndSharedTables)
{
    const Bytes file = convert(
        std::string(kDeclaration) +
        "<map orientation=\"staggered\" tilewidth=\"16\" tileheight=\"12\">"
        "<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"20\"><image width=\"16\" height=\"20\"/></tileset>"
        "<tileset firstgid=\"3\" tilewidth=\"8\" tileheight=\"30\"><image width=\"8\" height=\"30\"/></tileset>"
        "<layer name=\"a\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data></layer>"
        "<layer name=\"b\" width=\"1\" height=\"1\"><data encoding=\"csv\">0</data></layer>"
        "<layer name=\"c\" width=\"2\" height=\"1\"><data encoding=\"csv\">2,3</data></layer>"
        "<layer name=\"d\" width=\"1\" height=\"1\"><data encoding=\"csv\">1</data></layer></map>");
    const DecodedMap map = decode(file);
    ASSERT_EQ(map.layers.size(), 4u);
    EXPECT_EQ(map.layers[0].tilesetTileHeight, 20u);
    // The image gives the count: 16 / 8 = 2 columns and 20 / 20 = 1 row.
    EXPECT_EQ(map.layers[0].tileCount, 2u);
    // Layers a and d use the same tileset, so their tables agree even though two layers without a
    // table stand between them.
    EXPECT_EQ(map.layers[3].tileProperties, map.layers[0].tileProperties);
    // No tile, or tiles of two tilesets: no table, the map's tile height.
    for (int i : {1, 2}) {
        EXPECT_EQ(map.layers[size_t(i)].tilesetTileHeight, 12u) << i;
        EXPECT_EQ(map.layers[size_t(i)].tileCount, 0u) << i;
    }
    // The 3 is the first tile of the second tileset, yet it is stored as 3 - 1 = 2 because the
    // layer starts with a tile of the first.
    EXPECT_EQ(map.layers[2].tiles, (std::vector<uint32_t>{1, 2}));  // both less the first tile's firstGid
}

TEST(MapbakeMapFile, TilePropertyTableNamesEachTilesFirstRun)
{
    // Refs: 0 a=1, 1 end (tile 0, first element); 2 end (tile 1, no
    // properties); 3 b=2, 4 end (tile 0, second element); 5 NAME=g, 6 end;
    // 7 wmap-generator, 8 end; 9 the empty list (tile 2).
    const DecodedMap map = decode(convert(
        std::string(kDeclaration) +
        "<map orientation=\"orthogonal\" tilewidth=\"8\" tileheight=\"8\">"
        "<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"><image width=\"24\" height=\"8\"/>"
        "<tile id=\"0\"><properties><property name=\"a\" value=\"1\"/></properties></tile>"
        "<tile id=\"1\"/>"
        "<tile id=\"0\"><properties><property name=\"b\" value=\"2\"/></properties></tile></tileset>"
        "<layer name=\"g\" width=\"3\" height=\"1\"><data encoding=\"csv\">1,2,3</data></layer></map>"));
    ASSERT_EQ(map.layers.size(), 1u);
    // Refs 0 to 9, including the b=2 list, which is written although the table does not point to
    // it.
    EXPECT_EQ(map.header[10], 10u);
    // A tile element without properties is a list of its own, not the empty list.
    EXPECT_EQ(map.layers[0].tileProperties, (std::vector<uint32_t>{0, 2, 9}));
    // The list stops at ref 1, so the second element of tile 0 is not merged into the first.
    EXPECT_EQ(mapPropertyList(map, 0), (MapPropertyList{{"a", "1"}}));
}

TEST(MapbakeMapFile, CompressBlockCompletesStreamsThatDoNotShrink)
{
    Bytes noise(100000);
    uint32_t x = 12345;
    for (auto& b : noise) {
        // The multiplication wraps at 32 bits, which makes the same noise on every run. The byte
        // is taken from high bits, as the low bits of such a generator repeat after a short period
        // and would compress.
        x = x * 1103515245 + 12345;
        b = uint8_t(x >> 23);
    }
    std::vector<uint8_t> block;
    ASSERT_EQ(deflateWhole(noise.data(), noise.size(), block), DeflateResult::ok);
    // Proves that the noise really grew, so the output needed more room than the input has.
    EXPECT_GT(block.size(), noise.size());
    Bytes back;
    ASSERT_TRUE(inflateStream(block.data(), block.size(), back));
    EXPECT_EQ(back, noise);
    // The block still holds the noise stream here, so this also checks that old contents are
    // replaced, and that a null pointer is accepted with length 0.
    ASSERT_EQ(deflateWhole(nullptr, 0, block), DeflateResult::ok);
    EXPECT_EQ(block, kEmptyStream);
}

TEST(MapbakeMapFile, ManyPropertiesAndObjectsRoundTrip)
{
    // With map tiles of 1 x 1 an object's tile position equals its x and y in the document, so
    // object 4999 is expected at x 4999.
    std::string xml = std::string(kDeclaration) +
                      "<map orientation=\"orthogonal\" tilewidth=\"1\" tileheight=\"1\"><properties>";
    for (int i = 0; i < 20000; ++i)
        xml += "<property name=\"k" + std::to_string(i) + "\" value=\"" + std::to_string(i * 3) + "\"/>";
    xml += "</properties><objectgroup>";
    for (int i = 0; i < 5000; ++i)
        xml += "<object name=\"o" + std::to_string(i) + "\" x=\"" + std::to_string(i) + "\" y=\"1\"/>";
    xml += "</objectgroup></map>";
    const DecodedMap map = decode(convert(xml));
    const MapPropertyList props = mapPropertyList(map, map.header[11]);
    // The 20000 properties of the document and the generator entry. Index 19999 is therefore the
    // last one from the document, with the value 19999 * 3 = 59997.
    ASSERT_EQ(props.size(), 20001u);
    EXPECT_EQ(props[19999], (std::pair<std::string, std::string>{"k19999", "59997"}));
    ASSERT_EQ(map.objects.size(), 5000u);
    EXPECT_EQ(map.objects[4999].x, 4999);
    EXPECT_EQ(mapPropertyList(map, map.objects[4999].propertiesRef), (MapPropertyList{{"NAME", "o4999"}}));
}
