#include "table.h"

#include "bigendian.h"
#include "dirlist.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "section.h"
#include "tableformat.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <sys/stat.h>
#include <vector>

bool writeTableHeader(OutputFile& table, uint32_t sectionCount)
{
    TableHeader header{};
    storeBigEndian32(header.magic, kTableMagic);
    storeBigEndian32(header.sectionCount, sectionCount);
    return writeOutput(table, &header, sizeof header);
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
        const bool isOutput = outputExists && entry.device == output.st_dev && entry.inode == output.st_ino;
        if (entry.isRegular && !isOutput && !sectionNameFits(entry.name)) {
            reportMessage(
                "Unable to compile section %s: its name is longer than the %zu bytes a section name may have\n",
                entry.name.c_str(), kSectionNameSize - 1);
            return false;
        }
    }
    return true;
}

int compileDirectory(const char* path, const std::vector<DirEntry>& entries, WorkPool& pool,
                     OutputFile& table, std::vector<std::string>& compiled)
{
    // The walk reads ahead of the section it writes so that the pool always
    // has blocks to compress; the window bounds the sections held in memory.
    // Without workers the window is one section: each is read, compressed
    // and written before the next is opened.
    const size_t window = std::max<size_t>(1, 2 * workerCount(pool));
    std::deque<PendingSection> pending;
    size_t next = 0;
    bool stopped = false;  // a section failed before its blocks were handed over
    int written = 0;
    while (!pending.empty() || (!stopped && next < entries.size())) {
        if (!stopped && next < entries.size() && pending.size() < window) {
            pending.push_back(startSection(path, entries[next++], table, pool));
            stopped = pending.back().outcome == SectionResult::failed;
            continue;
        }
        // The sections before a failed one are written first, in order, so
        // the messages are those of a walk that stops at the failure.
        const SectionResult result = finishSection(pending.front(), table);
        const std::string name = pending.front().name;
        pending.pop_front();
        switch (result) {
        case SectionResult::written:
            ++written;
            compiled.push_back(joinPath(path, name));
            break;
        case SectionResult::skipped:
            break;
        case SectionResult::failed:
            return -1;
        }
    }
    return written;
}
