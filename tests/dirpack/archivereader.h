// The tests' view of archives, decoded by the reader library (written from
// the layout, not from dirpack's code): a 12-byte header (83 B3 66 1B,
// BB A7 7A BC, count), 140-byte entries (a NUL-terminated path in 128 bytes,
// offset, size, 4 ignored bytes), the data area, and an 8-byte trailer
// (length before the trailer, 83 B3 66 1B). Every archive the tests decode
// is checked against every structural rule of the format.
#pragma once

#include "archivefilereader.h"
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
// otherwise the violations found.
inline std::string readArchive(const Bytes& bytes, ReadArchive& archive)
{
    archive = ReadArchive();
    const ByteView file = viewOf(bytes);
    DecodedArchive decoded;
    FormatReport report;
    decodeArchiveFile(file, decoded, report);
    archive.fileCount = decoded.fileCount;
    archive.archiveLength = decoded.archiveLength;
    for (const DecodedArchiveEntry& entry : decoded.entries) {
        ReadEntry read;
        read.path = entry.path;
        read.offset = entry.offset;
        read.size = entry.size;
        if (entry.contentsInFile) {
            const ByteView contents = archiveContents(file, entry);
            read.contents.assign(contents.data, contents.data + contents.size);
        }
        archive.entries.push_back(std::move(read));
    }
    std::string fault;
    for (const Violation& violation : report.violations)
        fault += "offset " + std::to_string(violation.offset) + ": " + violation.what + "\n";
    return fault;
}
