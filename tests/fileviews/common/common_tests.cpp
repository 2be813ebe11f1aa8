// What the four format readers share: exact inflation of blocks, text made
// fit for one line, and the JSON writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "json.h"
#include "report.h"
#include "testsupport.h"

namespace {

// Runs write on a writer into a memory stream and returns what it wrote.
template <typename Write> std::string jsonOf(Write write)
{
    char* buffer = nullptr;
    size_t size = 0;
    // The stream owns buffer and size until it is closed: open_memstream brings both up to date
    // only on a flush or close, and the memory it allocates is left for the caller to free.
    std::FILE* out = open_memstream(&buffer, &size);
    JsonWriter writer = makeJsonWriter(out);
    write(writer);
    // Closing has to come before the copy, since until then buffer and size may not cover what was
    // written. The copy takes the explicit size, so a NUL byte in the output would not cut the
    // text short.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace

TEST(FormatsInflateExactly, TellsEveryWayABlockCanMissItsLength)
{
    const Bytes hello = compressLevel9("hello, world");
    std::vector<uint8_t> withTrailer = hello;
    withTrailer.push_back(0);
    // Two bytes less cuts into the four-byte checksum that ends a zlib stream: all the data is
    // there, but the stream never reaches its end.
    const std::vector<uint8_t> cut(hello.begin(), hello.end() - 2);
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    const struct {
        const char* name;
        std::vector<uint8_t> block;
        // The length the caller claims, not the true one. The text is 12 bytes, so 11 and 13 miss
        // it by one on either side. An empty block fails even for a claim of 0, because a stream
        // of no data still has a header and a checksum.
        size_t expected;
        InflateOutcome outcome;
    } cases[] = {
        {"exact", hello, 12, InflateOutcome::ok},
        {"longer than said", hello, 11, InflateOutcome::tooLong},
        {"shorter than said", hello, 13, InflateOutcome::tooShort},
        {"bytes after the stream", withTrailer, 12, InflateOutcome::trailingBytes},
        {"block ends inside the stream", cut, 12, InflateOutcome::truncated},
        {"empty block", {}, 0, InflateOutcome::truncated},
        {"not zlib", garbage, 8, InflateOutcome::corrupt},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(inflateExactly(ByteView{c.block.data(), c.block.size()}, c.expected, out), c.outcome)
            << c.name;
        if (c.outcome == InflateOutcome::ok) {
            EXPECT_EQ(std::string(out.begin(), out.end()), "hello, world");
        }
        // Holds for failures too: the output never grows past the claimed length.
        EXPECT_LE(out.size(), c.expected) << c.name;
        EXPECT_STRNE(describeInflateOutcome(c.outcome), "") << c.name;
    }
}

TEST(FormatsInflateExactly, MemoryFollowsTheBlockNotTheLengthItClaims)
{
    // A length read from a damaged file must not allocate on its own (the
    // sanitizer build fails an allocation of a terabyte), and a small
    // block that inflates to much more than said stops at the limit.
    const std::vector<uint8_t> small = compressLevel9("tiny");
    std::vector<uint8_t> out;
    // The claim is 2^40 bytes for a block that holds four. The bytes that did inflate stay in out
    // after tooShort.
    EXPECT_EQ(inflateExactly(viewOf(small), size_t{1} << 40, out), InflateOutcome::tooShort);
    EXPECT_EQ(out.size(), 4u);

    // 64 MiB of zeros shrink to a small block, which here claims to hold 1000 bytes. The same out
    // is passed again, so its being empty afterwards also shows that the four bytes of the first
    // call are gone.
    const std::vector<uint8_t> bomb = compressLevel9(std::string(64 << 20, '\0'));
    EXPECT_EQ(inflateExactly(viewOf(bomb), 1000, out), InflateOutcome::tooLong);
    EXPECT_TRUE(out.empty());
    // Size alone would not show a large buffer that was filled and then cleared; the capacity
    // does.
    EXPECT_LT(out.capacity(), size_t{16} << 20);
}

TEST(FormatsBoundedReads, WordsInBothOrdersStopAtTheEnd)
{
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05};
    uint32_t value = 0;
    EXPECT_TRUE(bigEndian32At(viewOf(bytes), 0, value));
    EXPECT_EQ(value, 0x01020304u);
    // Offset 1 is the last at which four of the five bytes fit; offset 2 would need a sixth.
    EXPECT_TRUE(littleEndian32At(viewOf(bytes), 1, value));
    EXPECT_EQ(value, 0x05040302u);
    EXPECT_FALSE(bigEndian32At(viewOf(bytes), 2, value));
    // Offset plus 4 wraps round to 2 here, so a check that compared the sum with the size would
    // let the read through. The same goes for 4 plus UINT64_MAX below, which wraps to 3.
    EXPECT_FALSE(littleEndian32At(viewOf(bytes), UINT64_MAX - 1, value));
    // Zero bytes at the very end are in range.
    EXPECT_TRUE(hasBytes(viewOf(bytes), 5, 0));
    EXPECT_FALSE(hasBytes(viewOf(bytes), 4, UINT64_MAX));
}

TEST(FormatsEscapedText, KeepsCharactersAndEscapesWhatWouldBreakTheLine)
{
    // Each pair is the input and the text expected for it. Valid UTF-8 passes unchanged, while a
    // byte that is not part of a valid sequence is escaped by itself: the three bytes of the
    // encoded surrogate give three \x escapes. The NUL case needs its explicit length of 8, or the
    // string would end after "nul".
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"two\nlines\tand tab", "two\\nlines\\tand tab"},
        {"say \"hi\" \\ there", "say \\\"hi\\\" \\\\ there"},
        {"bell\a and del\x7f", "bell\\x07 and del\\x7f"},
        {"gr\xc3\xbc\xc3\x9f dich \xe2\x82\xac", "gr\xc3\xbc\xc3\x9f dich \xe2\x82\xac"},
        {"cut \xc3", "cut \\xc3"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(escapedText(text), shown) << shown;
}

TEST(FormatsJsonWriter, NestsEscapesAndStaysValidOnAnyBytes)
{
    const std::string text = jsonOf([](JsonWriter& w) {
        jsonBeginObject(w);
        jsonKey(w, "name");
        jsonString(w, "a \"quoted\"\\path\n");
        jsonKey(w, "bytes");
        // The literal's own terminating NUL is the tenth byte.
        jsonString(w, std::string("\xff ok \xc3\xa9 \x01", 10));  // NOLINT(bugprone-string-constructor)
        jsonKey(w, "list");
        jsonBeginArray(w);
        jsonNumber(w, -1);
        // The largest unsigned 32-bit value, which a signed 32-bit number could not hold.
        jsonNumber(w, 4294967295);
        jsonBool(w, true);
        jsonNull(w);
        // Empty containers inside the list check that the writer puts commas between values by
        // itself, also after a nested one has closed.
        jsonBeginObject(w);
        jsonEndObject(w);
        jsonBeginArray(w);
        jsonEndArray(w);
        jsonEndArray(w);
        jsonKey(w, "empty");
        // The cast picks the overload for C strings; a null pointer is written as an empty string,
        // not as null.
        jsonString(w, static_cast<const char*>(nullptr));
        jsonEndObject(w);
        jsonFinish(w);
    });
    EXPECT_EQ(text, "{\"name\":\"a \\\"quoted\\\"\\\\path\\u000a\","
                    "\"bytes\":\"\\ufffd ok \xc3\xa9 \\u0001\\u0000\","
                    "\"list\":[-1,4294967295,true,null,{},[]],"
                    "\"empty\":\"\"}\n");
}
