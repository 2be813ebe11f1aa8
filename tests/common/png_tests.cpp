// The PNG reader and writer: every colour type and bit depth read as the
// hand-built fixture's samples say, written images taken apart by the
// tests' own unpacker, and damaged or lying files refused.
#include "pngimage.h"

#include "pngfixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Fills in the fields that each PNG needs. Palette, transparency, interlacing and texts keep their
// defaults, and callers set them afterwards. The samples run row by row with one value per
// channel, so the caller must pass width x height x channels of them: 15 for a 5 x 3 grey image,
// 24 for a 2 x 3 RGBA one. The count is not checked here.
RawPng rawImage(uint32_t width, uint32_t height, int bitDepth, int colourType, std::vector<uint32_t> samples)
{
    RawPng png;
    png.width = width;
    png.height = height;
    png.bitDepth = bitDepth;
    png.colourType = colourType;
    png.samples = std::move(samples);
    return png;
}

// Samples 0, 1, 2, ... wrapping at the bit depth's top, for a varied image
// of any size.
std::vector<uint32_t> countingSamples(size_t count, int bitDepth, uint32_t step)
{
    std::vector<uint32_t> samples(count);
    // At 2 bits top is 3, so step 3 gives 0, 3, 2, 1, 0 and so on: each sample fits its depth.
    const uint64_t top = (uint64_t{1} << bitDepth) - 1;
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<uint32_t>((i * step) % (top + 1));
    return samples;
}

// The name only labels failures. The test adds the bit depth to it, so several cases may share one
// name.
struct DecodeCase {
    const char* name;
    RawPng png;
};

std::vector<DecodeCase> decodeCases()
{
    std::vector<DecodeCase> cases;
    // Five pixels at 1, 2 or 4 bits take 5, 10 or 20 bits, so these rows end inside a byte and the
    // decoder must skip the padding before the next row.
    for (int depth : {1, 2, 4, 8, 16})
        cases.push_back({"grey", rawImage(5, 3, depth, 0, countingSamples(15, depth, 1))});
    RawPng keyedGrey = rawImage(4, 2, 8, 0, {0, 7, 7, 255, 1, 7, 2, 3});
    // For grey images the transparent value is stored as two bytes, high byte first, even at 8
    // bits: this is 7, which three of the eight samples hold.
    keyedGrey.transparency = {0, 7};
    cases.push_back({"grey with a transparent value", keyedGrey});
    cases.push_back({"grey and alpha 8", rawImage(3, 2, 8, 4, countingSamples(12, 8, 37))});
    cases.push_back({"grey and alpha 16", rawImage(3, 2, 16, 4, countingSamples(12, 16, 5001))});
    // The first pixel equals the key 1, 2, 3. The last differs from it in blue alone and must stay
    // opaque, so all three channels have to be compared.
    RawPng keyedRgb = rawImage(3, 1, 8, 2, {1, 2, 3, 9, 9, 9, 1, 2, 4});
    keyedRgb.transparency = {0, 1, 0, 2, 0, 3};
    cases.push_back({"RGB with a transparent colour", keyedRgb});
    cases.push_back({"RGB 16", rawImage(2, 2, 16, 2, countingSamples(12, 16, 12345))});
    cases.push_back({"RGBA 16", rawImage(2, 3, 16, 6, countingSamples(24, 16, 2777))});
    for (int depth : {1, 2, 4, 8}) {
        // 2, 4 or 16 colours fill the whole index range. At 8 bits there are only 20, so the
        // samples are reduced to valid indices: the eighth is 7 * 3 = 21 and becomes 1. At one bit
        // the two alpha values below cover the entire palette.
        const uint32_t colours = depth == 8 ? 20 : 1u << depth;
        RawPng palette = rawImage(7, 3, depth, 3, countingSamples(21, depth, 3));
        for (auto& index : palette.samples)
            index %= colours;
        for (uint32_t i = 0; i < colours; ++i)
            palette.palette.insert(palette.palette.end(),
                                   {static_cast<uint8_t>(i * 11), static_cast<uint8_t>(200 - i),
                                    static_cast<uint8_t>(i * 3 + 1)});
        palette.transparency = {0, 128};  // shorter than the palette: the rest is opaque
        cases.push_back({"palette", palette});
    }
    // Larger than the 8 x 8 interlacing block in both directions, so the pattern has to repeat
    // across and down.
    RawPng interlaced = rawImage(9, 11, 8, 6, countingSamples(9 * 11 * 4, 8, 7));
    interlaced.interlaced = true;
    cases.push_back({"interlaced RGBA", interlaced});
    // With a width of 3 the second interlacing pass, which starts at column 4, has no pixels and
    // so takes no bytes in the data. The samples stay below 16, so each has a palette entry.
    RawPng interlacedPalette = rawImage(3, 5, 4, 3, countingSamples(15, 4, 5));
    interlacedPalette.interlaced = true;
    for (uint32_t i = 0; i < 16; ++i)
        interlacedPalette.palette.insert(interlacedPalette.palette.end(), {static_cast<uint8_t>(i), 0, 0});
    interlacedPalette.transparency = {10, 20, 30};
    cases.push_back({"interlaced palette of a tiny image", interlacedPalette});
    return cases;
}

TEST(CommonPng, EveryColourTypeAndDepthDecodesToItsSamples)
{
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.png.bitDepth) + " bits");
        const Bytes file = buildPng(c.png);
        RgbaImage image;
        std::string why;
        ASSERT_TRUE(decodePng(file.data(), file.size(), image, why)) << why;
        EXPECT_EQ(image.width, c.png.width);
        EXPECT_EQ(image.height, c.png.height);
        EXPECT_EQ(image.pixels, expectedRgba(c.png));
    }
}

// Multiplying by 31 alone would repeat every 256 bytes; adding i / 7 shifts the pattern as it goes
// on. Byte 7, for example, is 217 + 1 = 218. The size check is an EXPECT because ASSERT cannot be
// used in a function that returns a value.
RgbaImage variedImage(uint32_t width, uint32_t height)
{
    RgbaImage image;
    EXPECT_TRUE(makeRgbaImage(image, width, height));
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<uint8_t>((i * 31 + i / 7) % 256);
    return image;
}

TEST(CommonPng, WrittenImageIsPlainRgbaAtLevelNineMarkedAndWithoutTime)
{
    const RgbaImage image = variedImage(37, 19);
    Bytes png;
    std::string why;
    ASSERT_TRUE(encodePng(image, "mapbake", png, why)) << why;
    UnpackedPng unpacked;
    ASSERT_TRUE(unpackRgbaPng(png, unpacked, why)) << why;
    EXPECT_EQ(unpacked.width, 37u);
    EXPECT_EQ(unpacked.height, 19u);
    EXPECT_EQ(unpacked.pixels, image.pixels);
    // The zlib header keeps two bits for the compression level, and 3 is their highest value, the
    // one level 9 sets.
    EXPECT_EQ(unpacked.zlibLevelBits, 3);
    EXPECT_EQ(unpacked.texts, (std::map<std::string, std::string>{{"Software", "mapbake"}}));
    EXPECT_EQ(unpacked.chunkTypes.front(), "IHDR");
    EXPECT_EQ(unpacked.chunkTypes.back(), "IEND");
    for (const std::string& type : unpacked.chunkTypes)
        EXPECT_TRUE(type == "IHDR" || type == "tEXt" || type == "IDAT" || type == "IEND") << type;

    // Encoding the same image again must give identical bytes; a time chunk, for one, would break
    // that.
    Bytes again;
    ASSERT_TRUE(encodePng(image, "mapbake", again, why));
    EXPECT_EQ(again, png);
    RgbaImage decoded;
    ASSERT_TRUE(decodePng(png.data(), png.size(), decoded, why)) << why;
    EXPECT_EQ(decoded.pixels, image.pixels);
}

TEST(CommonPng, EmptyOrInconsistentImageIsNotWritten)
{
    RgbaImage empty;
    // A 2 x 2 image needs 16 bytes of pixels; this one is left with 15.
    RgbaImage wrongSize = variedImage(2, 2);
    wrongSize.pixels.pop_back();
    for (const RgbaImage* image : {&empty, &wrongSize}) {
        // Starts with a byte in it, so the check below proves that a refusal clears the output.
        Bytes png = {1};
        std::string why;
        EXPECT_FALSE(encodePng(*image, "mapbake", png, why));
        EXPECT_TRUE(png.empty());
        EXPECT_FALSE(why.empty());
    }
}

TEST(CommonPng, DamagedAndLyingFilesAreRefusedWithTheirReason)
{
    const Bytes good = smallPng();
    Bytes badCrc = good;
    // Byte 20 is the top byte of the height: 8 bytes of signature, 8 of length and type and 4 of
    // width come before it. The stored CRC no longer fits the header.
    badCrc[20] ^= 1;
    RawPng marked = rawImage(1, 1, 8, 0, {0});
    marked.texts = {{"Software", "x"}};
    Bytes hugeText = buildPng(marked);  // a text chunk that claims 1.8 GB
    // Signature and header chunk take 33 bytes, so this is the top byte of the next chunk's
    // length, which becomes 0x6e000000 and a little more.
    hugeText[33] = 0x6e;
    Bytes badData = good;
    // The end chunk fills the last 12 bytes, so this byte is the first of the CRC that closes the
    // chunk before it.
    badData[good.size() - 16] ^= 0x55;
    const struct {
        const char* name;
        Bytes file;
        std::string reason;
    } cases[] = {
        {"empty", {}, "not a PNG image"},
        {"text", toBytes("<map version=\"1.8\"/>"), "not a PNG image"},
        {"signature only", Bytes(good.begin(), good.begin() + 8),
         "damaged PNG image (the file ends too early)"},
        {"cut in the image data", Bytes(good.begin(), good.end() - 20), "damaged PNG image ("},
        {"header CRC wrong", badCrc, "damaged PNG image ("},
        {"a text chunk longer than the file", hugeText, "damaged PNG image ("},
        {"image data damaged", badData, "damaged PNG image ("},
        {"10000 x 10000 in a few bytes", withDeclaredSize(good, 10000, 10000),
         "damaged PNG image (its data cannot hold 10000 x 10000 pixels)"},
        {"beyond any image", withDeclaredSize(good, 100000, 100000),
         "image too large (100000 x 100000 pixels)"},
        {"zero width", withDeclaredSize(good, 0, 2), "damaged PNG image ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage image;
        // A leftover width shows whether a failed decode resets the image.
        image.width = 5;
        std::string why;
        EXPECT_FALSE(decodePng(c.file.data(), c.file.size(), image, why));
        // Only the beginning is compared, so a reason ending in an open bracket leaves the detail
        // after it free.
        EXPECT_EQ(why.substr(0, c.reason.size()), c.reason) << why;
        EXPECT_EQ(image.width, 0u);
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(CommonPng, EveryCutOfAnImageIsRefused)
{
    RawPng raw = rawImage(6, 6, 8, 6, countingSamples(144, 8, 13));
    raw.interlaced = true;
    const Bytes file = buildPng(raw);
    // Stops before the cut that would take away just the 12-byte end chunk; the longest one tried
    // loses that chunk and one byte more. Adding 12 to the length avoids an unsigned subtraction
    // that could wrap.
    for (size_t length = 0; length + 12 < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + static_cast<long>(length));
        RgbaImage image;
        std::string why;
        EXPECT_FALSE(decodePng(cut.data(), cut.size(), image, why)) << length;
    }
}

TEST(CommonPng, OnlyAnImageMarkedByTheProgramIsItsOwn)
{
    Bytes ours;
    std::string why;
    ASSERT_TRUE(encodePng(variedImage(3, 3), "mapbake", ours, why)) << why;
    Bytes lyingMark = ours;  // its text chunk claims 1.8 GB
    lyingMark[33] = 0x6e;
    // The mark must match as a whole: this text merely begins with the program's name.
    RawPng longer = rawImage(1, 1, 8, 0, {0});
    longer.texts = {{"Software", "mapbake 2"}};
    // The right text under the wrong keyword does not count, nor does the right keyword with
    // another text.
    RawPng elsewhere = rawImage(1, 1, 8, 0, {0});
    elsewhere.texts = {{"Comment", "mapbake"}, {"Software", "GIMP"}};
    // The cut at 69 keeps signature and header (33 bytes), the text chunk (8 + 16 + 4 = 28) and
    // the length and type of the image data (8). The mark must be found without any image data.
    const struct {
        const char* name;
        Bytes file;
        bool mapbakes;
    } cases[] = {
        {"written by mapbake", ours, true},
        {"written by mapbake, cut where its image data begin", Bytes(ours.begin(), ours.begin() + 69), true},
        {"a mark in a chunk longer than the file", lyingMark, false},
        {"another program's mark", buildPng(longer), false},
        {"marks of others", buildPng(elsewhere), false},
        {"no mark", smallPng(), false},
        {"not an image", toBytes("mapbake"), false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pngWrittenBy(c.file.data(), c.file.size(), "mapbake"), c.mapbakes);
        EXPECT_FALSE(pngWrittenBy(c.file.data(), c.file.size(), "spritebuild"));
        // Each case overwrites the same file, and the file check must agree with the one in
        // memory.
        writeBytes(dir.file("image.png"), c.file);
        EXPECT_EQ(pngFileWrittenBy(dir.file("image.png").c_str(), "mapbake"), c.mapbakes);
    }
    // A directory or a missing file simply counts as not written by the program.
    EXPECT_FALSE(pngFileWrittenBy(dir.path.c_str(), "mapbake"));
    EXPECT_FALSE(pngFileWrittenBy(dir.file("missing.png").c_str(), "mapbake"));
}

TEST(CommonPng, FilesAreReadOnlyWhenRegular)
{
    TempDir dir;
    writeBytes(dir.file("small.png"), smallPng());
    RgbaImage image;
    std::string why;
    ASSERT_TRUE(readPngFile(dir.file("small.png").c_str(), image, why)) << why;
    EXPECT_EQ(image.width, 2u);
    // 2 x 2 pixels of four bytes each.
    EXPECT_EQ(image.pixels.size(), 16u);
    EXPECT_FALSE(readPngFile(dir.file("missing.png").c_str(), image, why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_FALSE(readPngFile(dir.path.c_str(), image, why));
    // A directory gets a reason of its own, where the missing file above gets the system's error
    // text.
    EXPECT_EQ(why, "not a regular file");
}

}  // namespace
