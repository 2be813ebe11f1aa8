// Layer data decoding: base64, base64 with zlib, CSV, and the forms refused.
#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

#include "layerdata.h"
#include "testsupport.h"
#include "xmlfixture.h"

namespace {


Bytes base64Of(const std::string& text)
{
    Bytes out;
    EXPECT_TRUE(base64Decode(text.c_str(), text.size(), out));
    return out;
}

std::string base64Encode(const Bytes& data)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t n = uint32_t(data[i]) << 16;
        if (i + 1 < data.size())
            n |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < data.size())
            n |= data[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < data.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

Bytes tileBytes(const std::vector<uint32_t>& tiles)
{
    Bytes out;
    for (uint32_t t : tiles)
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(t >> (8 * k)));
    return out;
}

struct Decoded {
    LayerDataResult result;
    std::vector<uint32_t> tiles;
    std::string err;
};

Decoded decodeLayer(const std::string& layerXml, size_t tileCount)
{
    XmlTree tree = loadXml(layerXml);
    EXPECT_TRUE(tree) << layerXml;
    Decoded d;
    const char* encoding = nullptr;
    testing::internal::CaptureStderr();
    d.result = decodeLayerData(tree.get(), tileCount, d.tiles, encoding);
    d.err = testing::internal::GetCapturedStderr();
    return d;
}

}  // namespace

TEST(Base64, DecodesGroupsAndSlidesPastOtherCharacters)
{
    // Twelve bytes from "AQAAAAIAAAA=": the padded group still yields three bytes.
    EXPECT_EQ(base64Of("AQAAAAIAAAA="), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 0}));
    const struct {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"", {}},
        {"TWFu", {'M', 'a', 'n'}},
        {"TWFu*TWFu", {'M', 'a', 'n', 'M', 'a', 'n'}},   // between groups: no loss
        {"TW*TWFu", {'M', 'a', 'n'}},                    // inside a group: its start is dropped
        {"TW*FuTWFu", {0x16, 0xE4, 0xD6}},               // ... and later groups start shifted
        {"TWFuTW", {'M', 'a', 'n'}},                     // a short tail gives nothing
        {"====", {0, 0, 0}},
        {"T\nWFu", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64Of(c.text), c.bytes) << c.text;
}

TEST(Base64, NeverLooksPastTheGivenLength)
{
    const char text[] = "TWFuTWFu";
    Bytes out;
    ASSERT_TRUE(base64Decode(text, 6, out));
    EXPECT_EQ(out, (Bytes{'M', 'a', 'n'}));
}

TEST(Inflate, GrowsInStepsAndStopsAtWhatTheLayerNeeds)
{
    for (size_t size : {size_t{0}, size_t{100}, size_t{65536}, size_t{262144}, size_t{300001}}) {
        Bytes data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t(i * 7 + i / 1000);
        const Bytes stream = compressLevel9(data);
        Bytes out;
        size_t length = 0;
        ASSERT_TRUE(inflateBlock(stream.data(), stream.size(), size_t{1} << 30, out, length)) << size;
        EXPECT_EQ(out, data) << size;
        EXPECT_EQ(length, size);
        if (size > 10) {
            ASSERT_TRUE(inflateBlock(stream.data(), stream.size(), 10, out, length));
            EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 10));
            // Into words: the bytes in order, the count rounded up to whole words.
            std::vector<uint32_t> words;
            ASSERT_TRUE(inflateBlock(stream.data(), stream.size(), 10, words, length));
            EXPECT_EQ(length, 10u);
            ASSERT_EQ(words.size(), 3u);
            EXPECT_EQ(std::memcmp(words.data(), data.data(), 10), 0);
        }
    }
}

TEST(Inflate, DecompressionBombIsCutAtTheLimit)
{
    const Bytes zeros(64 << 20, 0);
    const Bytes bomb = compressLevel9(zeros);
    ASSERT_LT(bomb.size(), 100000u);
    Bytes out;
    size_t length = 0;
    ASSERT_TRUE(inflateBlock(bomb.data(), bomb.size(), 4096, out, length));
    EXPECT_EQ(out.size(), 4096u);
    EXPECT_LE(out.capacity(), 65536u);
    // Without a limit from the layer, memory still follows what the stream
    // can hold, not what a layer claims.
    const Bytes tiny = compressLevel9(Bytes(1000, 0));
    ASSERT_TRUE(inflateBlock(tiny.data(), tiny.size(), size_t{1} << 31, out, length));
    EXPECT_EQ(length, 1000u);
    EXPECT_LT(out.capacity(), 1u << 20);
}

TEST(Inflate, TruncatedStreamGivesWhatCameBeforeAndCorruptGivesNothing)
{
    Bytes data(50000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i % 251);
    Bytes stream = compressLevel9(data);
    Bytes out;
    size_t length = 0;
    ASSERT_TRUE(inflateBlock(stream.data(), stream.size() / 2, 1 << 20, out, length));
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), data.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));

    const Bytes garbage = {0x78, 0xDA, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(inflateBlock(garbage.data(), garbage.size(), 1 << 20, out, length));
    EXPECT_TRUE(out.empty());
    const Bytes badHeader = {0x12, 0x34, 0x56};
    EXPECT_FALSE(inflateBlock(badHeader.data(), badHeader.size(), 1 << 20, out, length));
}

TEST(Csv, ParsesFieldsAsTheEditorWritesThem)
{
    const struct {
        const char* text;
        size_t capacity;
        std::vector<uint32_t> values;
    } cases[] = {
        {"1,2,3,", 10, {1, 2, 3}},
        {",,4,,5,", 10, {4, 5}},
        {"-7,abc,x12y", 10, {7, 0, 12}},
        {"1,2,3,4", 2, {1, 2}},
        {"4294967295,2147483648", 10, {4294967295u, 2147483648u}},
        {"1\r\n2,3", 10, {1, 3}},  // a line end inside a field ends its digits
        {"\n5,\r\n6", 10, {5, 6}}, // and before the digits it drops out
        {" ,1", 10, {0, 1}},         // a blank field is a field without digits
        {"", 10, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> values;
        ASSERT_TRUE(parseCsvValues(c.text, values, c.capacity)) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
    std::vector<uint32_t> values;
    EXPECT_FALSE(parseCsvValues("1,4294967296", values, 10));
}

TEST(LayerData, DecodesEachSupportedForm)
{
    const std::vector<uint32_t> tiles = {1, 2, 0x80000003, 65536, 0, 7};
    const Bytes raw = tileBytes(tiles);
    const std::string plain = base64Encode(raw);
    const std::string zlib = base64Encode(compressLevel9(raw));
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"base64", "<layer><data encoding=\"base64\">\n   " + plain + "\n  </data></layer>"},
        {"base64 zlib", "<layer><data encoding=\"base64\" compression=\"zlib\">" + zlib + "</data></layer>"},
        {"csv in lines", "<layer><data encoding=\"csv\">\n1,2,2147483651,\n65536,0,7\n</data></layer>"},
        {"second data wins", "<layer><data encoding=\"csv\">9,9,9,9,9,9</data>"
                             "<data encoding=\"base64\">" + plain + "</data></layer>"},
        {"longer data", "<layer><data encoding=\"csv\">1,2,2147483651,65536,0,7,8,9</data></layer>"},
    };
    for (const auto& c : cases) {
        Decoded d = decodeLayer(c.xml, tiles.size());
        EXPECT_EQ(d.result, LayerDataResult::ok) << c.name;
        EXPECT_EQ(d.tiles, tiles) << c.name;
        EXPECT_EQ(d.err, "") << c.name;
    }
}

TEST(LayerData, RefusesUnsupportedAndUnusableData)
{
    const std::string xmlMessage =
        "Fatal error: XML is not a supported tile encoding. Set layer format to \xC2\xBB"
        "Base64 zlib compressed\xC2\xAB in map properties and try again\n";
    ASSERT_EQ(xmlMessage.size(), 130u);
    const std::string gzip =
        "gzip compression of layer data is not supported. Select zlib instead in map->map properties\n";
    const std::string other = "Unsupported layer format! Use zlib compressed Base64\n";
    const struct {
        const char* name;
        std::string xml;
        LayerDataResult result;
        std::string err;
    } cases[] = {
        {"xml form", "<layer><data compression=\"zlib\"><tile gid=\"1\"/></data></layer>",
         LayerDataResult::fatal, xmlMessage},
        {"gzip", "<layer><data encoding=\"base64\" compression=\"gzip\">AAAA</data></layer>",
         LayerDataResult::fatal, gzip},
        {"csv gzip", "<layer><data encoding=\"csv\" compression=\"gzip\">1</data></layer>",
         LayerDataResult::fatal, gzip},
        {"zstd", "<layer><data encoding=\"base64\" compression=\"zstd\">AAAA</data></layer>",
         LayerDataResult::fatal, other},
        {"Zlib", "<layer><data encoding=\"base64\" compression=\"Zlib\">AAAA</data></layer>",
         LayerDataResult::fatal, other},
        {"unsupported before a good one", "<layer><data/><data encoding=\"csv\">1</data></layer>",
         LayerDataResult::fatal, xmlMessage},
        {"no data", "<layer><Data encoding=\"csv\">1</Data></layer>", LayerDataResult::noData, ""},
        {"hex", "<layer><data encoding=\"hex\">01</data></layer>", LayerDataResult::unknownEncoding, ""},
        {"csv zlib", "<layer><data encoding=\"csv\" compression=\"zlib\">1</data></layer>",
         LayerDataResult::compressedCsv, ""},
        {"corrupt zlib", "<layer><data encoding=\"base64\" compression=\"zlib\">AAAAAAAA</data></layer>",
         LayerDataResult::corruptZlib, ""},
        {"short base64", "<layer><data encoding=\"base64\">AQAAAA==</data></layer>",
         LayerDataResult::tooShort, ""},
        {"short csv", "<layer><data encoding=\"csv\">1</data></layer>", LayerDataResult::tooShort, ""},
        {"empty data", "<layer><data encoding=\"base64\"></data></layer>", LayerDataResult::tooShort, ""},
        {"csv overflow", "<layer><data encoding=\"csv\">1,99999999999</data></layer>",
         LayerDataResult::valueTooLarge, ""},
    };
    for (const auto& c : cases) {
        Decoded d = decodeLayer(c.xml, 2);
        EXPECT_EQ(d.result, c.result) << c.name;
        EXPECT_EQ(d.err, c.err) << c.name;
        EXPECT_TRUE(d.tiles.empty()) << c.name;
    }
}

TEST(LayerData, EmptyLayerDecodesInEveryForm)
{
    // Found by the fuzzer: a layer of 0 tiles with no data text at all.
    for (const char* xml : {"<layer><data encoding=\"base64\"></data></layer>",
                            "<layer><data encoding=\"base64\">AA</data></layer>",
                            "<layer><data encoding=\"csv\"></data></layer>"}) {
        Decoded d = decodeLayer(xml, 0);
        EXPECT_EQ(d.result, LayerDataResult::ok) << xml;
        EXPECT_TRUE(d.tiles.empty()) << xml;
    }
}

TEST(LayerData, MultiLineBase64DecodesOnlyItsFirstLine)
{
    // Text arrives split at white space: the second line is another text node.
    Decoded d = decodeLayer("<layer><data encoding=\"base64\">AQAAAA==\nAgAAAA==</data></layer>", 2);
    EXPECT_EQ(d.result, LayerDataResult::tooShort);
    d = decodeLayer("<layer><data encoding=\"base64\">AQAAAA==\nAgAAAA==</data></layer>", 1);
    EXPECT_EQ(d.result, LayerDataResult::ok);
    EXPECT_EQ(d.tiles, (std::vector<uint32_t>{1}));
}
