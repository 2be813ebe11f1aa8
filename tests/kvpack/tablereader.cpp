/*
 * Turns the reader library's decoded records into structures that own their bytes, so tests can
 * compare them field by field. Both decoding functions collect violations in a report, copy
 * whatever was decoded through fromDecoded, and only then return the verdict, so the output is
 * filled in even on failure.
 */
#include "tablereader.h"

#include <zlib.h>

#include "tablefilereader.h"

namespace {

std::string describe(const FormatReport& report)
{
    // Stays empty without violations, so a successful read also clears the caller's old error
    // text.
    std::string text;
    for (const Violation& violation : report.violations)
        text += "offset " + std::to_string(violation.offset) + ": " + violation.what + "\n";
    return text;
}

ReadSection fromDecoded(const Bytes& file, const DecodedSection& decoded)
{
    ReadSection section;
    section.entryCount = decoded.entryCount;
    section.stringsLength = decoded.stringsLength;
    section.nameField.assign(decoded.nameField, decoded.nameField + sizeof decoded.nameField);
    section.name = decoded.name;
    // The packed offsets count from the start of the file, not of the record. Unless both ranges
    // lie inside it, forming these iterators would be undefined behaviour, so the packed fields
    // stay empty.
    if (decoded.blocksInFile) {
        const auto strings = file.begin() + static_cast<std::ptrdiff_t>(decoded.packedStringsOffset);
        section.packedStrings.assign(strings, strings + decoded.packedStringsLength);
        const auto index = file.begin() + static_cast<std::ptrdiff_t>(decoded.packedIndexOffset);
        section.packedIndex.assign(index, index + decoded.packedIndexLength);
    }
    section.strings = decoded.strings;
    for (const DecodedTableEntry& entry : decoded.entries)
        section.index.push_back(ReadIndexEntry{entry.keyHash, entry.keyOffset, entry.valueOffset});
    return section;
}

}  // namespace

bool readSectionRecord(const Bytes& file, size_t& offset, ReadSection& section, std::string& error)
{
    DecodedSection decoded;
    FormatReport report;
    // Starts at offset so that it has a defined value whatever the decoder does.
    uint64_t next = offset;
    decodeSectionRecord(viewOf(file), offset, decoded, next, report);
    section = fromDecoded(file, decoded);
    offset = static_cast<size_t>(next);
    error = describe(report);
    return wellFormed(report);
}

bool readTable(const Bytes& file, ReadTable& table, std::string& error)
{
    DecodedTable decoded;
    FormatReport report;
    decodeTableFile(viewOf(file), decoded, report);
    table = ReadTable();
    table.magic = decoded.magic;
    table.sectionCount = decoded.sectionCount;
    for (const DecodedSection& section : decoded.sections)
        table.sections.push_back(fromDecoded(file, section));
    error = describe(report);
    return wellFormed(report);
}

std::string stringAt(const Bytes& strings, uint32_t offset)
{
    std::string text;
    // The bound comes first: an offset at or past the end gives an empty string, and an
    // unterminated one stops at the block's end. In "ab\0cd\0", offset 3 gives "cd" and offset 1
    // gives "b".
    for (size_t at = offset; at < strings.size() && strings[at] != 0; ++at)
        text.push_back(static_cast<char>(strings[at]));
    return text;
}

