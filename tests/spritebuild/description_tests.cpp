// The description reader on in-memory text: what each kind of line stores,
// the scanf-style integer rules, and which character a scan leaves for the
// next line's classification.
#include "description.h"
#include "spritereader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

FILE* textStream(const std::string& text)
{
    FILE* stream = std::tmpfile();
    if (stream) {
        std::fwrite(text.data(), 1, text.size(), stream);
        std::rewind(stream);
    }
    return stream;
}

// Compiles text and decodes the record's bytes with the tests' own reader.
SpriteView compile(const std::string& text)
{
    FILE* stream = textStream(text);
    EXPECT_NE(stream, nullptr);
    SpriteFile sprite;
    std::memset(&sprite, 0xA5, sizeof sprite);  // stale bytes must not survive
    EXPECT_TRUE(readDescription(stream, "in.txt", sprite));
    std::fclose(stream);
    Bytes bytes(sizeof sprite);
    std::memcpy(bytes.data(), &sprite, sizeof sprite);
    SpriteView view;
    EXPECT_TRUE(decodeSprite(bytes, view));
    return view;
}

struct DescriptionCase {
    const char* label;
    std::string text;
    void (*expect)(SpriteView&);  // edits the empty record into the expected one
};

void setFrame(SpriteView& s, int d, int k, int32_t value1, int32_t value2)
{
    s.frames[d][k].value1 = value1;
    s.frames[d][k].value2 = value2;
}

const DescriptionCase descriptionCases[] = {
    {"empty input", "", [](SpriteView&) {}},
    {"hero",
     "hero 24 32\nD\nT 100 0\nT 100 1\nE\nD\nT 70 3\nE\n",
     [](SpriteView& s) {
         s.setName("hero");
         s.param1 = 24;
         s.param2 = 32;
         setFrame(s, 0, 0, 100, 0);
         setFrame(s, 0, 1, 100, 1);
         s.frameCount[0] = 2;
         setFrame(s, 1, 0, 70, 3);
         s.frameCount[1] = 1;
     }},
    {"hexadecimal, octal and signed integers",
     "s 0x10 010\nT 0X1f -010\nT +7 -0x10\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = 16;
         s.param2 = 8;
         setFrame(s, 0, 0, 31, -8);
         setFrame(s, 0, 1, 7, -16);
         s.frameCount[0] = 2;
     }},
    {"32-bit limits are stored",
     "s -2147483648 0x7fffffff\nT 2147483647 -0x80000000\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = INT32_MIN;
         s.param2 = INT32_MAX;
         setFrame(s, 0, 0, INT32_MAX, INT32_MIN);
         s.frameCount[0] = 1;
     }},
    {"a first line without integers keeps only the name",
     "s\n",
     [](SpriteView& s) { s.setName("s"); }},
    {"a name of 31 characters fits",
     "abcdefghijklmnopqrstuvwxyz01234 1 2\n",
     [](SpriteView& s) {
         s.setName("abcdefghijklmnopqrstuvwxyz01234");
         s.param1 = 1;
         s.param2 = 2;
     }},
    {"a missing first line loses the D to the name",
     "D\nT 100 4\nE\n",
     [](SpriteView& s) {
         s.setName("D");
         setFrame(s, 0, 0, 100, 4);
         s.frameCount[0] = 1;
     }},
    {"a T line without a first number counts, keeping the frame",
     "s 1 1\nT 9 9\nD\nT abc\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 9, 9);
         s.frameCount[0] = 1;
     }},
    {"a T line without a second number keeps its first",
     "s 1 1\nT 7 x\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 7, 0);
         s.frameCount[0] = 1;
     }},
    {"a T line's integers may stand on two lines",
     "s 1 1\nT 5\n\n  6\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 5, 6);
         s.frameCount[0] = 1;
     }},
    {"text behind a T line's integers is classified as a line",
     "s 1 1\nT 1 2 E\nT 3 4 # comment\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 1, 2);
         s.frameCount[0] = 1;
         setFrame(s, 1, 0, 3, 4);  // the comment is skipped, the E closes direction 1
         s.frameCount[1] = 1;
     }},
    {"an octal number stops at 8, which starts the next integer",
     "s 1 1\nT 08 1\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 0, 8);  // "1" is then a skipped line
         s.frameCount[0] = 1;
     }},
    {"0x without a digit reads as 0",
     "s 0x 5\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = 0;
         s.param2 = 5;
     }},
    {"two E lines give an empty direction",
     "s 1 1\nT 1 1\nE\nE\nT 2 2\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 1, 1);
         s.frameCount[0] = 1;
         setFrame(s, 2, 0, 2, 2);  // after the last E: stored, not counted
     }},
    {"lower-case d, t and e are skipped lines",
     "s 1 1\nd\nt 5 5\ne\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
     }},
    {"a second D rewrites the frames from the first",
     "s 1 1\nD\nT 1 1\nT 2 2\nD\nT 3 3\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 3, 3);
         setFrame(s, 0, 1, 2, 2);
         s.frameCount[0] = 1;
     }},
    {"indentation counts after the first line and T lines only",
     "s 1 1\n  T 1 1\n\tT 2 2\nD\n  T 3 3\n\n  T 4 4\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 1, 1);
         setFrame(s, 0, 1, 2, 2);
         s.frameCount[0] = 0;  // "E" closes after the D restarted the count
     }},
    {"a 512th character begins a new line",
     "s 1 1\n#" + std::string(511, 'a') + "T 4 5\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         setFrame(s, 0, 0, 4, 5);
         s.frameCount[0] = 1;
     }},
    {"a 511th character is still discarded",
     "s 1 1\n#" + std::string(510, 'a') + "T 4 5\nE\n",
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         s.frameCount[0] = 0;  // " 4 5" was a skipped line
     }},
    {"eight frames and 32 directions fill the record",
     [] {
         std::string text = "s 1 1\n";
         for (int d = 0; d < 32; ++d) {
             text += "D\n";
             for (int k = 0; k < 8; ++k)
                 text += "T " + std::to_string(d) + " " + std::to_string(k) + "\n";
             text += "E\n";
         }
         return text;
     }(),
     [](SpriteView& s) {
         s.setName("s");
         s.param1 = s.param2 = 1;
         for (int d = 0; d < 32; ++d) {
             for (int k = 0; k < 8; ++k)
                 setFrame(s, d, k, d, k);
             s.frameCount[d] = 8;
         }
     }},
};

TEST(Description, StoresWhatEachLineSays)
{
    for (const DescriptionCase& c : descriptionCases) {
        SCOPED_TRACE(c.label);
        SpriteView expected = emptySprite();
        c.expect(expected);
        EXPECT_EQ(spriteDifferences(expected, compile(c.text)), "");
    }
}

TEST(Description, CrLfLineEndsGiveTheSameRecord)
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

TEST(Description, IntegersAreReadAsPercentIReadsThem)
{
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
        int32_t value = -777;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.scan, scanInteger(reader, value));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(reader.line, c.line);
        std::string rest;
        for (int ch; (ch = std::getc(stream)) != EOF;)
            rest.push_back(static_cast<char>(ch));
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(message, c.scan == Scan::refused ? "in.txt:1: integer outside -2147483648 to 2147483647\n" : "");
        std::fclose(stream);
    }
}

}  // namespace
