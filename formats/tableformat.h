// The table file: a table header followed by back-to-back section records.
// Games read these files through the game library, so every offset and size
// here is a fixed contract; all words are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kTableMagic = 0x3411BF00;

struct TableHeader {
    uint8_t magic[4];
    uint8_t sectionCount[4];  // section records that follow
};

// The first bytes of every section record. The compressed strings block
// follows it, then the compressed index block; a reader finds the next
// record behind both.
struct SectionHeader {
    uint8_t entryCount[4];
    uint8_t packedStringsLength[4];  // compressed
    uint8_t stringsLength[4];        // inflated
    uint8_t packedIndexLength[4];    // compressed; inflated it is entryCount index entries
    uint8_t name[32];                // the last byte is always NUL
};

// One per key/value pair, in the order of the lines, making up the index
// block (which has no header of its own).
struct IndexEntry {
    uint8_t keyHash[4];    // addToKeySum over the key's bytes
    uint8_t keyOffset[4];  // into the strings block
    uint8_t valueOffset[4];
};

static_assert(sizeof(TableHeader) == 8, "header layout");
static_assert(offsetof(TableHeader, sectionCount) == 4, "header layout");
static_assert(sizeof(SectionHeader) == 48, "section header layout");
static_assert(offsetof(SectionHeader, stringsLength) == 8, "section header layout");
static_assert(offsetof(SectionHeader, name) == 16, "section header layout");
static_assert(sizeof(IndexEntry) == 12, "index entry layout");
static_assert(offsetof(IndexEntry, valueOffset) == 8, "index entry layout");

constexpr size_t kTableHeaderSize = sizeof(TableHeader);
constexpr size_t kSectionHeaderSize = sizeof(SectionHeader);
constexpr size_t kSectionNameSize = sizeof(SectionHeader::name);
constexpr size_t kIndexEntrySize = sizeof(IndexEntry);

// The key sum that an index entry holds: each byte of the key taken as a
// signed 8-bit value, added in 32-bit two's complement. Games find a key by
// this sum, so the writer and every reader must add exactly this way.
inline uint32_t addToKeySum(uint32_t sum, uint8_t byte)
{
    return sum + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
}

// Marks in the processed section text: the tokeniser writes kValueEnd where a
// line's entry ends and kTabMark where its key ends; the index scan turns
// every kTabMark into a NUL, so both become the NUL string terminators of the
// strings block.
constexpr uint8_t kValueEnd = 0x00;
constexpr uint8_t kTabMark = 0x01;
