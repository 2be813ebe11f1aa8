/*
 * Turns the bytes of a table file into a DecodedTable and adds a violation to the report for each
 * broken rule it finds. decodeTableFile reads the header, then calls decodeSection record by
 * record, each call handing back the offset where the next record starts. decodeSection reads the
 * section header, locates both packed blocks, inflates them and unpacks the index;
 * checkEntriesAgainstStrings then fills in keys and values and compares them with the stored
 * offsets and sums. Only a record that runs past the end of the file stops the walk, because
 * nothing behind it can be located; other damage is reported and decoding continues.
 */
#include "tablefilereader.h"

#include <cstring>

#include "tableformat.h"

namespace {

// A section named in messages: its number and its name as escaped text.
std::string sectionLabel(size_t number, const DecodedSection& section)
{
    return "section " + std::to_string(number) + " \"" + escapedText(section.name) + "\"";
}

// Works on the raw 32-byte field as well as on section.name, because the string ends at the first
// NUL and no longer shows what stands behind it. The last byte has its own check, so the padding
// loop stops one short: for the name "abc" it covers bytes 3 to 30. A field with no NUL gives a
// 32-byte name and the loop does not run.
void checkNameField(const DecodedSection& section, const std::string& label, FormatReport& report)
{
    const uint64_t at = section.offset + offsetof(SectionHeader, name);
    if (section.nameField[kSectionNameSize - 1] != 0)
        addViolation(report, at + kSectionNameSize - 1, "%s: the name's last byte is not NUL", label.c_str());
    if (section.name.empty())
        addViolation(report, at, "%s: the name is empty", label.c_str());
    // The name is padded with NUL bytes; anything behind its first NUL is
    // left over from something else.
    for (size_t i = section.name.size(); i + 1 < kSectionNameSize; ++i) {
        if (section.nameField[i] != 0) {
            addViolation(report, at + i, "%s: byte %zu of the name's NUL padding is not NUL", label.c_str(),
                         i);
            // One violation per name is enough, so the first stray byte ends the scan.
            break;
        }
    }
}

// Adds in unsigned arithmetic, where wrapping is defined, and converts to signed only at the end
// to match keyHash. The bytes 0x41 and 0xFF give 65 - 1 = 64.
int32_t keySum(const uint8_t* key, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum = addToKeySum(sum, key[i]);
    return static_cast<int32_t>(sum);
}

// Walks the strings block in entry order: entry j's key starts where entry
// j - 1's value NUL ended (0 for the first), its value just behind the key's
// NUL. Each index entry must agree with that walk. The walk goes forward
// only, so however the stored offsets are damaged it stays linear in the
// block's length.
void checkEntriesAgainstStrings(DecodedSection& section, const std::string& label, FormatReport& report)
{
    const uint8_t* text = section.strings.data();
    const size_t length = section.strings.size();
    const uint64_t at = section.packedIndexOffset;
    size_t p = 0;
    FaultLimit faults;
    // Returns length when there is no NUL. The first test also covers a start behind the block:
    // when a key has no NUL, valueStart is length + 1 and length - from would wrap to a huge
    // count.
    auto nulFrom = [&](size_t from) -> size_t {
        if (from >= length)
            return length;
        const void* nul = std::memchr(text + from, 0, length - from);
        return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - text) : length;
    };
    for (size_t j = 0; j < section.entries.size(); ++j) {
        DecodedTableEntry& entry = section.entries[j];
        // With "hp", NUL, "10", NUL at p = 0, keyEnd is 2, valueStart 3 and valueEnd 5, so the
        // next key is expected at 6.
        const size_t keyEnd = nulFrom(p);
        const size_t valueStart = keyEnd + 1;
        const size_t valueEnd = nulFrom(valueStart);
        // Catches a missing key NUL as well as a missing value NUL, since the first makes
        // valueStart exceed length. This entry and those behind it keep their stored offsets and
        // sum but have empty keys and values.
        if (valueEnd >= length) {
            addViolation(report, section.packedStringsOffset,
                         "%s: the strings block ends inside entry %zu of %u (its key or value "
                         "has no NUL)",
                         label.c_str(), j, section.entryCount);
            reportUnlisted(report, faults, at, (label + ": index").c_str());
            return;
        }
        entry.key.assign(reinterpret_cast<const char*>(text + p), keyEnd - p);
        entry.value.assign(reinterpret_cast<const char*>(text + valueStart), valueEnd - valueStart);
        // admitFault stands last in the condition so that only real mismatches count against the
        // limit, which the offset and sum checks share across the whole section.
        if (entry.keyOffset != p && admitFault(faults))
            addViolation(report, at,
                         "%s: index entry %zu: keyOffset %u is not %zu, where the key follows "
                         "the entry before",
                         label.c_str(), j, entry.keyOffset, p);
        if (entry.valueOffset != valueStart && admitFault(faults))
            addViolation(report, at,
                         "%s: index entry %zu: valueOffset %u is not %zu, just behind the key's NUL",
                         label.c_str(), j, entry.valueOffset, valueStart);
        const int32_t sum = keySum(text + p, keyEnd - p);
        if (entry.keyHash != sum && admitFault(faults))
            addViolation(report, at, "%s: index entry %zu: keyHash %d is not %d, the sum of the key's bytes",
                         label.c_str(), j, entry.keyHash, sum);
        // Advances by the text itself and not by the stored offsets, so one wrong offset does not
        // upset the checks of later entries.
        p = valueEnd + 1;
    }
    reportUnlisted(report, faults, at, (label + ": index").c_str());
    // Behind the last entry: bytes that met no TAB, then the closing NUL.
    // The closing NUL may also have ended the last value, when the last
    // line had no line feed; then nothing is left.
    if (p < length) {
        const size_t nul = nulFrom(p);
        // A NUL before the last byte means the block holds more strings than the index has
        // entries.
        if (nul < length - 1)
            addViolation(report, section.packedStringsOffset,
                         "%s: the strings block holds a NUL at %zu that ends no entry (%u entries)",
                         label.c_str(), nul, section.entryCount);
        // Stops at the first NUL and never includes the block's last byte. With length 10, p = 6
        // and the closing NUL at 9, the three bytes 6 to 8 are unassigned.
        section.unassigned.assign(reinterpret_cast<const char*>(text + p), std::min(nul, length - 1) - p);
    }
}

}  // namespace

namespace {

// Decodes section number `number`, whose record starts at offset.
bool decodeSection(ByteView file, uint64_t offset, size_t number, DecodedSection& section, uint64_t& next,
                   FormatReport& report)
{
    // Clears the caller's section first, so every early return leaves only what was read from this
    // record.
    section = DecodedSection();
    section.offset = offset;
    next = offset;
    if (!hasBytes(file, offset, kSectionHeaderSize)) {
        // The min keeps the count of bytes left at 0, instead of wrapping, when offset lies behind
        // the end of the file.
        addViolation(report, offset,
                     "section %zu: the file ends inside its 48-byte section header (%llu bytes left)", number,
                     static_cast<unsigned long long>(file.size - std::min<uint64_t>(offset, file.size)));
        return false;
    }
    bigEndian32At(file, offset + offsetof(SectionHeader, entryCount), section.entryCount);
    bigEndian32At(file, offset + offsetof(SectionHeader, packedStringsLength), section.packedStringsLength);
    bigEndian32At(file, offset + offsetof(SectionHeader, stringsLength), section.stringsLength);
    bigEndian32At(file, offset + offsetof(SectionHeader, packedIndexLength), section.packedIndexLength);
    std::memcpy(section.nameField, file.data + offset + offsetof(SectionHeader, name), kSectionNameSize);
    // The length is bounded by the field size because a damaged name may have no NUL at all.
    section.name.assign(reinterpret_cast<const char*>(section.nameField),
                        strnlen(reinterpret_cast<const char*>(section.nameField), kSectionNameSize));
    const std::string label = sectionLabel(number, section);
    checkNameField(section, label, report);
    // Offsets are 64-bit, so adding two 32-bit lengths does not wrap as it could in 32 bits. A
    // record at 8 with blocks of 100 and 40 bytes has its strings at 56, its index at 156 and next
    // at 196. next is set before the bounds checks and may lie outside the file when the result is
    // false.
    section.packedStringsOffset = offset + kSectionHeaderSize;
    section.packedIndexOffset = section.packedStringsOffset + section.packedStringsLength;
    next = section.packedIndexOffset + section.packedIndexLength;
    if (section.stringsLength == 0)
        addViolation(report, offset + offsetof(SectionHeader, stringsLength),
                     "%s: stringsLength is 0, but the strings block holds at least its closing NUL",
                     label.c_str());
    if (!hasBytes(file, section.packedStringsOffset, section.packedStringsLength)) {
        addViolation(report, offset + offsetof(SectionHeader, packedStringsLength),
                     "%s: the packed strings block of %u bytes runs past the end of the file", label.c_str(),
                     section.packedStringsLength);
        return false;
    }
    if (!hasBytes(file, section.packedIndexOffset, section.packedIndexLength)) {
        addViolation(report, offset + offsetof(SectionHeader, packedIndexLength),
                     "%s: the packed index block of %u bytes runs past the end of the file", label.c_str(),
                     section.packedIndexLength);
        return false;
    }
    section.blocksInFile = true;

    const InflateOutcome strings =
        inflateExactly(subView(file, section.packedStringsOffset, section.packedStringsLength),
                       section.stringsLength, section.strings);
    if (strings == InflateOutcome::ok) {
        section.stringsRead = true;
        if (!section.strings.empty() && section.strings.back() != 0)
            addViolation(report, section.packedStringsOffset,
                         "%s: the strings block does not end with its closing NUL", label.c_str());
    } else {
        addViolation(report, section.packedStringsOffset, "%s: the strings block of %u bytes %s",
                     label.c_str(), section.stringsLength, describeInflateOutcome(strings));
        // Drops partial output, so strings holds either the complete block or nothing.
        section.strings.clear();
    }

    std::vector<uint8_t> index;
    // Widened before multiplying: 400,000,000 entries need 4,800,000,000 bytes, more than 32 bits
    // hold.
    const uint64_t indexLength = uint64_t{section.entryCount} * kIndexEntrySize;
    const InflateOutcome indexOutcome =
        inflateExactly(subView(file, section.packedIndexOffset, section.packedIndexLength),
                       static_cast<size_t>(indexLength), index);
    if (indexOutcome != InflateOutcome::ok) {
        addViolation(report, section.packedIndexOffset, "%s: the index block of %u entries (%llu bytes) %s",
                     label.c_str(), section.entryCount, static_cast<unsigned long long>(indexLength),
                     describeInflateOutcome(indexOutcome));
        // Still true, because next comes from the header's lengths and does not depend on the
        // index inflating. indexRead stays false and entries stays empty.
        return true;
    }
    section.indexRead = true;
    // Sized only after the index has inflated to exactly this many entries, so a damaged
    // entryCount alone does not allocate them.
    section.entries.resize(section.entryCount);
    const ByteView indexView = viewOf(index);
    for (size_t j = 0; j < section.entries.size(); ++j) {
        DecodedTableEntry& entry = section.entries[j];
        uint32_t hash = 0;
        bigEndian32At(indexView, j * kIndexEntrySize + offsetof(IndexEntry, keyHash), hash);
        entry.keyHash = static_cast<int32_t>(hash);
        bigEndian32At(indexView, j * kIndexEntrySize + offsetof(IndexEntry, keyOffset), entry.keyOffset);
        bigEndian32At(indexView, j * kIndexEntrySize + offsetof(IndexEntry, valueOffset), entry.valueOffset);
    }
    // An empty block that was read means stringsLength is 0, which is already reported; walking it
    // would only add a second violation for entry 0.
    if (section.stringsRead && !section.strings.empty())
        checkEntriesAgainstStrings(section, label, report);
    return true;
}

}  // namespace

bool decodeSectionRecord(ByteView file, uint64_t offset, DecodedSection& section, uint64_t& next,
                         FormatReport& report)
{
    // The record's position in a file is unknown here, so messages call it section 0.
    return decodeSection(file, offset, 0, section, next, report);
}

bool decodeTableFile(ByteView file, DecodedTable& table, FormatReport& report)
{
    table = DecodedTable();
    // The report may already hold violations from the caller, so the result depends on growth
    // during this call.
    const size_t before = report.violations.size();
    if (!hasBytes(file, 0, kTableHeaderSize)) {
        addViolation(report, file.size, "the file is %zu bytes, shorter than the 8-byte table header",
                     file.size);
        bigEndian32At(file, offsetof(TableHeader, magic), table.magic);
        return false;
    }
    bigEndian32At(file, offsetof(TableHeader, magic), table.magic);
    bigEndian32At(file, offsetof(TableHeader, sectionCount), table.sectionCount);
    if (table.magic != kTableMagic)
        addViolation(report, offsetof(TableHeader, magic), "magic 0x%08X is not the table file's 0x%08X",
                     table.magic, kTableMagic);
    if (table.sectionCount == 0)
        addViolation(report, offsetof(TableHeader, sectionCount),
                     "sectionCount is 0, but a table file holds at least one section record");
    // The records are found one behind the other; the count is believed
    // only as far as records are actually present, so a damaged count never
    // sizes anything.
    uint64_t offset = kTableHeaderSize;
    uint32_t found = 0;
    bool cutShort = false;
    // Each record that decodes moves offset on by at least the 48 header bytes, so the file's size
    // bounds the loop whatever sectionCount says.
    while (found < table.sectionCount && offset < file.size && !cutShort) {
        DecodedSection section;
        uint64_t next = offset;
        cutShort = !decodeSection(file, offset, found, section, next, report);
        // Kept even when cut short, so the caller can still see the fields that were read.
        table.sections.push_back(std::move(section));
        ++found;
        offset = next;
    }
    // decodeSection has already reported why it stopped; comparing the counts as well would report
    // the same damage twice.
    if (cutShort)
        return false;
    if (found < table.sectionCount)
        addViolation(report, file.size, "sectionCount is %u, but the file ends after %u section records",
                     table.sectionCount, found);
    else if (offset < file.size)
        addViolation(report, offset, "%llu bytes follow the last of the %u section records",
                     static_cast<unsigned long long>(file.size - offset), table.sectionCount);
    return report.violations.size() == before;
}
