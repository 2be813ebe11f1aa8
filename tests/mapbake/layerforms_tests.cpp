// Layer data in every form the editor saves, as whole runs of mapbake on
// maps the editor wrote (tests/mapbake/fixtures/editor): each form gives the
// same map file; damaged, cut and oversized data and the forms still
// refused get one line that names the map and the layer.
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include "layerdata.h"
#include "mapbakerun.h"

namespace {

DecodedMap decode(const Bytes& file)
{
    return expectWellFormed(file, decodeMapFile);
}

// The text of the first data element of a map, between its tags.
std::pair<size_t, size_t> firstDataText(const std::string& map)
{
    const size_t open = map.find('>', map.find("<data")) + 1;
    return {open, map.find("</data>", open) - open};
}

// A one-layer map around a data element, its layer named "g", 1 x 1 unless
// the size says otherwise.
std::string mapAround(const std::string& data, const std::string& size = "width=\"1\" height=\"1\"")
{
    return "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">"
           "<tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\"><image width=\"64\" height=\"32\"/>"
           "</tileset><layer name=\"g\" " +
           size + ">" + data + "</layer></map>";
}

// 256 MiB of zeros, the bytes of an 8192 x 8192 layer, compressed by
// streaming them in pieces: a stream of a few hundred KiB.
Bytes bombOf(const char* compression)
{
    const size_t size = size_t{256} << 20;
    const Bytes zeros(1 << 20, 0);
    Bytes stream;
    if (std::string(compression) == "zstd") {
        ZSTD_CCtx* cctx = ZSTD_createCCtx();
        Bytes out(ZSTD_CStreamOutSize());
        for (size_t fed = 0; fed < size; fed += zeros.size()) {
            ZSTD_inBuffer in = {zeros.data(), zeros.size(), 0};
            const ZSTD_EndDirective end = fed + zeros.size() >= size ? ZSTD_e_end : ZSTD_e_continue;
            size_t left = 0;
            do {
                ZSTD_outBuffer o = {out.data(), out.size(), 0};
                left = ZSTD_compressStream2(cctx, &o, &in, end);
                stream.insert(stream.end(), out.begin(), out.begin() + long(o.pos));
            } while (end == ZSTD_e_end ? left != 0 : in.pos < in.size);
        }
        ZSTD_freeCCtx(cctx);
        return stream;
    }
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    Bytes out(1 << 16);
    for (size_t fed = 0; fed < size; fed += zeros.size()) {
        zs.next_in = const_cast<Bytef*>(zeros.data());
        zs.avail_in = uInt(zeros.size());
        const int flush = fed + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            deflate(&zs, flush);
            stream.insert(stream.end(), out.begin(), out.end() - zs.avail_out);
        } while (zs.avail_in > 0 || (flush == Z_FINISH && zs.avail_out == 0));
    }
    deflateEnd(&zs);
    return stream;
}

}  // namespace

// One 6 x 4 map, saved by the editor in each of its six layer formats:
// every one gives the same map file, byte for byte, with the tiles the CSV
// text shows.
TEST(MapbakeEditorLayerForms, EverySixFormsGiveTheSameMapFile)
{
    TempDir dir;
    const RunResult csv = mapbake({editorFixture("layers-csv.tmx"), dir.file("csv.wmap")});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const Bytes reference = readBytes(dir.file("csv.wmap"));
    for (const char* form : {"base64", "zlib", "gzip", "zstd", "xml"}) {
        const std::string input = editorFixture(std::string("layers-") + form + ".tmx");
        const std::string output = dir.file(std::string(form) + ".wmap");
        const RunResult r = mapbake({input, output});
        EXPECT_EQ(r.status, 0) << form << ": " << r.err;
        EXPECT_EQ(r.err, csv.err) << form;
        EXPECT_EQ(readBytes(output), reference) << form;
    }

    // The tiles as the CSV text of the fixture gives them: ground from
    // terrain (first id 1), items from items (first id 9), and the
    // collision layer, from terrain, folded into items.
    const uint32_t ground[24] = {1, 1, 2, 3, 4, 4, 1, 5, 6, 7, 8, 4, 2, 2, 3, 3, 4, 1, 6, 7, 8, 1, 2, 3};
    const uint32_t items[24] = {0,  9, 0, 0,  10, 0, 0, 0,  11, 0, 0,  12,
                                16, 0, 0, 13, 0,  0, 0, 14, 0,  0, 15, 9};
    const uint32_t collision[24] = {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 8};
    std::vector<uint32_t> groundTiles;
    std::vector<uint32_t> itemTiles;
    for (int i = 0; i < 24; ++i) {
        groundTiles.push_back(ground[i] - 1);
        itemTiles.push_back((items[i] ? items[i] - 9 : 0) | (collision[i] ? collision[i] - 1 : 0) << 16);
    }
    const DecodedMap map = decode(reference);
    EXPECT_EQ(map.header[1], 0x55555555u);
    ASSERT_EQ(map.layers.size(), 2u);
    const struct {
        const char* name;
        const std::vector<uint32_t>& tiles;
        uint32_t propertyTile;
        MapPropertyList tileProperties;
    } layers[] = {
        {"ground", groundTiles, 3, {{"water", "true"}}},
        {"items", itemTiles, 1, {{"loot", "gold"}}},
    };
    for (size_t i = 0; i < 2; ++i) {
        const MapLayer& layer = map.layers[i];
        EXPECT_EQ(layer.width, 6u);
        EXPECT_EQ(layer.height, 4u);
        EXPECT_EQ(layer.tilesetTileHeight, 0u);  // orthogonal
        EXPECT_EQ(layer.mapTileWidth, 16u);
        EXPECT_EQ(layer.mapTileHeight, 16u);
        EXPECT_EQ(mapPropertyList(map, layer.propertiesRef), (MapPropertyList{{"NAME", layers[i].name}}));
        EXPECT_EQ(layer.tiles, layers[i].tiles) << layers[i].name;
        ASSERT_EQ(layer.tileCount, 8u) << layers[i].name;
        EXPECT_EQ(mapPropertyList(map, layer.tileProperties[layers[i].propertyTile]),
                  layers[i].tileProperties);
    }
    EXPECT_EQ(mapPropertyList(map, map.header[11]),
              (MapPropertyList{{"title", "six forms"}, {"generator", "wimbel-mapbake v.0.1b"}}));
}

// Damaged and cut streams in an editor-made map, and the forms mapbake does
// not read: one line naming the map and the layer, no output.
TEST(MapbakeEditorLayerForms, DamagedCutAndUnknownDataIsRefusedInOneLine)
{
    const std::string gzipMap = readText(editorFixture("layers-gzip.tmx"));
    const std::string zstdMap = readText(editorFixture("layers-zstd.tmx"));
    const auto [gzipAt, gzipLength] = firstDataText(gzipMap);
    const auto [zstdAt, zstdLength] = firstDataText(zstdMap);
    auto withText = [](std::string map, size_t at, size_t length, const std::string& text) {
        return map.replace(at, length, text);
    };
    const std::string gzipText = gzipMap.substr(gzipAt, gzipLength);
    const std::string zstdText = zstdMap.substr(zstdAt, zstdLength);
    std::string changedGzip = gzipText;
    changedGzip[changedGzip.size() / 2] = changedGzip[changedGzip.size() / 2] == 'A' ? 'B' : 'A';
    // The stream without its last bytes: the length and check value of the
    // data come last, after every tile.
    auto gzipWithout = [&gzipText](size_t bytes) {
        Bytes stream;
        EXPECT_TRUE(base64Decode(gzipText.c_str(), gzipText.size(), stream));
        return base64Encode(Bytes(stream.begin(), stream.end() - long(bytes)));
    };
    std::string badZstdMagic = zstdText;  // the frame's magic number is 28 B5 2F FD: "KLUv/S"
    badZstdMagic[badZstdMagic.find("KLUv/S") + 4] = '+';

    const struct {
        const char* name;
        std::string map;
        std::string message;  // after "<map>: layer \"...\""
    } cases[] = {
        {"gzip changed", withText(gzipMap, gzipAt, gzipLength, changedGzip),
         "ground\" has gzip data that does not inflate"},
        {"gzip cut", withText(gzipMap, gzipAt, gzipLength, gzipText.substr(0, gzipText.size() / 2)),
         "ground\" has data for fewer than its 6 x 4 tiles"},
        {"gzip without its check value", withText(gzipMap, gzipAt, gzipLength, gzipWithout(4)),
         "ground\" has gzip data that does not inflate"},
        {"gzip without its trailer", withText(gzipMap, gzipAt, gzipLength, gzipWithout(8)),
         "ground\" has gzip data that does not inflate"},
        {"zstd magic", withText(zstdMap, zstdAt, zstdLength, badZstdMagic),
         "ground\" has zstd data that does not inflate"},
        {"zstd cut", withText(zstdMap, zstdAt, zstdLength, zstdText.substr(0, zstdText.size() / 2)),
         "ground\" has data for fewer than its 6 x 4 tiles"},
        {"unknown compression", mapAround("<data encoding=\"base64\" compression=\"lz4\">AQAAAA==</data>"),
         "g\": Unsupported layer format! Use zlib compressed Base64"},
        {"unknown compression of csv", mapAround("<data encoding=\"csv\" compression=\"brotli\">1</data>"),
         "g\": Unsupported layer format! Use zlib compressed Base64"},
        {"csv gzip", mapAround("<data encoding=\"csv\" compression=\"gzip\">1</data>"),
         "g\" has csv data with gzip compression; csv data cannot be compressed"},
        {"tile elements zstd", mapAround("<data compression=\"zstd\"><tile gid=\"1\"/></data>"),
         "g\" has tile elements with zstd compression; tile elements cannot be compressed"},
        {"gid", mapAround("<data><tile gid=\"4294967297\"/></data>"), "g\" has a tile gid above 4294967295"},
        {"unknown encoding", mapAround("<data encoding=\"hex\">01000000</data>"),
         "g\" has the data encoding \"hex\"; use base64 or csv"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeText(dir.file("in.tmx"), c.map);
        const RunResult r = mapbake({dir.file("in.tmx"), dir.file("out.wmap")});
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_EQ(r.err, dir.file("in.tmx") + ": layer \"" + c.message + "\n") << c.name;
        EXPECT_FALSE(pathExists(dir.file("out.wmap"))) << c.name;
    }
}

// A gzip or zstd stream that would fill 256 MiB, in a layer of one tile: the
// layer takes its four bytes and the run ends as usual.
TEST(MapbakeEditorLayerForms, DecompressionBombsAreCutAtTheLayer)
{
    for (const char* compression : {"gzip", "zstd"}) {
        const Bytes bomb = bombOf(compression);
        ASSERT_LT(bomb.size(), 2u << 20) << compression;
        TempDir dir;
        writeText(dir.file("bomb.tmx"), mapAround(std::string("<data encoding=\"base64\" compression=\"") +
                                                  compression + "\">" + base64Encode(bomb) + "</data>"));
        const RunResult r = mapbake({dir.file("bomb.tmx"), dir.file("out.wmap")});
        EXPECT_EQ(r.status, 0) << compression << ": " << r.err;
        const DecodedMap map = decode(readBytes(dir.file("out.wmap")));
        ASSERT_EQ(map.layers.size(), 1u);
        EXPECT_EQ(map.layers[0].tiles, (std::vector<uint32_t>{0}));
    }
}

// Layer sizes whose products do not fit 32 or even 64 bits are refused as
// too large, never wrapped round to a size that fits.
TEST(MapbakeEditorLayerForms, OversizedLayersAreRefused)
{
    const struct {
        int64_t width;
        int64_t height;
        bool fits;
    } cases[] = {
        {2147483647, 2147483647, false},  // x 4 overflows 64 bits
        {65536, 65536, false},            // x 4 is 2^34: wraps to 0 in 32 bits
        {1073741824, 2, false},
        {2147483647, 1, false},
        {1, 536870912, false},  // 2^31 bytes
        {536870911, 1, true},   // the largest that fits: 2^31 - 4 bytes
        {23170, 23170, true},
        {0, 2147483647, true},
        {2147483647, 0, true},
    };
    for (const auto& c : cases) {
        const std::string size =
            "width=\"" + std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) + "\"";
        TempDir dir;
        writeText(dir.file("in.tmx"), mapAround("<data encoding=\"csv\">1</data>", size));
        const RunResult r = mapbake({dir.file("in.tmx"), dir.file("out.wmap")});
        const std::string sizeText = std::to_string(c.width) + " x " + std::to_string(c.height);
        const std::string expected =
            c.fits ? (c.width * c.height == 0
                          ? std::string("5 refs\n")
                          : ": layer \"g\" has data for fewer than its " + sizeText + " tiles\n")
                   : ": layer \"g\" has a size of " + sizeText + " tiles, which does not fit a map file\n";
        if (c.fits && c.width * c.height == 0) {
            EXPECT_EQ(r.status, 0) << sizeText << ": " << r.err;
            EXPECT_EQ(r.err, expected) << sizeText;
        } else {
            EXPECT_EQ(r.status, 255) << sizeText;
            EXPECT_EQ(r.err, dir.file("in.tmx") + expected) << sizeText;
        }
    }
}
