// The tests' view of table files, decoded by the reader library (written
// from the format's layout, not from kvpack's code): every file and record
// that kvpack's tests decode is also checked against every structural rule.
#pragma once

#include "testsupport.h"

#include <cstdint>
#include <string>
#include <vector>

struct ReadIndexEntry {
    int32_t keyHash = 0;
    uint32_t keyOffset = 0;
    uint32_t valueOffset = 0;
    bool operator==(const ReadIndexEntry& other) const
    {
        return keyHash == other.keyHash && keyOffset == other.keyOffset &&
               valueOffset == other.valueOffset;
    }
};

struct ReadSection {
    uint32_t entryCount = 0;
    uint32_t stringsLength = 0;
    Bytes nameField;       // all 32 bytes of the name field
    std::string name;      // up to its first NUL
    Bytes packedStrings;   // the two zlib streams as stored
    Bytes packedIndex;
    Bytes strings;         // inflated
    std::vector<ReadIndexEntry> index;
};

struct ReadTable {
    uint32_t magic = 0;
    uint32_t sectionCount = 0;
    std::vector<ReadSection> sections;
};

// Decodes one record starting at offset and moves offset behind it. False,
// with the violations in error, when the record breaks any rule of the
// format: cut short, a stream that does not inflate to exactly its stated
// length, a name without its NUL padding, index entries that disagree with
// the strings block.
bool readSectionRecord(const Bytes& file, size_t& offset, ReadSection& section, std::string& error);

// Decodes a whole table file; also false when the magic is wrong, fewer
// records than counted are present or bytes follow the last record.
bool readTable(const Bytes& file, ReadTable& table, std::string& error);

// The NUL-terminated string at offset in a strings block.
std::string stringAt(const Bytes& strings, uint32_t offset);
