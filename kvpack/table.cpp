#include "table.h"

#include "bigendian.h"
#include "dirlist.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "section.h"
#include "tableformat.h"

#include <cstdio>
#include <vector>

bool writeTableHeader(OutputFile& table, uint32_t sectionCount)
{
    uint8_t header[kTableHeaderSize];
    storeBigEndian32(header + kTableMagicOffset, kTableMagic);
    storeBigEndian32(header + kTableSectionCountOffset, sectionCount);
    return writeOutput(table, header, sizeof header);
}

bool patchSectionCount(OutputFile& table, uint32_t sectionCount)
{
    return seekOutput(table, 0, SEEK_SET) && writeTableHeader(table, sectionCount);
}

int compileDirectory(const char* path, OutputFile& table)
{
    // The listing skips names beginning with "." and keeps the platform's
    // order; records follow that order.
    std::vector<DirEntry> entries;
    if (!listDirectory(path, entries)) {
        reportMessage(kUnableToOpenDirectory, path);
        return -1;
    }
    int written = 0;
    for (const DirEntry& entry : entries) {
        if (compileSection(path, entry, table) == 0)
            ++written;
        if (table.failed)
            break;
    }
    return written;
}
