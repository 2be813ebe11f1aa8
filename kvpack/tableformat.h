// The table file: a TableHeader followed by back-to-back SectionRecords.
// Games read these files through the game library, so every offset and size
// here is a fixed contract; all words are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// TableHeader: magic word, then the number of section records that follow.
constexpr uint32_t kTableMagic = 0x3411BF00;
constexpr size_t kTableMagicOffset = 0;
constexpr size_t kTableSectionCountOffset = 4;
constexpr size_t kTableHeaderSize = 8;

// SectionHeader: the first bytes of every SectionRecord. The compressed
// strings block follows it, then the compressed index block; a reader finds
// the next record behind both.
constexpr size_t kSectionEntryCountOffset = 0;
constexpr size_t kSectionPackedStringsLengthOffset = 4;
constexpr size_t kSectionStringsLengthOffset = 8;
constexpr size_t kSectionPackedIndexLengthOffset = 12;
constexpr size_t kSectionNameOffset = 16;
constexpr size_t kSectionNameSize = 32;  // the last byte is always NUL
constexpr size_t kSectionHeaderSize = 48;

static_assert(kSectionNameOffset + kSectionNameSize == kSectionHeaderSize,
              "the name closes the section header");

// IndexEntry: one per key/value pair, in the order of the lines, making up
// the index block (which has no header of its own).
constexpr size_t kIndexKeyHashOffset = 0;
constexpr size_t kIndexKeyOffsetOffset = 4;
constexpr size_t kIndexValueOffsetOffset = 8;
constexpr size_t kIndexEntrySize = 12;

// Marks in the processed section text: the tokeniser writes kValueEnd where a
// line's entry ends and kTabMark where its key ends; the index scan turns
// every kTabMark into a NUL, so both become the NUL string terminators of the
// strings block.
constexpr uint8_t kValueEnd = 0x00;
constexpr uint8_t kTabMark = 0x01;
