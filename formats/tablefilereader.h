// The table file, decoded: the header, then every section record with its
// strings block and index inflated and every entry's key and value taken
// from the strings block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "report.h"
#include "tableformat.h"

struct DecodedTableEntry {
    int32_t keyHash = 0;
    uint32_t keyOffset = 0;    // as stored in the index
    uint32_t valueOffset = 0;  // as stored in the index
    // The key and value found by walking the strings block in entry order;
    // empty when the strings block could not be read.
    std::string key;
    std::string value;
};

struct DecodedSection {
    uint64_t offset = 0;  // of the record's first byte in the file
    uint32_t entryCount = 0;
    uint32_t packedStringsLength = 0;
    uint32_t stringsLength = 0;
    uint32_t packedIndexLength = 0;
    uint8_t nameField[kSectionNameSize] = {};
    std::string name;                  // the name field up to its first NUL
    uint64_t packedStringsOffset = 0;  // file offsets of the two zlib streams
    uint64_t packedIndexOffset = 0;
    bool blocksInFile = false;     // both streams lie inside the file
    bool stringsRead = false;      // the strings block inflated to its length
    bool indexRead = false;        // the index block inflated to entryCount index entries
    std::vector<uint8_t> strings;  // the inflated strings block
    std::vector<DecodedTableEntry> entries;
    // Bytes that stand between the last entry and the closing NUL: text of
    // a last line that had no TAB, which belongs to no entry.
    std::string unassigned;
};

struct DecodedTable {
    uint32_t magic = 0;
    uint32_t sectionCount = 0;
    std::vector<DecodedSection> sections;
};

// Decodes the section record that starts at offset in file and sets next to
// the offset behind it. False when the record's header or blocks run past the
// end of the file, so that no further record can be found; every other
// violation goes to report and decoding goes on.
bool decodeSectionRecord(ByteView file, uint64_t offset, DecodedSection& section, uint64_t& next,
                         FormatReport& report);

// Decodes a whole table file. True when report gained no violation.
bool decodeTableFile(ByteView file, DecodedTable& table, FormatReport& report);
