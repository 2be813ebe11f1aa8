// The description reader on in-memory text: what each kind of line stores,
// the scanf-style integer rules, and which character a scan leaves for the
// next line's classification.
#include "description.h"
#include "formatcheck.h"
#include "spritefilereader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

namespace {

// The caller gets a stream positioned at the start of text and must close it, at which point the
// temporary file disappears. std::tmpfile opens in binary update mode, so a "\r\n" in text reaches
// the reader unchanged. A null return means no temporary file could be made.
FILE* textStream(const std::string& text)
{
    FILE* stream = std::tmpfile();
    if (stream) {
        std::fwrite(text.data(), 1, text.size(), stream);
        // C requires a reposition between writing and reading the same stream, and reading has to
        // start at the first byte.
        std::rewind(stream);
    }
    return stream;
}

// Compiles text and decodes the record's bytes with the reader library,
// which reads the file's layout, not the writer's record.
DecodedSprite compile(const std::string& text)
{
    FILE* stream = textStream(text);
    EXPECT_NE(stream, nullptr);
    SpriteFile sprite;
    std::memset(&sprite, 0xA5, sizeof sprite);  // stale bytes must not survive
    EXPECT_TRUE(readDescription(stream, "in.txt", sprite));
    std::fclose(stream);
    Bytes bytes(sizeof sprite);
    // Copying the raw bytes also carries over any 0xA5 left in a field the reader did not set, so
    // it shows up as a wrong value or a wrong fill.
    std::memcpy(bytes.data(), &sprite, sizeof sprite);
    return expectWellFormed(bytes, decodeSpriteFile);
}

// What an empty description gives: magic, header words 0 0 0 0 0 1, every
// frame (50, 0, 0, 0), every count 0, name and params zero.
DecodedSprite emptySprite()
{
    // Only the fields that are not zero are set below; the others rely on DecodedSprite starting
    // out zeroed.
    DecodedSprite sprite;
    sprite.magic = 0x00FF20EF;
    sprite.headerWords[5] = 1;
    for (DecodedSpriteDirection& direction : sprite.directions)
        for (DecodedSpriteFrame& frame : direction.frames)
            frame.value1 = 50;
    return sprite;
}

// Every field in which the two differ, one per line; empty when equal.
std::string spriteDifferences(const DecodedSprite& expected, const DecodedSprite& actual)
{
    std::ostringstream out;
    // long long holds every int32_t and uint32_t value, so signed and unsigned fields can share
    // this comparison without a value changing on the way.
    auto field = [&](const std::string& what, long long want, long long got) {
        if (want != got)
            out << what << ": expected " << want << ", got " << got << "\n";
    };
    field("magic", expected.magic, actual.magic);
    for (size_t i = 0; i < std::size(expected.headerWords); ++i)
        field("header word " + std::to_string(i), expected.headerWords[i], actual.headerWords[i]);
    for (size_t d = 0; d < std::size(expected.directions); ++d) {
        const DecodedSpriteDirection& wantDirection = expected.directions[d];
        const DecodedSpriteDirection& gotDirection = actual.directions[d];
        for (size_t k = 0; k < std::size(wantDirection.frames); ++k) {
            const std::string at = "direction " + std::to_string(d) + " frame " + std::to_string(k);
            const DecodedSpriteFrame& want = wantDirection.frames[k];
            const DecodedSpriteFrame& got = gotDirection.frames[k];
            field(at + " value1", want.value1, got.value1);
            field(at + " value2", want.value2, got.value2);
            field(at + " value3", want.value3, got.value3);
            field(at + " value4", want.value4, got.value4);
        }
        field("direction " + std::to_string(d) + " frameCount", wantDirection.frameCount,
              gotDirection.frameCount);
    }
    // The whole field is compared, not just the text up to the first NUL: "s" followed by stale
    // bytes differs from "s" followed by zeros, though both print alike.
    if (std::memcmp(expected.nameField, actual.nameField, sizeof expected.nameField) != 0)
        out << "name: expected \"" << expected.name << "\", got \"" << actual.name
            << "\" (or its fill differs)\n";
    field("param1", expected.param1, actual.param1);
    field("param2", expected.param2, actual.param2);
    return out.str();
}

// One description and the record it must give. As expect starts from the empty record, a case
// states only what its text changes, and a field the reader alters beyond that is reported as a
// difference.
struct DescriptionCase {
    const char* label;
    std::string text;
    void (*expect)(DecodedSprite&);  // edits the empty record into the expected one
};

// The name field as the writer fills it: the name, then NUL bytes.
void setName(DecodedSprite& s, const std::string& name)
{
    std::memset(s.nameField, 0, sizeof s.nameField);
    // The bound keeps a name longer than the field from running past its end.
    std::memcpy(s.nameField, name.data(), std::min(name.size(), sizeof s.nameField));
    // The comparison rests on nameField; this string only appears in the message when the fields
    // differ.
    s.name = name;
}

// Leaves value3 and value4 at 0, as a T line carries two integers. The direction's frameCount is
// set separately because a frame can be stored without being counted, or counted without being
// stored.
void setFrame(DecodedSprite& s, int d, int k, int32_t value1, int32_t value2)
{
    s.directions[d].frames[k].value1 = value1;
    s.directions[d].frames[k].value2 = value2;
}

// Two tests walk this table, the second with "\r\n" line ends. A case that depends on counted
// characters needs a text of more than 500 characters to be left out of that second run.
const DescriptionCase descriptionCases[] = {
    {"empty input", "", [](DecodedSprite&) {}},
    {"hero", "hero 24 32\nD\nT 100 0\nT 100 1\nE\nD\nT 70 3\nE\n",
     [](DecodedSprite& s) {
         // An E stores the number of T lines since the last D or E and moves to the next
         // direction. A D only restarts the count, so the second D here does not skip a direction.
         setName(s, "hero");
         s.param1 = 24;
         s.param2 = 32;
         setFrame(s, 0, 0, 100, 0);
         setFrame(s, 0, 1, 100, 1);
         s.directions[0].frameCount = 2;
         setFrame(s, 1, 0, 70, 3);
         s.directions[1].frameCount = 1;
     }},
    {"hexadecimal, octal and signed integers", "s 0x10 010\nT 0X1f -010\nT +7 -0x10\nE\n",
     [](DecodedSprite& s) {
         // A leading 0x means base 16 and a leading 0 base 8, with the sign in front: 0X1f is 1 *
         // 16 + 15 = 31, and -010 is -8.
         setName(s, "s");
         s.param1 = 16;
         s.param2 = 8;
         setFrame(s, 0, 0, 31, -8);
         setFrame(s, 0, 1, 7, -16);
         s.directions[0].frameCount = 2;
     }},
    {"32-bit limits are stored", "s -2147483648 0x7fffffff\nT 2147483647 -0x80000000\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         // The negative limit is one larger in magnitude than the positive one, so the range
         // depends on the sign: -0x80000000 fits, while 0x80000000 does not.
         s.param1 = INT32_MIN;
         s.param2 = INT32_MAX;
         setFrame(s, 0, 0, INT32_MAX, INT32_MIN);
         s.directions[0].frameCount = 1;
     }},
    {"a first line without integers keeps only the name", "s\n", [](DecodedSprite& s) { setName(s, "s"); }},
    {"a name of 31 characters fits", "abcdefghijklmnopqrstuvwxyz01234 1 2\n",
     [](DecodedSprite& s) {
         // 26 letters and 5 digits make 31 characters, which leaves one NUL in the 32-byte field.
         setName(s, "abcdefghijklmnopqrstuvwxyz01234");
         s.param1 = 1;
         s.param2 = 2;
     }},
    {"a missing first line loses the D to the name", "D\nT 100 4\nE\n",
     [](DecodedSprite& s) {
         // The first word is the name whatever it says. The T line still lands in direction 0,
         // because no D is needed to begin a direction.
         setName(s, "D");
         setFrame(s, 0, 0, 100, 4);
         s.directions[0].frameCount = 1;
     }},
    {"a T line without a first number counts, keeping the frame", "s 1 1\nT 9 9\nD\nT abc\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         // The D goes back to frame 0 without clearing it. "T abc" then stores nothing but is
         // counted, so (9, 9) from before the D remains as the one frame.
         setFrame(s, 0, 0, 9, 9);
         s.directions[0].frameCount = 1;
     }},
    {"a T line without a second number keeps its first", "s 1 1\nT 7 x\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         // The second value keeps its default of 0, and the "x" is left to be skipped as a line of
         // its own.
         setFrame(s, 0, 0, 7, 0);
         s.directions[0].frameCount = 1;
     }},
    {"a T line's integers may stand on two lines", "s 1 1\nT 5\n\n  6\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         // The scan for an integer passes over newlines like other white space, so the 6 two lines
         // further down completes the frame.
         setFrame(s, 0, 0, 5, 6);
         s.directions[0].frameCount = 1;
     }},
    {"text behind a T line's integers is classified as a line", "s 1 1\nT 1 2 E\nT 3 4 # comment\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         // After the 2 the scan goes on within the same line, so the E there closes direction 0
         // and the next T belongs to direction 1.
         setFrame(s, 0, 0, 1, 2);
         s.directions[0].frameCount = 1;
         setFrame(s, 1, 0, 3, 4);  // the comment is skipped, the E closes direction 1
         s.directions[1].frameCount = 1;
     }},
    {"an octal number stops at 8, which starts the next integer", "s 1 1\nT 08 1\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 0, 8);  // "1" is then a skipped line
         s.directions[0].frameCount = 1;
     }},
    {"0x without a digit reads as 0", "s 0x 5\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         // The "0x" is consumed whole. Were the x left unread, the scan for param2 would stop at
         // it and never reach the 5.
         s.param1 = 0;
         s.param2 = 5;
     }},
    {"two E lines give an empty direction", "s 1 1\nT 1 1\nE\nE\nT 2 2\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 1, 1);
         // The second E closes direction 1 with a count of 0, which puts the last T in direction
         // 2.
         s.directions[0].frameCount = 1;
         setFrame(s, 2, 0, 2, 2);  // after the last E: stored, not counted
     }},
    {"lower-case d, t and e are skipped lines", "s 1 1\nd\nt 5 5\ne\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
     }},
    {"a second D rewrites the frames from the first", "s 1 1\nD\nT 1 1\nT 2 2\nD\nT 3 3\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 3, 3);
         // Restarting the count does not erase frames: (3, 3) replaces frame 0, while (2, 2) stays
         // in frame 1 beyond the count of 1.
         setFrame(s, 0, 1, 2, 2);
         s.directions[0].frameCount = 1;
     }},
    {"indentation counts after the first line and T lines only",
     "s 1 1\n  T 1 1\n\tT 2 2\nD\n  T 3 3\n\n  T 4 4\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         // White space is skipped after the first line and after a T line's integers, so these two
         // T lines are recognised. The rest of a D line is dropped only up to its newline, so the
         // next line is judged by its leading space and skipped.
         setFrame(s, 0, 0, 1, 1);
         setFrame(s, 0, 1, 2, 2);
         s.directions[0].frameCount = 0;  // "E" closes after the D restarted the count
     }},
    {"a 512th character begins a new line", "s 1 1\n#" + std::string(511, 'a') + "T 4 5\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         // Behind the character that classifies a line, at most 511 more are discarded at a time.
         // The 511 a's use that up, and the T starts a new line.
         setFrame(s, 0, 0, 4, 5);
         s.directions[0].frameCount = 1;
     }},
    {"a 511th character is still discarded", "s 1 1\n#" + std::string(510, 'a') + "T 4 5\nE\n",
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         s.directions[0].frameCount = 0;  // " 4 5" was a skipped line
     }},
    {"eight frames and 32 directions fill the record",
     [] {
         // Each frame stores its own direction and index, so a frame put in the wrong place shows
         // up. Both limits are met exactly: a ninth T in a direction or a 33rd E would be refused.
         std::string text = "s 1 1\n";
         for (int d = 0; d < 32; ++d) {
             text += "D\n";
             for (int k = 0; k < 8; ++k)
                 text += "T " + std::to_string(d) + " " + std::to_string(k) + "\n";
             text += "E\n";
         }
         return text;
     }(),
     [](DecodedSprite& s) {
         setName(s, "s");
         s.param1 = s.param2 = 1;
         for (int d = 0; d < 32; ++d) {
             for (int k = 0; k < 8; ++k)
                 setFrame(s, d, k, d, k);
             s.directions[d].frameCount = 8;
         }
     }},
};

TEST(SpritebuildDescription, StoresWhatEachLineSays)
{
    for (const DescriptionCase& c : descriptionCases) {
        SCOPED_TRACE(c.label);
        DecodedSprite expected = emptySprite();
        c.expect(expected);
        // Comparing the text with "" makes one failure list every differing field of the case.
        EXPECT_EQ(spriteDifferences(expected, compile(c.text)), "");
    }
}

TEST(SpritebuildDescription, CrLfLineEndsGiveTheSameRecord)
{
    for (const DescriptionCase& c : descriptionCases) {
        SCOPED_TRACE(c.label);
        if (c.text.size() > 500)
            continue;  // the line-length cases depend on counted characters
        std::string crlf;
        for (char ch : c.text) {
            if (ch == '\n')
                crlf += '\r';
            crlf += ch;
        }
        // Both sides come from the reader, so this checks only that the line ends make no
        // difference; the test above checks the values.
        EXPECT_EQ(spriteDifferences(compile(c.text), compile(crlf)), "");
    }
}

struct IntegerCase {
    const char* text;
    Scan scan;
    int32_t value;     // stored when matched; -777 means left alone
    const char* rest;  // what the scan leaves unread
    uint32_t line;     // line of the first unread character
};

TEST(SpritebuildDescription, IntegersAreReadAsPercentIReadsThem)
{
    // A refused number is still consumed to its last digit, however long, so the 26 nines leave
    // just " 1". A failed match can consume a sign but stores nothing.
    const IntegerCase cases[] = {
        {"42 x", Scan::matched, 42, " x", 1},
        {" \n\t\r 7z", Scan::matched, 7, "z", 2},
        {"-0x10", Scan::matched, -16, "", 1},
        {"+010", Scan::matched, 8, "", 1},
        {"0X1f", Scan::matched, 31, "", 1},
        {"08", Scan::matched, 0, "8", 1},
        {"0", Scan::matched, 0, "", 1},
        {"0xg", Scan::matched, 0, "g", 1},
        {"0x\n1", Scan::matched, 0, "\n1", 1},
        {"00x5", Scan::matched, 0, "x5", 1},
        {"1e5", Scan::matched, 1, "e5", 1},
        {"x", Scan::noMatch, -777, "x", 1},
        {"+x", Scan::noMatch, -777, "x", 1},  // the sign is consumed
        {"--1", Scan::noMatch, -777, "-1", 1},
        {"+ 5", Scan::noMatch, -777, " 5", 1},
        {"-\n5", Scan::noMatch, -777, "\n5", 1},
        {"", Scan::noMatch, -777, "", 1},
        {"2147483648", Scan::refused, -777, "", 1},
        {"-2147483649", Scan::refused, -777, "", 1},
        {"0x100000000", Scan::refused, -777, "", 1},
        {"99999999999999999999999999 1", Scan::refused, -777, " 1", 1},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(std::string("input \"") + c.text + "\"");
        FILE* stream = textStream(c.text);
        ASSERT_NE(stream, nullptr);
        DescriptionReader reader;
        reader.input = stream;
        reader.inputName = "in.txt";
        // No case yields -777, so finding it afterwards proves that the scan did not write to
        // value.
        int32_t value = -777;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.scan, scanInteger(reader, value));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(reader.line, c.line);
        std::string rest;
        // Reading on from the same stream also returns a character the scan pushed back. ch is an
        // int so that EOF stays distinct from a byte of 0xFF.
        for (int ch; (ch = std::getc(stream)) != EOF;)
            rest.push_back(static_cast<char>(ch));
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(message,
                  c.scan == Scan::refused ? "in.txt:1: integer outside -2147483648 to 2147483647\n" : "");
        std::fclose(stream);
    }
}

}  // namespace
