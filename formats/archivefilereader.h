// The archive, decoded: the header, every entry of the directory with the
// place of its contents in the file, and the trailer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "report.h"

struct DecodedArchiveEntry {
    uint64_t recordOffset = 0;  // of the 140-byte entry in the file
    std::string path;           // up to the first NUL of the path field
    uint32_t offset = 0;        // from the start of the data area, as stored
    uint32_t size = 0;
    uint32_t reserved = 0;        // carries no value; shown, never checked
    uint64_t contentsOffset = 0;  // of the first byte in the file
    bool contentsInFile = false;  // all size bytes lie inside the data area
};

struct DecodedArchive {
    uint32_t magic1 = 0;
    uint32_t magic2 = 0;
    uint32_t fileCount = 0;
    uint64_t dataStart = 0;      // 12 + 140 * fileCount
    uint32_t archiveLength = 0;  // from the trailer
    uint32_t trailerMagic = 0;
    // The entries that lie before the trailer; fewer than fileCount when
    // the count does not fit the file.
    std::vector<DecodedArchiveEntry> entries;
};

// Decodes a whole archive. True when report gained no violation.
bool decodeArchiveFile(ByteView file, DecodedArchive& archive, FormatReport& report);

// The bytes of an entry whose contentsInFile is true.
inline ByteView archiveContents(ByteView file, const DecodedArchiveEntry& entry)
{
    return subView(file, entry.contentsOffset, entry.size);
}
