// The archive format that games read through the game library: a header, a
// directory of fixed-size entries, the file contents back to back, and a
// trailer. Every word is a big-endian u32.
//
//   0                        ArchiveHeader (12 bytes)
//   12                       fileCount ArchiveEntry records (140 bytes each)
//   12 + 140 * fileCount     data area: the files in entry order, unpadded
//   archiveLength            ArchiveTrailer (8 bytes), the last bytes
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kArchiveMagic1 = 0x83B3661B;
constexpr uint32_t kArchiveMagic2 = 0xBBA77ABC;

struct ArchiveHeader {
    uint8_t magic1[4];
    uint8_t magic2[4];
    uint8_t fileCount[4];  // entries whose contents follow in the data area
};

// A file's first byte is at 12 + 140 * fileCount + offset.
struct ArchiveEntry {
    uint8_t path[128];  // source directory joined with the name, NUL-padded
    uint8_t offset[4];  // from the start of the data area
    uint8_t size[4];
    uint8_t reserved[4];  // readers ignore it; written as zero
};

struct ArchiveTrailer {
    uint8_t archiveLength[4];  // bytes before the trailer
    uint8_t magic1[4];
};

static_assert(sizeof(ArchiveHeader) == 12, "header layout");
static_assert(offsetof(ArchiveHeader, fileCount) == 8, "header layout");
static_assert(sizeof(ArchiveEntry) == 140, "entry layout");
static_assert(offsetof(ArchiveEntry, offset) == 128, "entry layout");
static_assert(offsetof(ArchiveEntry, size) == 132, "entry layout");
static_assert(offsetof(ArchiveEntry, reserved) == 136, "entry layout");
static_assert(sizeof(ArchiveTrailer) == 8, "trailer layout");
static_assert(offsetof(ArchiveTrailer, magic1) == 4, "trailer layout");

constexpr size_t kArchiveHeaderSize = sizeof(ArchiveHeader);
constexpr size_t kArchiveEntrySize = sizeof(ArchiveEntry);
constexpr size_t kArchiveTrailerSize = sizeof(ArchiveTrailer);
constexpr size_t kArchivePathSize = sizeof(ArchiveEntry::path);

// Readers take a file's size and the archive length as signed 32-bit file
// positions, so every file and the whole archive, trailer included, must
// stay below 2 GiB.
constexpr uint64_t kArchiveFileSizeLimit = uint64_t{1} << 31;
constexpr uint64_t kArchiveSizeLimit = uint64_t{1} << 31;
