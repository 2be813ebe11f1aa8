// A reader of archives written for these tests from the layout alone: a
// 12-byte header (83 B3 66 1B, BB A7 7A BC, count), 140-byte entries (a
// NUL-terminated path in 128 bytes, offset, size, 4 ignored bytes), the data
// area, and an 8-byte trailer (length before the trailer, 83 B3 66 1B).
#pragma once

#include "testsupport.h"

#include <string>
#include <vector>

struct ReadEntry {
    std::string path;
    uint32_t offset = 0;
    uint32_t size = 0;
    Bytes contents;
};

struct ReadArchive {
    uint32_t fileCount = 0;
    uint32_t archiveLength = 0;
    std::vector<ReadEntry> entries;
};

// Decodes bytes into archive and checks that header, entries, data area and
// trailer agree with one another. Returns an empty string when they do,
// otherwise what is wrong.
inline std::string readArchive(const Bytes& bytes, ReadArchive& archive)
{
    archive = ReadArchive();
    if (bytes.size() < 20)
        return "shorter than header and trailer";
    if (be32(bytes, 0) != 0x83B3661Bu || be32(bytes, 4) != 0xBBA77ABCu)
        return "bad header magic";
    if (be32(bytes, bytes.size() - 4) != 0x83B3661Bu)
        return "bad trailer magic";
    archive.fileCount = be32(bytes, 8);
    archive.archiveLength = be32(bytes, bytes.size() - 8);
    if (archive.archiveLength != bytes.size() - 8)
        return "trailer length is not the length before the trailer";
    const uint64_t dataStart = 12 + 140 * uint64_t{archive.fileCount};
    if (dataStart > archive.archiveLength)
        return "entries run past the data area";
    uint64_t expectedOffset = 0;
    for (uint32_t i = 0; i < archive.fileCount; ++i) {
        const size_t at = 12 + 140 * size_t{i};
        const uint8_t* path = bytes.data() + at;
        size_t length = 0;
        while (length < 128 && path[length] != 0)
            ++length;
        if (length == 128)
            return "path without NUL in entry " + std::to_string(i);
        for (size_t k = length; k < 128; ++k) {
            if (path[k] != 0)
                return "path padding not NUL in entry " + std::to_string(i);
        }
        ReadEntry entry;
        entry.path.assign(reinterpret_cast<const char*>(path), length);
        entry.offset = be32(bytes, at + 128);
        entry.size = be32(bytes, at + 132);
        if (entry.offset != expectedOffset)
            return "offset of entry " + std::to_string(i) + " is not the sum of the sizes before";
        expectedOffset += entry.size;
        if (dataStart + expectedOffset > archive.archiveLength)
            return "entry " + std::to_string(i) + " runs past the data area";
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(dataStart + entry.offset);
        entry.contents.assign(first, first + entry.size);
        archive.entries.push_back(std::move(entry));
    }
    if (dataStart + expectedOffset != archive.archiveLength)
        return "data area longer than the entries' sizes";
    return "";
}
