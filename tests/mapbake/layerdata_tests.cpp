// Layer data decoding: CSV, base64, base64 with zlib, gzip or zstd, tile
// elements, and the forms refused.
#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include "layerdata.h"
#include "testsupport.h"
#include "xmlfixture.h"

namespace {

// ASSERT macros return without a value, so a helper that hands back bytes can only use EXPECT. A
// refused text is recorded as a failure, and the caller still compares whatever out holds.
Bytes base64Of(const std::string& text)
{
    Bytes out;
    EXPECT_TRUE(base64Decode(text.c_str(), text.size(), out));
    return out;
}

// Lays each tile out as four bytes, lowest first, whatever the byte order of the machine running
// the test. The tile 0x80000003 becomes 03 00 00 80, and 65536 becomes 00 00 01 00.
Bytes tileBytes(const std::vector<uint32_t>& tiles)
{
    Bytes out;
    for (uint32_t t : tiles)
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(t >> (8 * k)));
    return out;
}

// A zstd frame, with zstd's content checksum when checksum is set.
Bytes zstdFrame(const Bytes& data, bool checksum = false)
{
    // The checksum flag stays set on the context and takes effect in ZSTD_compress2. The buffer
    // has the size ZSTD_compressBound gives, enough for one pass even when the data does not
    // compress. It is then cut to the n bytes written, because trailing bytes would no longer be
    // part of the frame.
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, checksum ? 1 : 0);
    Bytes out(ZSTD_compressBound(data.size()));
    const size_t n = ZSTD_compress2(cctx, out.data(), out.size(), data.data(), data.size());
    EXPECT_FALSE(ZSTD_isError(n));
    out.resize(n);
    ZSTD_freeCCtx(cctx);
    return out;
}

// Lets a test run the same steps for each entry of kCompressions. The zstd frame made here has no
// checksum, so a test that changes bytes and expects a refusal must call zstdFrame with checksum
// set.
Bytes compressedWith(Compression compression, const Bytes& data)
{
    switch (compression) {
    case Compression::zlib:
        return compressLevel9(data);
    case Compression::gzip:
        return gzipLevel9(data);
    case Compression::zstd:
        return zstdFrame(data);
    }
    // Reached only by a value outside the three enumerators. The switch has no default, so a
    // compiler that warns about unhandled enumerators can point here when one is added.
    return {};
}

// The name goes into failure messages, since the loops over this table would otherwise not show
// which method failed.
const struct {
    Compression compression;
    const char* name;
} kCompressions[] = {{Compression::zlib, "zlib"}, {Compression::gzip, "gzip"}, {Compression::zstd, "zstd"}};

// What one call of decodeLayerData gave, held by value. The XML tree lives only inside
// decodeLayer, so nothing kept here may point into it.
struct Decoded {
    LayerDataResult result;
    std::vector<uint32_t> tiles;
    std::string err;
    // The data element's encoding and compression, "-" when absent.
    std::string encoding;
    std::string compression;
};

// Parses the XML, decodes the layer in it for tileCount tiles and gathers all that came of it. A
// null encoding or compression becomes "-", so the tables of cases can tell an absent attribute
// from any text.
Decoded decodeLayer(const std::string& layerXml, size_t tileCount)
{
    XmlTree tree = loadXml(layerXml);
    EXPECT_TRUE(tree) << layerXml;
    Decoded d;
    // Capturing starts after the XML is loaded, so err holds only what the decoder itself prints.
    // GoogleTest allows one stderr capture at a time, so nothing between this line and
    // GetCapturedStderr may return early, or the next capture would abort the run.
    testing::internal::CaptureStderr();
    LayerDataDetail detail;
    d.result = decodeLayerData(tree.get(), tileCount, d.tiles, detail);
    d.err = testing::internal::GetCapturedStderr();
    d.encoding = detail.encoding ? detail.encoding : "-";
    d.compression = detail.compression ? detail.compression : "-";
    return d;
}

}  // namespace

TEST(MapbakeBase64, DecodesGroupsAndSlidesPastOtherCharacters)
{
    // Twelve bytes from "AQAAAAIAAAA=": the padded group still yields three bytes.
    EXPECT_EQ(base64Of("AQAAAAIAAAA="), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 0}));
    // The decoder reads groups of four characters. One that is not base64 discards the group begun
    // so far, and reading starts afresh behind it. In "TW*FuTWFu" the star discards "TW", the next
    // group is "FuTW", which is 16 E4 D6, and the remaining "Fu" is too short to give a byte. In
    // "T\nWFu" the line end discards "T", and "WFu" is one character short. The sign = counts as a
    // digit of value 0, so "====" gives three zero bytes.
    const struct {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"", {}},
        {"TWFu", {'M', 'a', 'n'}},
        {"TWFu*TWFu", {'M', 'a', 'n', 'M', 'a', 'n'}},  // between groups: no loss
        {"TW*TWFu", {'M', 'a', 'n'}},                   // inside a group: its start is dropped
        {"TW*FuTWFu", {0x16, 0xE4, 0xD6}},              // ... and later groups start shifted
        {"TWFuTW", {'M', 'a', 'n'}},                    // a short tail gives nothing
        {"====", {0, 0, 0}},
        {"T\nWFu", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64Of(c.text), c.bytes) << c.text;
}

TEST(MapbakeBase64, NeverLooksPastTheGivenLength)
{
    // The array holds two whole groups but the length given ends inside the second. Reading on
    // would complete it and give "ManMan" instead of "Man".
    const char text[] = "TWFuTWFu";
    Bytes out;
    ASSERT_TRUE(base64Decode(text, 6, out));
    EXPECT_EQ(out, (Bytes{'M', 'a', 'n'}));
}

TEST(MapbakeDecompress, GrowsInStepsAndStopsAtWhatTheLayerNeeds)
{
    for (const auto& method : kCompressions) {
        // The sizes cover an empty stream, one far smaller than a block, two powers of two, where
        // a buffer that grows by doubling is exactly full, and one that falls between such steps.
        for (size_t size : {size_t{0}, size_t{100}, size_t{65536}, size_t{262144}, size_t{300001}}) {
            Bytes data(size);
            // The term i / 1000 shifts the pattern every 1000 bytes, so a piece that is lost,
            // repeated or put in the wrong place by a growth step shows up in the comparison.
            for (size_t i = 0; i < size; ++i)
                data[i] = uint8_t(i * 7 + i / 1000);
            const Bytes stream = compressedWith(method.compression, data);
            Bytes out;
            size_t length = 0;
            // The limit of 1 GiB is far above each size, so here the end of the stream and not the
            // limit stops the output. Both out and length are used again by the calls below, so
            // each call has to replace the earlier result and not append to it.
            ASSERT_TRUE(decompressBlock(method.compression, stream.data(), stream.size(), size_t{1} << 30,
                                        out, length))
                << method.name << " " << size;
            EXPECT_EQ(out, data) << method.name << " " << size;
            EXPECT_EQ(length, size) << method.name;
            // Exactly the stream's length: it must end there whole.
            ASSERT_TRUE(decompressBlock(method.compression, stream.data(), stream.size(), size, out, length))
                << method.name << " " << size;
            EXPECT_EQ(out, data) << method.name << " " << size;
            // Sizes 0 and 10 or less have no ten bytes to compare, and data.begin() + 10 would run
            // past the end. For larger data the limit is reached long before the stream's end, and
            // that counts as success.
            if (size > 10) {
                // Longer data than the layer needs: the rest is not read.
                ASSERT_TRUE(
                    decompressBlock(method.compression, stream.data(), stream.size(), 10, out, length))
                    << method.name;
                EXPECT_EQ(out, Bytes(data.begin(), data.begin() + 10)) << method.name;
                // Into words: the bytes in order, the count rounded up to whole words.
                std::vector<uint32_t> words;
                ASSERT_TRUE(
                    decompressBlock(method.compression, stream.data(), stream.size(), 10, words, length));
                // The length stays in bytes even when the output is words: 10 bytes need 10 / 4
                // rounded up, so 3 words. The last word holds two bytes of data and two of
                // filling, which is why only 10 bytes are compared.
                EXPECT_EQ(length, 10u);
                ASSERT_EQ(words.size(), 3u);
                EXPECT_EQ(std::memcmp(words.data(), data.data(), 10), 0) << method.name;
            }
        }
    }
}

TEST(MapbakeDecompress, BombIsCutAtTheLimit)
{
    // These 64 MiB of zeros shrink to less than 100000 bytes with each method. The check on the
    // stream's size makes sure of that, as the test would show little if the input were as large
    // as the output.
    const Bytes zeros(64 << 20, 0);
    for (const auto& method : kCompressions) {
        const Bytes bomb = compressedWith(method.compression, zeros);
        ASSERT_LT(bomb.size(), 100000u) << method.name;
        Bytes out;
        size_t length = 0;
        ASSERT_TRUE(decompressBlock(method.compression, bomb.data(), bomb.size(), 4096, out, length))
            << method.name;
        EXPECT_EQ(out.size(), 4096u) << method.name;
        // The size alone would not reveal a large buffer that was filled and then cut down. The
        // capacity does, because shrinking a vector with resize gives no memory back.
        EXPECT_LE(out.capacity(), 65536u) << method.name;
        // Without a limit from the layer, memory still follows what the
        // stream delivers, not what a layer claims.
        const Bytes tiny = compressedWith(method.compression, Bytes(1000, 0));
        // The limit here is 2 GiB while the stream delivers 1000 bytes. A buffer reserved from the
        // limit up front would break the bound of 1 MiB on the capacity.
        ASSERT_TRUE(
            decompressBlock(method.compression, tiny.data(), tiny.size(), size_t{1} << 31, out, length))
            << method.name;
        EXPECT_EQ(length, 1000u) << method.name;
        EXPECT_LT(out.capacity(), 1u << 20) << method.name;
    }
}

TEST(MapbakeDecompress, CutStreamGivesWhatCameBeforeAndDamagedGivesNothing)
{
    // The values repeat every 251 bytes, a prime, so the pattern never lines up with blocks whose
    // size is a power of two, and output from a wrong offset does not compare equal.
    Bytes data(50000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i % 251);
    for (const auto& method : kCompressions) {
        const Bytes stream = compressedWith(method.compression, data);
        Bytes out;
        size_t length = 0;
        // A stream that simply stops is no error for decompressBlock: it returns true with a
        // length below what was asked for. The caller must compare the length itself, as a layer
        // does when it reports tooShort.
        ASSERT_TRUE(
            decompressBlock(method.compression, stream.data(), stream.size() / 2, 1 << 20, out, length))
            << method.name;
        EXPECT_LT(length, data.size()) << method.name;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(length), data.begin())) << method.name;

        // A byte of the compressed data changed. A zstd frame tells that
        // only with its checksum: without one, a changed literal byte is
        // just another byte.
        Bytes damaged = method.compression == Compression::zstd ? zstdFrame(data, true) : stream;
        // The changed byte lies in the middle of the stream, away from header and check value. The
        // call has to return false and also empty out, which still holds the bytes of the cut
        // stream from the call before.
        damaged[damaged.size() / 2] ^= 0x55;
        EXPECT_FALSE(
            decompressBlock(method.compression, damaged.data(), damaged.size(), data.size(), out, length))
            << method.name;
        EXPECT_TRUE(out.empty()) << method.name;
    }

    // The check value after the data: wrong, or cut off, while every byte
    // the layer needs came out. zstd has one only when its frame asks.
    const std::pair<Compression, Bytes> checked[] = {
        {Compression::zlib, compressLevel9(data)},
        {Compression::gzip, gzipLevel9(data)},
        {Compression::zstd, zstdFrame(data, true)},
    };
    for (const auto& [compression, stream] : checked) {
        Bytes out;
        size_t length = 0;
        // The whole stream is accepted first, so the two refusals below can only come from the
        // changed or missing byte. The limit equals the data's size on purpose: with a smaller one
        // the end of the stream is not reached and its check value is not looked at.
        ASSERT_TRUE(decompressBlock(compression, stream.data(), stream.size(), data.size(), out, length));
        Bytes wrong = stream;
        // A gzip stream ends with four bytes of CRC-32 and then four of length, so the fifth byte
        // from the end is the last of the CRC. With zlib and zstd the check value comes last, and
        // the final byte belongs to it.
        wrong[wrong.size() - (compression == Compression::gzip ? 5 : 1)] ^= 1;
        EXPECT_FALSE(decompressBlock(compression, wrong.data(), wrong.size(), data.size(), out, length))
            << int(compression);
        // One byte short is refused here, while the stream cut in half above was accepted. The
        // difference is that all the data came out this time, and only the proof that it is right
        // is incomplete.
        EXPECT_FALSE(decompressBlock(compression, stream.data(), stream.size() - 1, data.size(), out, length))
            << int(compression);
    }

    const struct {
        Compression compression;
        Bytes stream;
    } garbage[] = {
        {Compression::zlib, {0x78, 0xDA, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Compression::zlib, {0x12, 0x34, 0x56}},
        {Compression::zlib, gzipLevel9(data)},  // each wrapper only where it is named
        {Compression::gzip, compressLevel9(data)},
        {Compression::gzip, {0x1F, 0x8B, 0x09, 0x00}},
        {Compression::zstd, {0x28, 0xB5, 0x2F, 0xFE, 0x00}},
        {Compression::zstd, compressLevel9(data)},
    };
    // Each of these must return false. An answer of true with length 0 would make them look like
    // streams that were merely cut short.
    for (const auto& g : garbage) {
        Bytes out;
        size_t length = 0;
        EXPECT_FALSE(decompressBlock(g.compression, g.stream.data(), g.stream.size(), 1 << 20, out, length))
            << int(g.compression) << " " << g.stream.size();
    }
}

TEST(MapbakeDecompress, ZstdWindowIsBoundedByTheLayer)
{
    // A frame that asks for a 128 MiB window before it gives anything is
    // refused for a small layer instead of being given the memory.
    Bytes data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13 + i / 4099);
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    // A window log of 27 asks for 2 to the power of 27 bytes, 128 MiB, for data of only 1 MiB.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, 27);
    Bytes stream(ZSTD_compressBound(data.size()));
    // Streamed without a size, so the frame keeps its full window.
    ZSTD_inBuffer in = {data.data(), data.size(), 0};
    ZSTD_outBuffer zout = {stream.data(), stream.size(), 0};
    // If the first call already said ZSTD_e_end, zstd would take the input's size as the size of
    // the whole content and could shrink the window to fit. Starting with ZSTD_e_continue leaves
    // the size unknown when the frame header is written.
    ZSTD_compressStream2(cctx, &zout, &in, ZSTD_e_continue);
    // Limits the input to what the first call took, so the closing call only flushes and ends the
    // frame. Had anything been left over, the comparison with data at the end of the test would
    // fail.
    in.size = in.pos;
    // A return of 0 means that the frame is complete and wholly written to the buffer. Anything
    // else would leave a cut frame, and the refusal below could then have another cause than the
    // window.
    ASSERT_EQ(ZSTD_compressStream2(cctx, &zout, &in, ZSTD_e_end), 0u);
    stream.resize(zout.pos);
    ZSTD_freeCCtx(cctx);
    Bytes out;
    size_t length = 0;
    EXPECT_FALSE(decompressBlock(Compression::zstd, stream.data(), stream.size(), 4096, out, length));
    // A layer as large as the window may use it.
    EXPECT_TRUE(
        decompressBlock(Compression::zstd, stream.data(), stream.size(), size_t{1} << 27, out, length));
    EXPECT_EQ(out, data);
}

TEST(MapbakeCsv, ParsesFieldsAsTheEditorWritesThem)
{
    // A field's value comes from its first run of digits, and what stands around them is dropped:
    // "-7" gives 7, "x12y" gives 12, and "abc", with no digits, gives 0. A field with no
    // characters at all gives no value, so ",,4,,5," holds two values and a comma at the end adds
    // none.
    const struct {
        const char* text;
        // The most values that may be stored. Parsing stops there and still succeeds, so "1,2,3,4"
        // with room for 2 gives 1 and 2.
        size_t capacity;
        std::vector<uint32_t> values;
    } cases[] = {
        {"1,2,3,", 10, {1, 2, 3}},
        {",,4,,5,", 10, {4, 5}},
        {"-7,abc,x12y", 10, {7, 0, 12}},
        {"1,2,3,4", 2, {1, 2}},
        {"4294967295,2147483648", 10, {4294967295u, 2147483648u}},
        {"1\r\n2,3", 10, {1, 3}},   // a line end inside a field ends its digits
        {"\n5,\r\n6", 10, {5, 6}},  // and before the digits it drops out
        {" ,1", 10, {0, 1}},        // a blank field is a field without digits
        {"", 10, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> values;
        ASSERT_TRUE(parseCsvValues(c.text, values, c.capacity)) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
    std::vector<uint32_t> values;
    // 4294967296 is one more than 32 bits can hold. It must be refused, since wrapping round would
    // silently turn it into tile 0.
    EXPECT_FALSE(parseCsvValues("1,4294967296", values, 10));
}

TEST(MapbakeLayerData, DecodesEachSupportedForm)
{
    // 0x80000003, written 2147483651 in the text forms, has the top bit set and would be lost in a
    // signed parse. 65536 has its only set bit in the third byte, so a wrong byte order or a cut
    // to 16 bits shows.
    const std::vector<uint32_t> tiles = {1, 2, 0x80000003, 65536, 0, 7};
    const Bytes raw = tileBytes(tiles);
    const std::string plain = base64Encode(raw);
    // Puts line ends and spaces around the text. They must not shift the base64 groups, or every
    // byte after them would come out wrong.
    auto compressed = [&](const char* compression, const Bytes& stream) {
        return std::string("<layer><data encoding=\"base64\" compression=\"") + compression + "\">\n   " +
               base64Encode(stream) + "\n  </data></layer>";
    };
    // All forms must give the same six tiles. Where the data is longer, reading has to stop at the
    // sixth: the last case has a seventh gid too large for 32 bits, which would be an error if it
    // were looked at.
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"base64", "<layer><data encoding=\"base64\">\n   " + plain + "\n  </data></layer>"},
        {"base64 zlib", compressed("zlib", compressLevel9(raw))},
        {"base64 gzip", compressed("gzip", gzipLevel9(raw))},
        {"base64 zstd", compressed("zstd", zstdFrame(raw))},
        {"base64 zstd with checksum", compressed("zstd", zstdFrame(raw, true))},
        {"csv in lines", "<layer><data encoding=\"csv\">\n1,2,2147483651,\n65536,0,7\n</data></layer>"},
        {"tile elements",
         "<layer><data>\n   <tile gid=\"1\"/>\n   <tile gid=\"2\"/>\n   <tile gid=\"2147483651\"/>"
         "\n   <tile gid=\"65536\"/>\n   <tile/>\n   <tile gid=\"7\"/>\n  </data></layer>"},
        // Other elements between them are passed over; an empty gid is 0.
        {"tile elements among others", "<layer><data><tile gid=\"1\"/><chunk/><tile gid=\"2\"></tile>"
                                       "<tile gid=\"2147483651\"/><!-- x --><tile gid=\"65536\"/>"
                                       "<tile gid=\"\"/><tile gid=\"7\"/></data></layer>"},
        {"second data wins", "<layer><data encoding=\"csv\">9,9,9,9,9,9</data>"
                             "<data encoding=\"base64\">" +
                                 plain + "</data></layer>"},
        {"longer data", "<layer><data encoding=\"csv\">1,2,2147483651,65536,0,7,8,9</data></layer>"},
        {"more tile elements", "<layer><data><tile gid=\"1\"/><tile gid=\"2\"/><tile gid=\"2147483651\"/>"
                               "<tile gid=\"65536\"/><tile/><tile gid=\"7\"/><tile gid=\"99999999999\"/>"
                               "</data></layer>"},
    };
    for (const auto& c : cases) {
        Decoded d = decodeLayer(c.xml, tiles.size());
        EXPECT_EQ(d.result, LayerDataResult::ok) << c.name;
        EXPECT_EQ(d.tiles, tiles) << c.name;
        EXPECT_EQ(d.err, "") << c.name;
    }
}

TEST(MapbakeLayerData, RefusesUnsupportedAndUnusableData)
{
    const Bytes raw = tileBytes({1, 2});
    Bytes damagedGzip = gzipLevel9(raw);
    // The sixth byte from the end is the third of the four CRC bytes, as the last four hold the
    // length. The compressed data stays intact, so only the check value can give the damage away.
    damagedGzip[damagedGzip.size() - 6] ^= 0x10;  // the check value
    Bytes damagedZstd = zstdFrame(raw, true);
    damagedZstd.back() ^= 0x10;
    // The first 12 bytes are the ten of the fixed gzip header and two more, so the changed check
    // value is not among them. The stream is therefore cut and not damaged, and the layer is
    // reported as tooShort.
    const std::string cutGzip = base64Encode(Bytes(damagedGzip.begin(), damagedGzip.begin() + 12));
    // The cases also fix which reason is given when several apply. An unknown compression comes
    // before the encoding: csv with bzip2 is unknownCompression, but csv with zlib is
    // compressedCsv. It also ends the search, although a usable data element follows. Element
    // names are case-sensitive, so "Data" counts as no data.
    const struct {
        const char* name;
        std::string xml;
        LayerDataResult result;
        const char* encoding;  // "-": absent
        const char* compression;
    } cases[] = {
        {"lz4", "<layer><data encoding=\"base64\" compression=\"lz4\">AAAA</data></layer>",
         LayerDataResult::unknownCompression, "base64", "lz4"},
        {"Zlib", "<layer><data encoding=\"base64\" compression=\"Zlib\">AAAA</data></layer>",
         LayerDataResult::unknownCompression, "base64", "Zlib"},
        {"csv bzip2", "<layer><data encoding=\"csv\" compression=\"bzip2\">1,2</data></layer>",
         LayerDataResult::unknownCompression, "csv", "bzip2"},
        {"tile elements lzma", "<layer><data compression=\"lzma\"><tile/><tile/></data></layer>",
         LayerDataResult::unknownCompression, "-", "lzma"},
        {"unknown before a good one",
         "<layer><data encoding=\"base64\" compression=\"lz4\">AAAA</data>"
         "<data encoding=\"csv\">1,2</data></layer>",
         LayerDataResult::unknownCompression, "base64", "lz4"},
        {"no data", "<layer><Data encoding=\"csv\">1</Data></layer>", LayerDataResult::noData, "-", "-"},
        {"hex", "<layer><data encoding=\"hex\">01</data></layer>", LayerDataResult::unknownEncoding, "hex",
         "-"},
        {"csv zlib", "<layer><data encoding=\"csv\" compression=\"zlib\">1</data></layer>",
         LayerDataResult::compressedCsv, "csv", "zlib"},
        {"csv gzip", "<layer><data encoding=\"csv\" compression=\"gzip\">1</data></layer>",
         LayerDataResult::compressedCsv, "csv", "gzip"},
        {"tile elements zlib", "<layer><data compression=\"zlib\"><tile gid=\"1\"/><tile/></data></layer>",
         LayerDataResult::compressedTiles, "-", "zlib"},
        {"corrupt zlib", "<layer><data encoding=\"base64\" compression=\"zlib\">AAAAAAAA</data></layer>",
         LayerDataResult::damagedStream, "base64", "zlib"},
        {"damaged gzip",
         "<layer><data encoding=\"base64\" compression=\"gzip\">" + base64Encode(damagedGzip) +
             "</data></layer>",
         LayerDataResult::damagedStream, "base64", "gzip"},
        {"damaged zstd",
         "<layer><data encoding=\"base64\" compression=\"zstd\">" + base64Encode(damagedZstd) +
             "</data></layer>",
         LayerDataResult::damagedStream, "base64", "zstd"},
        {"cut gzip", "<layer><data encoding=\"base64\" compression=\"gzip\">" + cutGzip + "</data></layer>",
         LayerDataResult::tooShort, "base64", "gzip"},
        {"short base64", "<layer><data encoding=\"base64\">AQAAAA==</data></layer>",
         LayerDataResult::tooShort, "base64", "-"},
        {"short csv", "<layer><data encoding=\"csv\">1</data></layer>", LayerDataResult::tooShort, "csv",
         "-"},
        {"short tile elements", "<layer><data><tile gid=\"1\"/></data></layer>", LayerDataResult::tooShort,
         "-", "-"},
        {"no tile elements", "<layer><data>1,2</data></layer>", LayerDataResult::tooShort, "-", "-"},
        {"empty data", "<layer><data encoding=\"base64\"></data></layer>", LayerDataResult::tooShort,
         "base64", "-"},
        {"csv overflow", "<layer><data encoding=\"csv\">1,99999999999</data></layer>",
         LayerDataResult::csvValueTooLarge, "csv", "-"},
        {"gid overflow", "<layer><data><tile gid=\"4294967296\"/><tile/></data></layer>",
         LayerDataResult::gidTooLarge, "-", "-"},
    };
    for (const auto& c : cases) {
        // Two tiles need 8 bytes. The case "short base64" has two groups of four characters, which
        // give 6 bytes, so it is too short although its text is valid.
        Decoded d = decodeLayer(c.xml, 2);
        EXPECT_EQ(d.result, c.result) << c.name;
        // The messages belong to the layer reader, which names the map.
        EXPECT_EQ(d.err, "") << c.name;
        // A refused layer must leave no tiles behind, not even those read before the fault, such
        // as the 1 in "1,99999999999".
        EXPECT_TRUE(d.tiles.empty()) << c.name;
        // Without a data element there are no attributes to report, so encoding and compression
        // are not compared.
        if (d.result == LayerDataResult::noData)
            continue;
        EXPECT_EQ(d.encoding, c.encoding) << c.name;
        EXPECT_EQ(d.compression, c.compression) << c.name;
    }
}

TEST(MapbakeLayerData, EmptyLayerDecodesInEveryForm)
{
    // Found by the fuzzer: a layer of 0 tiles with no data text at all.
    const std::string emptyZstd = base64Encode(zstdFrame({}));
    const std::string emptyGzip = base64Encode(gzipLevel9({}));
    for (const std::string& xml :
         {std::string("<layer><data encoding=\"base64\"></data></layer>"),
          std::string("<layer><data encoding=\"base64\">AA</data></layer>"),
          std::string("<layer><data encoding=\"csv\"></data></layer>"),
          std::string("<layer><data></data></layer>"),
          "<layer><data encoding=\"base64\" compression=\"zstd\">" + emptyZstd + "</data></layer>",
          "<layer><data encoding=\"base64\" compression=\"gzip\">" + emptyGzip + "</data></layer>"}) {
        // With 0 tiles no bytes are needed, so nothing can be too short. The same empty base64
        // element is refused as tooShort when two tiles are asked for.
        Decoded d = decodeLayer(xml, 0);
        EXPECT_EQ(d.result, LayerDataResult::ok) << xml;
        EXPECT_TRUE(d.tiles.empty()) << xml;
    }
}

TEST(MapbakeLayerData, MultiLineBase64DecodesOnlyItsFirstLine)
{
    // Text arrives split at white space: the second line is another text node.
    Decoded d = decodeLayer("<layer><data encoding=\"base64\">AQAAAA==\nAgAAAA==</data></layer>", 2);
    // The first line gives 6 bytes, 01 00 00 00 00 00, where two tiles need 8. Were both lines
    // joined, they would give 12 bytes and the layer would decode.
    EXPECT_EQ(d.result, LayerDataResult::tooShort);
    // One tile needs 4 bytes, which the first line covers. The two bytes left over are ignored.
    d = decodeLayer("<layer><data encoding=\"base64\">AQAAAA==\nAgAAAA==</data></layer>", 1);
    EXPECT_EQ(d.result, LayerDataResult::ok);
    EXPECT_EQ(d.tiles, (std::vector<uint32_t>{1}));
}
