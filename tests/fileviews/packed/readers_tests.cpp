// The reader library on table files, archives and sprite files built by
// hand: each decoded field by field, then damaged one rule at a time, each
// damage reported at the offset where it lies, and damage everywhere
// (truncation at every length, a flipped byte anywhere) reported without a
// crash or a read outside the file.
#include "archivefilereader.h"
#include "fixtures.h"
#include "formatcheck.h"
#include "spritefilereader.h"
#include "tablefilereader.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// A damaged file and the violation it must give: its offset and a phrase
// of its text.
struct DamageCase {
    const char* label;
    // Changes a private copy of the sound file and may also resize it.
    std::function<void(Bytes&)> damage;
    // Counted in the damaged file, so a case that removes or adds bytes must give the position
    // after the change.
    uint64_t offset;
    // Searched for as a substring, so a case pins down only the telling part of the message.
    const char* phrase;
};

template <typename Decode>
void expectReported(const Bytes& original, const std::vector<DamageCase>& cases, Decode decode)
{
    // Each case must fail to decode and give its violation among those reported. Further
    // violations are allowed, since one damaged word can break several rules at once.
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy for each case keeps the damage of one from leaking into the next.
        Bytes file = original;
        c.damage(file);
        FormatReport report;
        EXPECT_FALSE(decode(viewOf(file), report));
        bool found = false;
        for (const Violation& violation : report.violations)
            found =
                found || (violation.offset == c.offset && violation.what.find(c.phrase) != std::string::npos);
        EXPECT_TRUE(found) << "expected offset " << c.offset << " \"" << c.phrase << "\", got:\n"
                           << describeViolations(report);
        // These checks hold for every violation, expected or not. An offset may equal the file
        // size, because bytes that should follow the end are reported there, and the text must
        // stay on one line.
        for (const Violation& violation : report.violations) {
            EXPECT_LE(violation.offset, file.size()) << violation.what;
            EXPECT_EQ(violation.what.find('\n'), std::string::npos) << violation.what;
        }
    }
}

// Every prefix of a file and the file with each byte flipped in turn: a
// prefix is always damaged; a flip must be found unless flipMayPass says
// the byte may take any value.
template <typename Decode>
void expectDamageEverywhereReported(const Bytes& original, Decode decode,
                                    const std::function<bool(size_t)>& flipMayPass)
{
    // Starts with the empty file and stops one byte short of the whole, so every length tried is a
    // real cut.
    for (size_t length = 0; length < original.size(); ++length) {
        const Bytes prefix(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length));
        FormatReport report;
        EXPECT_FALSE(decode(viewOf(prefix), report)) << "cut at " << length;
        for (const Violation& violation : report.violations)
            EXPECT_LE(violation.offset, length) << violation.what;
    }
    for (size_t at = 0; at < original.size(); ++at) {
        Bytes flipped = original;
        // XOR with a nonzero value always changes the byte. 0x41 turns NUL into 'A', and only an
        // 'A' would turn into NUL, so the lower-case names and paths in these files never become
        // empty through a flip.
        flipped[at] ^= 0x41;
        FormatReport report;
        const bool passed = decode(viewOf(flipped), report);
        // Where a flip may pass, nothing is asked of the verdict. The decoder has still run on
        // that file, so a crash there would show.
        if (!flipMayPass(at)) {
            EXPECT_FALSE(passed) << "byte " << at << " flipped";
        }
    }
}

// This and the two functions below give the three decoders one shape, a view and a report in and a
// verdict out, so that the damage helpers can take any of them. The decoded content is dropped.
bool decodeTable(ByteView file, FormatReport& report)
{
    DecodedTable table;
    return decodeTableFile(file, table, report);
}

bool decodeArchive(ByteView file, FormatReport& report)
{
    DecodedArchive archive;
    return decodeArchiveFile(file, archive, report);
}

bool decodeSprite(ByteView file, FormatReport& report)
{
    DecodedSprite sprite;
    return decodeSpriteFile(file, sprite, report);
}

// The index block of itemsTable's record rebuilt with other words; the
// record's packed index length follows it.
Bytes itemsWithIndex(const std::vector<IndexWords>& index, uint32_t entryCount = 2,
                     const std::string& strings = "sword\0"
                                                  "12\0"
                                                  "shield\0"
                                                  "7\0\0"s)
{
    // The defaults are those of the sound table, so a caller spells out only what it breaks.
    return tableFile({sectionRecord("items", entryCount, strings, index)});
}

}  // namespace

TEST(FormatsTableFileReader, HandBuiltTableDecodesFieldByField)
{
    const Bytes file = itemsTable();
    DecodedTable table;
    FormatReport report;
    // Fatal on failure, as the checks below index into the decoded sections.
    ASSERT_TRUE(decodeTableFile(viewOf(file), table, report)) << describeViolations(report);
    EXPECT_EQ(table.magic, 0x3411BF00u);
    ASSERT_EQ(table.sectionCount, 1u);
    ASSERT_EQ(table.sections.size(), 1u);
    const DecodedSection& section = table.sections[0];
    EXPECT_EQ(section.offset, 8u);
    EXPECT_EQ(section.name, "items");
    EXPECT_EQ(section.entryCount, 2u);
    EXPECT_EQ(section.stringsLength, 19u);
    // The 8-byte file header and the 48-byte section header come first, so the strings block
    // starts at 56.
    EXPECT_EQ(section.packedStringsOffset, 56u);
    // The packed lengths depend on the compressor, so these two checks state relations instead of
    // numbers: the index follows the strings without a gap and ends where the file ends.
    EXPECT_EQ(section.packedIndexOffset, 56u + section.packedStringsLength);
    EXPECT_EQ(section.packedIndexOffset + section.packedIndexLength, file.size());
    ASSERT_EQ(section.entries.size(), 2u);
    const struct {
        int32_t hash;
        uint32_t keyOffset, valueOffset;
        const char *key, *value;
    } expected[] = {{559, 0, 6, "sword", "12"}, {633, 9, 16, "shield", "7"}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(section.entries[i].keyHash, expected[i].hash);
        EXPECT_EQ(section.entries[i].keyOffset, expected[i].keyOffset);
        EXPECT_EQ(section.entries[i].valueOffset, expected[i].valueOffset);
        EXPECT_EQ(section.entries[i].key, expected[i].key);
        EXPECT_EQ(section.entries[i].value, expected[i].value);
    }
    EXPECT_EQ(section.unassigned, "");
}

// The strings block ends in different ways: the closing NUL on its own, the
// closing NUL doubling as the last value's end (no final line feed), text
// of a last line without TAB, no entries at all; bytes 0x80 and up count
// negative in the key sum.
TEST(FormatsTableFileReader, EveryWayTheStringsBlockMayEndIsWellFormed)
{
    // In "k\0v\0abc\0" the entry k = v takes offsets 0 to 3, and abc before the closing NUL is
    // left over as unassigned text. In the last case the bytes C3 and A9 count as -61 and -87,
    // giving the hash -148, stored as its unsigned 32-bit pattern.
    const struct {
        const char* label;
        uint32_t entryCount;
        std::string strings;
        std::vector<IndexWords> index;
        std::string unassigned;
    } cases[] = {
        {"no final line feed",
         2,
         "sword\0"
         "12\0"
         "shield\0"
         "7\0"s,
         {{559, 0, 6}, {633, 9, 16}},
         ""},
        {"last line without TAB", 1, "k\0v\0abc\0"s, {{107, 0, 2}}, "abc"},
        {"empty section", 0, "\0"s, {}, ""},
        {"text but no entry", 0, "ab\0"s, {}, "ab"},
        {"empty key and value", 1, "\0\0\0"s, {{0, 0, 1}}, ""},
        {"key C3 A9", 1, "\xC3\xA9\0v\0\0"s, {{static_cast<uint32_t>(-148), 0, 3}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes file = tableFile({sectionRecord("s", c.entryCount, c.strings, c.index)});
        DecodedTable table;
        FormatReport report;
        EXPECT_TRUE(decodeTableFile(viewOf(file), table, report)) << describeViolations(report);
        ASSERT_EQ(table.sections.size(), 1u);
        // The number of entries decoded must equal the stated count, including the two cases where
        // it is 0.
        EXPECT_EQ(table.sections[0].entries.size(), c.entryCount);
        EXPECT_EQ(table.sections[0].unassigned, c.unassigned);
    }
}

TEST(FormatsTableFileReader, EachBrokenRuleIsReportedWhereItLies)
{
    const Bytes file = itemsTable();
    // A const integer initialized from a constant can be used in a lambda without capturing it,
    // which is why some cases below have an empty capture list. The packed length is read at run
    // time and has to be captured.
    const size_t record = kItemsRecord;
    const size_t strings = kItemsStrings;
    // Read from the file because the compressed size is not fixed by the test. The index block
    // begins behind that many bytes.
    const uint32_t packedStrings = be32(file, record + 4);
    const size_t index = strings + packedStrings;
    // Where a violation lies depends on what is wrong. A length that runs past the file is
    // reported at its own header word (record + 4 or + 12), while a block that inflates to another
    // size than stated, 18 or 20 instead of 19, is reported at the block's first byte. The name
    // starts at record + 16, so its byte 8 is at record + 24. file.size() here is the size of the
    // undamaged file.
    std::vector<DamageCase> cases = {
        {"magic", [](Bytes& f) { f[3] = 0x01; }, 0, "magic 0x3411BF01"},
        {"no sections", [](Bytes& f) { putBe32(f, 4, 0); }, 4, "sectionCount is 0"},
        {"count beyond the records", [](Bytes& f) { putBe32(f, 4, 2); }, file.size(), "ends after 1 section"},
        {"byte behind the last record", [](Bytes& f) { f.push_back(0); }, file.size(), "1 bytes follow"},
        {"header cut", [](Bytes& f) { f.resize(6); }, 6, "shorter than the 8-byte"},
        {"section header cut", [](Bytes& f) { f.resize(30); }, 8, "inside its 48-byte section header"},
        {"name's last byte", [](Bytes& f) { f[record + 47] = 'x'; }, record + 47, "last byte is not NUL"},
        {"name padding", [](Bytes& f) { f[record + 16 + 8] = 'x'; }, record + 24, "byte 8 of the name's NUL"},
        {"empty name", [](Bytes& f) { f[record + 16] = 0; }, record + 16, "the name is empty"},
        {"strings longer than stated", [](Bytes& f) { putBe32(f, kItemsRecord + 8, 18); }, strings,
         "more bytes than its length"},
        {"strings shorter than stated", [](Bytes& f) { putBe32(f, kItemsRecord + 8, 20); }, strings,
         "fewer bytes than its length"},
        {"stringsLength 0", [](Bytes& f) { putBe32(f, kItemsRecord + 8, 0); }, record + 8,
         "stringsLength is 0"},
        {"strings stream damaged", [=](Bytes& f) { f[strings + 5] ^= 0xFF; }, strings, "strings block"},
        {"packed strings past the end", [=](Bytes& f) { putBe32(f, kItemsRecord + 4, 4000); }, record + 4,
         "runs past the end"},
        {"packed index past the end", [=](Bytes& f) { putBe32(f, kItemsRecord + 12, 4000); }, record + 12,
         "runs past the end"},
        {"more entries than the index holds", [](Bytes& f) { putBe32(f, kItemsRecord, 3); }, index,
         "fewer bytes than its length"},
        {"index stream cut by a shorter length",
         [=](Bytes& f) {
             // The length shrinks by one and the last byte goes with it. Changing only the length
             // would leave a byte behind the record, which is a different violation.
             putBe32(f, kItemsRecord + 12, be32(f, kItemsRecord + 12) - 1);
             f.pop_back();
         },
         index, "ends before its zlib stream"},
        {"packed strings length one short",
         [=](Bytes& f) { putBe32(f, kItemsRecord + 4, packedStrings - 1); }, strings, "strings block"},
    };
    expectReported(file, cases, decodeTable);
}

TEST(FormatsTableFileReader, IndexEntriesMustAgreeWithTheStringsBlock)
{
    const struct {
        const char* label;
        Bytes file;
        // Not a position but a choice: 0 stands for the index block and 1 for the strings block.
        // The real offset is worked out in the loop, since it depends on the packed length.
        uint64_t offset;
        const char* phrase;
    } cases[] = {
        {"keyHash", itemsWithIndex({{560, 0, 6}, {633, 9, 16}}), 0, "keyHash 560 is not 559"},
        {"keyOffset", itemsWithIndex({{559, 0, 6}, {633, 10, 16}}), 0, "keyOffset 10 is not 9"},
        {"valueOffset", itemsWithIndex({{559, 0, 7}, {633, 9, 16}}), 0, "valueOffset 7 is not 6"},
        {"offset far outside", itemsWithIndex({{559, 0, 6}, {633, 0xFFFFFFF0u, 16}}), 0,
         "keyOffset 4294967280"},
        {"strings end inside an entry", itemsWithIndex({{559, 0, 6}, {633, 9, 16}, {0, 19, 20}}, 3), 1,
         "ends inside entry 2 of 3"},
        {"a NUL that ends no entry",
         itemsWithIndex({{559, 0, 6}, {633, 9, 16}}, 2,
                        "sword\0"
                        "12\0"
                        "shield\0"
                        "7\0x\0\0"s),
         1, "NUL at 19 that ends no entry"},
        {"no closing NUL",
         itemsWithIndex({{559, 0, 6}, {633, 9, 16}}, 2,
                        "sword\0"
                        "12\0"
                        "shield\0"
                        "7\0x"s),
         1, "does not end with its closing NUL"},
    };
    // Each file decodes as zlib streams of the right length, so the faults lie in the content.
    // With "7\0x\0\0" the two entries end at 17, x stands at 18, and the NUL at 19 is neither the
    // end of an entry nor the closing one at 20.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DecodedTable table;
        FormatReport report;
        EXPECT_FALSE(decodeTableFile(viewOf(c.file), table, report));
        // Index faults lie in the index block, strings faults in the strings
        // block; either is named by the block's first byte.
        const uint64_t offset =
            c.offset == 0 ? be32(c.file, kItemsRecord + 4) + kItemsStrings : kItemsStrings;
        bool found = false;
        for (const Violation& violation : report.violations)
            found =
                found || (violation.offset == offset && violation.what.find(c.phrase) != std::string::npos);
        EXPECT_TRUE(found) << describeViolations(report);
    }
}

// An index of zeros under a thousand entries breaks three rules per entry:
// the first faults are listed, the rest counted in one line.
TEST(FormatsTableFileReader, ManyIndexFaultsAreCountedNotListed)
{
    std::string strings;
    // The explicit length 4 is needed, as a constructor taking a C string would stop at the first
    // NUL and add only "k".
    for (int i = 0; i < 1000; ++i)
        strings += std::string("k\0v\0", 4);
    // The closing NUL makes the strings block well formed, so the index is the only thing left to
    // complain about.
    strings.push_back('\0');
    // Entry i should hold hash 107, key offset 4 * i and value offset 4 * i + 2. Zeros are
    // therefore wrong in every field but the first entry's key offset, 2999 faults in all.
    const Bytes file =
        tableFile({sectionRecord("zeros", 1000, strings, std::vector<IndexWords>(1000, {0, 0, 0}))});
    DecodedTable table;
    FormatReport report;
    EXPECT_FALSE(decodeTableFile(viewOf(file), table, report));
    // The bound is checked before the last line is looked at: the count of the remaining faults
    // must come after the listed ones.
    ASSERT_LE(report.violations.size(), 25u) << describeViolations(report);
    EXPECT_NE(report.violations.back().what.find("more faults like the ones above"), std::string::npos)
        << describeViolations(report);
}

TEST(FormatsTableFileReader, DamageAnywhereIsReportedAndNeverReadsOutside)
{
    using namespace std::string_literals;
    // Two records of different sizes let the damage fall on a section that has another behind it
    // as well as on the last one.
    const Bytes file = tableFile({sectionRecord("items", 2,
                                                "sword\0"
                                                "12\0"
                                                "shield\0"
                                                "7\0\0"s,
                                                {{559, 0, 6}, {633, 9, 16}}),
                                  sectionRecord("x", 1, "k\0v\0\0"s, {{107, 0, 2}})});
    // Only the letters of a name may change without breaking a rule, and
    // the NUL behind them, which makes the name one letter longer.
    const std::function<bool(size_t)> nameLetter = [&](size_t at) {
        // The second record starts behind the file header, the first section header and the first
        // section's two packed blocks, whose lengths are read from its words at + 4 and + 12.
        const size_t second = 8 + 48 + be32(file, 8 + 4) + be32(file, 8 + 12);
        // "items" and its NUL take bytes 16 to 21 of the first record, "x" and its NUL bytes 16
        // and 17 of the second. The rest of the padding is not listed, because a letter behind a
        // NUL breaks the padding rule.
        return (at >= 8 + 16 && at <= 8 + 16 + 5) || at == second + 16 || at == second + 17;
    };
    expectDamageEverywhereReported(file, decodeTable, nameLetter);
}

TEST(FormatsTableFileReader, HugeCountsAndLengthsAllocateNothingOnTheirOwn)
{
    Bytes file = itemsTable();
    // Sections, entries and string bytes all claim 4294967295, while the file holds one small
    // record. Memory reserved from these numbers would run to gigabytes.
    putBe32(file, 4, 0xFFFFFFFF);
    putBe32(file, kItemsRecord, 0xFFFFFFFF);
    putBe32(file, kItemsRecord + 8, 0xFFFFFFFF);
    DecodedTable table;
    FormatReport report;
    EXPECT_FALSE(decodeTableFile(viewOf(file), table, report));
    // The first section is still listed although its contents are damaged, so the test can look at
    // what was kept for it.
    ASSERT_EQ(table.sections.size(), 1u);
    EXPECT_TRUE(table.sections[0].entries.empty());
    // The buffer may grow with the bytes that really inflate, but must stay under 1 MiB whatever
    // the header states.
    EXPECT_LT(table.sections[0].strings.capacity(), 1u << 20);
}

TEST(FormatsArchiveFileReader, HandBuiltArchiveDecodesFieldByField)
{
    const Bytes file = twoFileArchive();
    // A 12-byte header, two records of 140 bytes, 5 bytes of data and an 8-byte trailer.
    // archiveLength leaves the trailer out, so it is 297.
    ASSERT_EQ(file.size(), 305u);
    DecodedArchive archive;
    FormatReport report;
    ASSERT_TRUE(decodeArchiveFile(viewOf(file), archive, report)) << describeViolations(report);
    EXPECT_EQ(archive.fileCount, 2u);
    EXPECT_EQ(archive.dataStart, 292u);
    EXPECT_EQ(archive.archiveLength, 297u);
    EXPECT_EQ(archive.trailerMagic, 0x83B3661Bu);
    ASSERT_EQ(archive.entries.size(), 2u);
    const struct {
        const char* path;
        uint32_t offset, size;
        uint64_t contentsOffset;
        const char* contents;
    } expected[] = {{"d/a", 0, 3, 292, "abc"}, {"d/b", 3, 2, 295, "xy"}};
    for (size_t i = 0; i < 2; ++i) {
        const DecodedArchiveEntry& entry = archive.entries[i];
        EXPECT_EQ(entry.recordOffset, 12 + 140 * i);
        EXPECT_EQ(entry.path, expected[i].path);
        EXPECT_EQ(entry.offset, expected[i].offset);
        EXPECT_EQ(entry.size, expected[i].size);
        // The stored offset counts from dataStart, so d/b at offset 3 has its contents at 292 + 3
        // = 295.
        EXPECT_EQ(entry.contentsOffset, expected[i].contentsOffset);
        // archiveContents is called only after the entry is known to lie within the file.
        ASSERT_TRUE(entry.contentsInFile);
        const ByteView contents = archiveContents(viewOf(file), entry);
        EXPECT_EQ(std::string(contents.data, contents.data + contents.size), expected[i].contents);
    }
}

TEST(FormatsArchiveFileReader, EmptyFilesAndReservedWordsAreWellFormed)
{
    Bytes file = archiveOf({{"d/empty", ""}, {"d/b", "xy"}, {"d/last", ""}});
    putBe32(file, 12 + 136, 0xDEADBEEF);  // reserved: readers ignore it
    DecodedArchive archive;
    FormatReport report;
    EXPECT_TRUE(decodeArchiveFile(viewOf(file), archive, report)) << describeViolations(report);
    ASSERT_EQ(archive.entries.size(), 3u);
    // An empty file adds nothing to the running sum, so d/b starts at 0 like the file before it,
    // and d/last at 2, the very end of the data.
    EXPECT_EQ(archive.entries[1].offset, 0u);
    EXPECT_EQ(archive.entries[2].offset, 2u);
}

TEST(FormatsArchiveFileReader, EachBrokenRuleIsReportedWhereItLies)
{
    const Bytes file = twoFileArchive();
    // The records stand at 12 and 152, with the offset word at + 128 and the size word at + 132.
    // With a count of 1 the data area begins at 152, where the second record was, and the first
    // file's 3 bytes end at 155. The trailer is taken from the last 8 bytes, so a byte added
    // behind it moves the expected trailer to 298, and one removed from the data moves it to 296.
    const std::vector<DamageCase> cases = {
        {"shorter than header and trailer", [](Bytes& f) { f.resize(19); }, 19, "shorter than the 12-byte"},
        {"first magic", [](Bytes& f) { f[0] = 0x84; }, 0, "magic 0x84B3661B"},
        {"second magic", [](Bytes& f) { f[7] = 0; }, 4, "second magic 0xBBA77A00"},
        {"no files", [](Bytes& f) { putBe32(f, 8, 0); }, 8, "fileCount is 0"},
        {"count beyond the file", [](Bytes& f) { putBe32(f, 8, 3); }, 8, "fileCount 3 needs 420 bytes"},
        {"huge count", [](Bytes& f) { putBe32(f, 8, 0xFFFFFFFF); }, 8, "fileCount 4294967295"},
        {"count one short leaves data over", [](Bytes& f) { putBe32(f, 8, 1); }, 155, "belong to no entry"},
        {"path without NUL", [](Bytes& f) { std::fill(f.begin() + 12, f.begin() + 140, 'p'); }, 12,
         "has no NUL in its 128 bytes"},
        {"path padding", [](Bytes& f) { f[12 + 100] = 'x'; }, 112, "byte 100 of the path's NUL padding"},
        {"empty path", [](Bytes& f) { f[12] = 0; }, 12, "the path is empty"},
        {"offset not the running sum", [](Bytes& f) { putBe32(f, 152 + 128, 2); }, 280, "offset 2 is not 3"},
        {"first offset not 0", [](Bytes& f) { putBe32(f, 12 + 128, 1); }, 140, "offset 1 is not 0"},
        {"size past the data area", [](Bytes& f) { putBe32(f, 152 + 132, 3); }, 284,
         "run past the data area"},
        {"huge size", [](Bytes& f) { putBe32(f, 12 + 132, 0xFFFFFFFF); }, 144, "run past the data area"},
        {"size short leaves data over", [](Bytes& f) { putBe32(f, 152 + 132, 1); }, 296,
         "1 bytes of the data"},
        {"trailer length", [](Bytes& f) { putBe32(f, 297, 296); }, 297, "archiveLength 296 is not 297"},
        {"trailer magic", [](Bytes& f) { f[304] = 0; }, 301, "trailer's magic 0x83B36600"},
        {"byte behind the trailer", [](Bytes& f) { f.push_back(0); }, 298, "archiveLength"},
        {"data cut short", [](Bytes& f) { f.erase(f.begin() + 293); }, 296, "archiveLength 297 is not 296"},
    };
    expectReported(file, cases, decodeArchive);
}

TEST(FormatsArchiveFileReader, DamageAnywhereIsReportedAndNeverReadsOutside)
{
    const Bytes file = twoFileArchive();
    // Path letters and the NUL behind them, the reserved words and the
    // contents may take any value.
    const std::function<bool(size_t)> free = [](size_t at) {
        // Three path letters and their NUL take entry to entry + 3, and the reserved word takes
        // the last 4 of the 140 record bytes. The offset, size and padding between them must not
        // change.
        for (size_t entry : {12u, 152u})
            if ((at >= entry && at <= entry + 3) || (at >= entry + 136 && at < entry + 140))
                return true;
        // The 5 content bytes. No checksum covers them, so a changed letter goes unnoticed by the
        // reader.
        return at >= 292 && at < 297;
    };
    expectDamageEverywhereReported(file, decodeArchive, free);
}

TEST(FormatsSpriteFileReader, HandBuiltSpriteDecodesFieldByField)
{
    const Bytes file = heroSprite();
    // 28 bytes of magic and header words, 32 directions of 132 bytes, a 32-byte name and two
    // 4-byte params.
    ASSERT_EQ(file.size(), 4292u);
    DecodedSprite sprite;
    FormatReport report;
    ASSERT_TRUE(decodeSpriteFile(viewOf(file), sprite, report)) << describeViolations(report);
    EXPECT_EQ(sprite.magic, 0x00FF20EFu);
    const uint32_t header[6] = {0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sprite.headerWords[i], header[i]);
    EXPECT_EQ(sprite.name, "hero");
    EXPECT_EQ(sprite.param1, 24);
    EXPECT_EQ(sprite.param2, 32);
    EXPECT_EQ(sprite.directions[0].frameCount, 2u);
    EXPECT_EQ(sprite.directions[0].frames[1].value1, 100);
    EXPECT_EQ(sprite.directions[0].frames[1].value2, 1);
    // Direction 0 counts only 2 frames, yet slot 2 is decoded too: all 8 stored slots are kept,
    // and frameCount says how many are in use.
    EXPECT_EQ(sprite.directions[0].frames[2].value1, 50);
    EXPECT_EQ(sprite.directions[1].frameCount, 1u);
    EXPECT_EQ(sprite.directions[1].frames[0].value1, 70);
    EXPECT_EQ(sprite.directions[1].frames[0].value2, 3);
    for (int d = 2; d < 32; ++d)
        EXPECT_EQ(sprite.directions[d].frameCount, 0u) << d;
    // The last slot of the last direction shows that the stride stayed right through all 32
    // directions.
    EXPECT_EQ(sprite.directions[31].frames[7].value1, 50);
}

TEST(FormatsSpriteFileReader, EachBrokenRuleIsReportedWhereItLies)
{
    const Bytes file = heroSprite();
    // Direction 0's count lies at 28 + 8 * 16 = 156, and the others follow every 132 bytes. Nine
    // is the first count above the 8 stored slots, and 0x80000000 must be read as 2147483648,
    // since as a negative number it would slip under an upper limit. The name covers 4252 to 4283.
    const std::vector<DamageCase> cases = {
        {"one byte short", [](Bytes& f) { f.pop_back(); }, 4291, "ends after 4291 bytes"},
        {"empty", [](Bytes& f) { f.clear(); }, 0, "ends after 0 bytes"},
        {"one byte long", [](Bytes& f) { f.push_back(0); }, 4292, "1 bytes follow"},
        {"magic", [](Bytes& f) { putLe32(f, 0, 0xEF20FF00); }, 0, "magic 0xEF20FF00"},
        {"header word 0", [](Bytes& f) { putLe32(f, 4, 7); }, 4, "header word 0 is 7, not 0"},
        {"header word 5", [](Bytes& f) { putLe32(f, 24, 0); }, 24, "header word 5 is 0, not 1"},
        {"nine frames", [](Bytes& f) { putLe32(f, 156, 9); }, 156, "direction 0: frameCount 9"},
        {"frames in the last direction", [](Bytes& f) { putLe32(f, 156 + 132 * 31, 0x80000000); },
         156 + 132 * 31, "direction 31: frameCount 2147483648"},
        {"name without NUL", [](Bytes& f) { std::fill(f.begin() + 4252, f.begin() + 4284, 'n'); }, 4252,
         "has no NUL in its 32 bytes"},
    };
    expectReported(file, cases, decodeSprite);
}

TEST(FormatsSpriteFileReader, EveryLengthButTheRecordsIsReported)
{
    const Bytes file = heroSprite();
    // Frames, name letters, the name's fill and the params may hold any
    // value; the magic, header words and counts may not.
    const std::function<bool(size_t)> free = [](size_t at) {
        if (at < 28)
            return false;
        // Within each 132-byte direction the first 128 bytes are frames and the last 4 the count.
        // Any flipped count byte gives more than 8: 2 becomes 67, 1 becomes 64 and 0 becomes 65.
        if (at < 4252)
            return (at - 28) % 132 < 128;
        // Unlike the names in table files, this one may have anything behind its first NUL. A
        // single flip leaves other NULs in the 32 bytes, so the name still ends.
        return true;
    };
    expectDamageEverywhereReported(file, decodeSprite, free);
}
