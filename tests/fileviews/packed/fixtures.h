// Table files, archives and sprite files built byte by byte from their
// layouts, for the reader tests and the inspector's runs.
#pragma once

#include "testsupport.h"

#include <cstdint>
#include <string>
#include <vector>

void appendBe32(Bytes& bytes, uint32_t word);
void appendLe32(Bytes& bytes, uint32_t word);
void putBe32(Bytes& bytes, size_t offset, uint32_t word);
void putLe32(Bytes& bytes, size_t offset, uint32_t word);

// One index entry as it stands in the index block.
struct IndexWords {
    uint32_t keyHash, keyOffset, valueOffset;
};

// A section record from its parts: the strings block and the index are
// compressed with zlib's own compress2 at level 9.
Bytes sectionRecord(const std::string& name, uint32_t entryCount, const std::string& strings,
                    const std::vector<IndexWords>& index);

// A table file from its records.
Bytes tableFile(const std::vector<Bytes>& records);

// The table of one section "items" holding sword = 12 and shield = 7:
// strings block of 19 bytes, index (559, 0, 6) and (633, 9, 16).
Bytes itemsTable();

// Where the parts of itemsTable lie.
constexpr size_t kItemsRecord = 8;
constexpr size_t kItemsStrings = kItemsRecord + 48;

// The archive of a directory d with a (abc) and b (xy), packed as "d":
// 305 bytes, data from 292, trailer 00 00 01 29 83 B3 66 1B.
Bytes twoFileArchive();

// An archive of the given paths and contents, with a correct directory
// and trailer.
Bytes archiveOf(const std::vector<std::pair<std::string, std::string>>& files);

// The hero sprite: name hero, 24 x 32, direction 0 with (100, 0) and
// (100, 1), direction 1 with (70, 3), every other frame (50, 0).
Bytes heroSprite();
