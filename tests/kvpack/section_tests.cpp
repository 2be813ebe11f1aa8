// The section compiler on in-memory text and on single section files: the
// line grammar, the index, the record layout and the compressor's failures.
#include "formatcheck.h"
#include "section.h"
#include "tablefilereader.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// What compile hands to the tests. The record stays empty unless the result is ok, so tests check
// the result before they look at the bytes.
struct Compiled {
    // Starts as a failure, so a result that was never set cannot pass for success.
    CompileResult result = CompileResult::noMemory;
    Bytes record;  // header and both blocks, as they would be appended
};

// Runs the compiler on text in memory, without a file. Tests that do not care about the section
// name leave it at its default.
Compiled compile(const std::string& text, const std::string& name = "items")
{
    std::vector<uint8_t> buffer(text.begin(), text.end());
    buffer.push_back(0);  // the spare byte for the closing NUL
    CompiledSection section;
    Compiled compiled;
    // The length passed is that of the text alone, one less than the buffer's size, because the
    // spare byte is not part of the input.
    compiled.result = compileSectionText(name, buffer, text.size(), section);
    if (compiled.result == CompileResult::ok) {
        // Header, packed strings and packed index are joined in file order, so the result can be
        // compared with a record read from a table or handed to decode.
        compiled.record.assign(section.header, section.header + kSectionHeaderSize);
        compiled.record.insert(compiled.record.end(), section.packedStrings.begin(),
                               section.packedStrings.end());
        compiled.record.insert(compiled.record.end(), section.packedIndex.begin(), section.packedIndex.end());
    }
    return compiled;
}

// Decodes a record that stands alone, starting at offset 0. The reader sets next to the offset
// behind the record, which must equal the record's size. Violations are reported without ending
// the test, so the caller still gets whatever was decoded.
DecodedSection decode(const Bytes& record)
{
    DecodedSection section;
    FormatReport report;
    uint64_t next = 0;
    decodeSectionRecord(viewOf(record), 0, section, next, report);
    EXPECT_TRUE(wellFormed(report)) << describeViolations(report);
    EXPECT_EQ(next, record.size()) << "nothing may follow the index block";
    return section;
}

// An index entry as stored: key sum, key offset, value offset.
struct IndexEntry {
    // Signed, because key bytes above 0x7F are added as negative numbers. Both offsets count from
    // the start of the unpacked strings block.
    int32_t keyHash;
    uint32_t keyOffset;
    uint32_t valueOffset;
    // Lets whole index vectors be compared at once, which checks their length and order as well.
    bool operator==(const IndexEntry& other) const
    {
        return keyHash == other.keyHash && keyOffset == other.keyOffset && valueOffset == other.valueOffset;
    }
};

// Reduces decoded entries to the three stored numbers, in their stored order, so that a test can
// state the expected index as plain literals.
std::vector<IndexEntry> indexOf(const DecodedSection& section)
{
    std::vector<IndexEntry> index;
    for (const DecodedTableEntry& entry : section.entries)
        index.push_back(IndexEntry{entry.keyHash, entry.keyOffset, entry.valueOffset});
    return index;
}

struct GrammarCase {
    const char* label;
    std::string text;
    std::string strings;  // the expected strings block, closing NUL included
    std::vector<IndexEntry> index;
};

// In each index triple the first number sums the key after replacements: "\nkey" gives
// 10+107+101+121 = 339. In the UTF-8 case 0xC3 counts as -61 and 0xA9 as -87, which makes -148.
// Offsets follow from the strings block: "one" and its NUL take four bytes, so its value is at 4.
// A value ended by LF leaves two NULs at the end of the block, its own and the closing one;
// without that LF there is one.
const GrammarCase kGrammarCases[] = {
    {"two lines ended by LF",
     "sword\t12\nshield\t7\n",
     "sword\0"
     "12\0"
     "shield\0"
     "7\0\0"s,
     {{559, 0, 6}, {633, 9, 16}}},
    {"last line without LF: the closing NUL ends its value",
     "sword\t12\nshield\t7",
     "sword\0"
     "12\0"
     "shield\0"
     "7\0"s,
     {{559, 0, 6}, {633, 9, 16}}},
    {"CR LF line ends read as LF",
     "sword\t12\r\nshield\t7\r\n",
     "sword\0"
     "12\0"
     "shield\0"
     "7\0\0"s,
     {{559, 0, 6}, {633, 9, 16}}},
    {"empty text", "", "\0"s, {}},
    {"bytes above 0x7F count as negative", "\xC3\xA9\tv\n", "\xC3\xA9\0v\0\0"s, {{-148, 0, 3}}},
    {"further TABs are dropped", "one\ttwo\tthree\n", "one\0twothree\0\0"s, {{322, 0, 4}}},
    {"line starting with TAB has an empty key", "a\tb\n\tv\n", "a\0b\0\0v\0\0"s, {{97, 0, 2}, {0, 4, 5}}},
    {"empty value", "k\t\n", "k\0\0\0"s, {{107, 0, 2}}},
    {"line without TAB runs on into the next key", "ab\ncd\tef\n", "abcd\0ef\0\0"s, {{394, 0, 5}}},
    {"comment lines do not stop the run-on", "ab\n# c\n\ncd\tef\n", "abcd\0ef\0\0"s, {{394, 0, 5}}},
    {"< on a comment line fronts the next key", "# note<x\nkey\tval\n", "\nkey\0val\0\0"s, {{339, 0, 5}}},
    {"< stands for LF in keys and values", "x<y\tp<q\n", "x\ny\0p\nq\0\0"s, {{251, 0, 4}}},
    {"# after the TAB is ordinary", "k\t#v\n", "k\0#v\0\0"s, {{107, 0, 2}}},
    {"# inside a key is ordinary", "a#b\tc\n", "a#b\0c\0\0"s, {{230, 0, 4}}},
    {"# after a leading < is ordinary", "<#\tv\n", "\n#\0v\0\0"s, {{45, 0, 3}}},
    {"TABs on a comment line split nothing", "#\tk\tv\nk\tv\n", "k\0v\0\0"s, {{107, 0, 2}}},
    {"trailing bytes without TAB stand before the closing NUL", "k\tv\nabc", "k\0v\0abc\0"s, {{107, 0, 2}}},
    {"a lone CR is an ordinary byte", "a\rb\tc\r", "a\rb\0c\r\0"s, {{208, 0, 4}}},
    {"empty lines have no effect", "\n\nk\tv\n\n", "k\0v\0\0"s, {{107, 0, 2}}},
};

TEST(KvpackSectionGrammar, TextBecomesStringsBlockAndIndex)
{
    for (const GrammarCase& c : kGrammarCases) {
        SCOPED_TRACE(c.label);
        const Compiled compiled = compile(c.text);
        // Ends the whole test at the first text that does not compile, since there would be no
        // record to decode.
        ASSERT_EQ(compiled.result, CompileResult::ok);
        const DecodedSection section = decode(compiled.record);
        EXPECT_EQ(section.entryCount, c.index.size());
        // Built from the iterators so that the NULs inside the block are part of the comparison.
        EXPECT_EQ(std::string(section.strings.begin(), section.strings.end()), c.strings);
        EXPECT_EQ(indexOf(section), c.index);
    }
}

TEST(KvpackSectionGrammar, KeysAndValuesAreFoundThroughTheIndex)
{
    // The comment line between the entries must leave no trace, and the < in the last value must
    // come back as a line feed.
    const Compiled compiled = compile("name\tHero\n# stats\nhp\t12\nspeech\tHi<there\n");
    ASSERT_EQ(compiled.result, CompileResult::ok);
    // The reader walks the strings block in entry order and holds every
    // index offset to that walk, so each key and value is the one the index
    // names.
    const DecodedSection section = decode(compiled.record);
    // Must hold before the loop below, which indexes three entries without further checks.
    ASSERT_EQ(section.entries.size(), 3u);
    const std::pair<std::string, std::string> expected[] = {
        {"name", "Hero"}, {"hp", "12"}, {"speech", "Hi\nthere"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(section.entries[i].key, expected[i].first);
        EXPECT_EQ(section.entries[i].value, expected[i].second);
    }
}

TEST(KvpackSectionRecord, ItemsSectionMatchesTheHandComputedRecord)
{
    const std::string strings = "sword\0"
                                "12\0"
                                "shield\0"
                                "7\0\0"s;
    const std::string index = "\x00\x00\x02\x2F"
                              "\x00\x00\x00\x00"
                              "\x00\x00\x00\x06"
                              "\x00\x00\x02\x79"
                              "\x00\x00\x00\x09"
                              "\x00\x00\x00\x10"s;
    const Bytes packedStrings = compressLevel9(strings);
    const Bytes packedIndex = compressLevel9(index);

    // The plain strings size is 6+3+7+3 = 19, and two entries of 12 bytes make the 24-byte index.
    // Writing each packed size as a single byte works because blocks this small pack to fewer than
    // 256 bytes.
    Bytes expected = {0, 0, 0, 2,  0, 0, 0, static_cast<uint8_t>(packedStrings.size()),
                      0, 0, 0, 19, 0, 0, 0, static_cast<uint8_t>(packedIndex.size())};
    const Bytes name = toBytes("items");
    expected.insert(expected.end(), name.begin(), name.end());
    expected.resize(48, 0);
    expected.insert(expected.end(), packedStrings.begin(), packedStrings.end());
    expected.insert(expected.end(), packedIndex.begin(), packedIndex.end());

    const Compiled compiled = compile("sword\t12\nshield\t7\n", "items");
    ASSERT_EQ(compiled.result, CompileResult::ok);
    EXPECT_EQ(compiled.record, expected);
    // Both blocks are level-9 zlib streams.
    EXPECT_EQ(Bytes(compiled.record.begin() + 48, compiled.record.begin() + 50), (Bytes{0x78, 0xDA}));
}

TEST(KvpackSectionRecord, EmptySectionStillGetsARecord)
{
    const Compiled compiled = compile("", "empty");
    ASSERT_EQ(compiled.result, CompileResult::ok);
    // No entries, yet the strings block still holds its closing NUL, hence the plain size of 1. A
    // zlib stream costs 2 bytes of header and 4 of checksum: the single NUL adds 3 bytes of data
    // and makes 9, the empty index adds 2 and makes 8.
    Bytes expected = {0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 8, 'e', 'm', 'p', 't', 'y'};
    expected.resize(48, 0);
    const Bytes strings = compressLevel9("\0"s), index = compressLevel9("");
    expected.insert(expected.end(), strings.begin(), strings.end());
    expected.insert(expected.end(), index.begin(), index.end());
    EXPECT_EQ(compiled.record, expected);
}

TEST(KvpackSectionRecord, NegativeKeyHashIsStoredInTwosComplement)
{
    const Compiled compiled = compile("\xC3\xA9\tv\n");
    ASSERT_EQ(compiled.result, CompileResult::ok);
    Bytes index;
    const DecodedSection section = decode(compiled.record);
    // The next step points into the record by the decoded offset and length, which is valid only
    // if both blocks lie inside it.
    ASSERT_TRUE(section.blocksInFile);
    // Unpacks the index again to look at its raw bytes, because the decoded entry shows just the
    // number and not how it is stored. The key sums to -148, and 2^32 - 148 is 0xFFFFFF6C.
    ASSERT_TRUE(
        inflateStream(compiled.record.data() + section.packedIndexOffset, section.packedIndexLength, index));
    EXPECT_EQ(Bytes(index.begin(), index.begin() + 4), (Bytes{0xFF, 0xFF, 0xFF, 0x6C}));
}

// The compiler itself shortens a long name. The program as a whole refuses such a section before
// it gets this far, so the cut is never seen in a table it writes.
TEST(KvpackSectionRecord, NameIsCutToThirtyOneBytesAndNulPadded)
{
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {"items", "items"},
        {forty.substr(0, 31), forty.substr(0, 31)},
        {forty.substr(0, 32), forty.substr(0, 31)},
        {forty, forty.substr(0, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Compiled compiled = compile("k\tv\n", c.name);
        ASSERT_EQ(compiled.result, CompileResult::ok);
        Bytes field = toBytes(c.stored);
        // Comparing the full 32 bytes also checks the padding. For the names of 31 bytes and more
        // it shows that the last byte of the field remains a NUL.
        field.resize(32, 0);
        EXPECT_EQ(Bytes(compiled.record.begin() + 16, compiled.record.begin() + 48), field);
    }
}

TEST(KvpackSectionText, MarkBytesAnywhereAreRefused)
{
    // The bytes stand in a key, in a value, in a comment and alone. The comment case matters
    // because comment text never reaches the strings block, yet it is checked all the same.
    for (const std::string& text : {"a\0b\tc\n"s, "k\tv\x01\n"s, "# \x01 in a comment\n"s, "\0"s}) {
        // The texts hold unprintable bytes, so the trace shows them in escaped form.
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(compile(text).result, CompileResult::markBytes);
    }
}

TEST(KvpackIndexScan, NeverWritesBeyondTheAllocatedEntries)
{
    // More marks than entries: the scan must stop recording at entryCount.
    uint8_t text[] = {'a', kTabMark, 'b', kValueEnd, 'c', kTabMark, 'd', kValueEnd, kTabMark, 0};
    std::vector<uint8_t> index;
    // The text has three TAB marks but room is given for one entry. That entry is the key 'a' with
    // sum 97 at offset 0 and its value at offset 2, so the index must be exactly 12 bytes long.
    ASSERT_TRUE(scanIndex(text, sizeof text, 1, index));
    EXPECT_EQ(index, (Bytes{0, 0, 0, 97, 0, 0, 0, 0, 0, 0, 0, 2}));
    // Marks past the last recorded entry must be replaced too; stopping the scan early would leave
    // them in the strings block.
    for (uint8_t b : text)
        EXPECT_NE(b, kTabMark) << "every TAB mark becomes a NUL";
}

TEST(KvpackDeflateBlock, TooLargeInputIsNotReportedAsMissingMemory)
{
    // The compressor refuses blocks whose length a 32-bit word cannot hold
    // before it touches the data, and says so apart from a failed
    // allocation: the section reports it by name, not as "Malloc(...)".
    const uint8_t byte = 0;
    // Starts with content, so the check at the end shows that a refused call empties the block
    // instead of leaving old bytes in it.
    std::vector<uint8_t> block = {1, 2, 3};
    testing::internal::CaptureStderr();
    // Just one byte stands behind the pointer while the length claims 3000000000, so the call has
    // to decide by the length alone and must not read the data.
    EXPECT_EQ(deflateBlock(&byte, size_t{3000000000}, block), DeflateResult::tooLong);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(block.empty());
}

TEST(KvpackSectionFile, ReadStopsAtTheLengthTakenAtOpen)
{
    TempDir dir;
    writeText(dir.file("grows"), std::string(100, 'x'));
    // The file holds 100 bytes. A smaller length cuts the read short, as when a file grows after
    // it was opened, and a larger one yields what is there, as when it shrinks.
    const struct {
        size_t length;  // the length seen when the file was opened
        size_t got;
    } cases[] = {{10, 10}, {100, 100}, {250, 100}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        FILE* file = std::fopen(dir.file("grows").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::vector<uint8_t> text;
        // A value that no case expects, so the zero-length case passes only if the function really
        // sets it.
        size_t got = 99999;
        EXPECT_EQ(readSectionText(file, c.length, text, got), ReadResult::ok);
        std::fclose(file);
        EXPECT_EQ(got, c.got);
        // The buffer keeps the size for the expected length plus the spare byte even when fewer
        // bytes arrive: length 250 gives 251 with 100 read. The text therefore ends at got and not
        // at the end of the buffer.
        EXPECT_EQ(text.size(), c.length + 1);
    }
}

struct SectionFileRun {
    SectionResult result;
    std::string err;
    Bytes table;
};

// Compiles one directory entry into a fresh table file and collects the result, the messages and
// the file's bytes. The capture surrounds compileSection alone, so messages from opening or
// closing the file stay out of it.
SectionFileRun compileEntry(const TempDir& dir, const DirEntry& entry)
{
    SectionFileRun run;
    OutputFile table;
    EXPECT_TRUE(openOutput(table, dir.file("table").c_str()));
    testing::internal::CaptureStderr();
    run.result = compileSection(dir.path, entry, table);
    run.err = testing::internal::GetCapturedStderr();
    // Must come before the file is read back, since buffered bytes may reach it only at the close.
    EXPECT_TRUE(closeOutput(table));
    run.table = readBytes(dir.file("table"));
    return run;
}

TEST(KvpackSectionFile, EntriesThatCannotBeReadFailOrAreSkippedAndLeaveTheTableUnchanged)
{
    TempDir dir;
    writeText(dir.file("marks"), "k\tv\x01\n"s);
    DirEntry vanished;  // listed as a regular file, gone before it is opened
    vanished.name = "vanished";
    vanished.isRegular = true;
    DirEntry special;  // anything but a regular file is not opened at all
    special.name = "fifo";
    DirEntry marks;
    marks.name = "marks";
    marks.isRegular = true;
    // A regular file that cannot be read or compiled fails the run; what is
    // not a regular file is only left out.
    const struct {
        DirEntry entry;
        SectionResult result;
        std::string err;
    } cases[] = {
        {vanished, SectionResult::failed, "Unable to open section vanished\n"},
        {special, SectionResult::skipped, "Unable to open section fifo\n"},
        {marks, SectionResult::failed, "Unable to compile section marks: it holds a byte 0x00 or 0x01\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.name);
        const SectionFileRun run = compileEntry(dir, c.entry);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.err, c.err);
        // Not even a partial header may be written for an entry that fails or is skipped, as it
        // would shift the records that follow.
        EXPECT_TRUE(run.table.empty());
    }
}

TEST(KvpackSectionFile, ReadableSectionIsAppendedAndReported)
{
    TempDir dir;
    writeText(dir.file("items"), "sword\t12\nshield\t7\n");
    DirEntry entry;
    entry.name = "items";
    entry.isRegular = true;
    const SectionFileRun run = compileEntry(dir, entry);
    EXPECT_EQ(run.result, SectionResult::written);
    EXPECT_EQ(run.err, "Wrote section items\n");
    // The same text compiled from memory must give the same bytes, which ties the file path to the
    // grammar and record tests above. The file holds the bare record, so the table's magic and
    // count are not written by compileSection.
    EXPECT_EQ(run.table, compile("sword\t12\nshield\t7\n", "items").record);
}

}  // namespace
