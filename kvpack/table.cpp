#include "table.h"

#include "bigendian.h"
#include "dirlist.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "section.h"
#include "tableformat.h"

#include <cstdio>
#include <sys/stat.h>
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

bool sectionNamesFit(const std::vector<DirEntry>& entries, const char* outputPath)
{
    struct stat output {};
    const bool outputExists = stat(outputPath, &output) == 0;
    for (const DirEntry& entry : entries) {
        const bool isOutput =
            outputExists && entry.device == output.st_dev && entry.inode == output.st_ino;
        if (entry.isRegular && !isOutput && !sectionNameFits(entry.name)) {
            reportMessage("Unable to compile section %s: its name is longer than the %zu bytes "
                          "a section name may have\n",
                          entry.name.c_str(), kSectionNameSize - 1);
            return false;
        }
    }
    return true;
}

int compileDirectory(const char* path, const std::vector<DirEntry>& entries, OutputFile& table)
{
    int written = 0;
    for (const DirEntry& entry : entries) {
        switch (compileSection(path, entry, table)) {
        case SectionResult::written:
            ++written;
            break;
        case SectionResult::skipped:
            break;
        case SectionResult::failed:
            return -1;
        }
    }
    return written;
}
