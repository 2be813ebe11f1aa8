// kvpack: compiles every section file of a directory into one table file.
#include "bigendian.h"
#include "cmdline.h"
#include "depfile.h"
#include "diagnostics.h"
#include "dirlist.h"
#include "frozentexts.h"
#include "outputfile.h"
#include "table.h"
#include "tableformat.h"
#include "workpool.h"

#include <cstdio>
#include <vector>

namespace {

int failWrite(OutputFile& table)
{
    reportMessage("Unable to write %s\n", table.path.c_str());
    discardOutput(table);
    return -1;
}

const CommandSpec kCommand = {
    "kvpack",
    kPackerUsage,
    "Compiles every section file of a directory into one table file.",
    "  <source directory>  the directory of section files\n"
    "  <output filename>   the table file to write\n",
    2,
    {kJobsOption, kDepfileOption},
    checkJobsOption,
};

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    if (!startCommandLine(kCommand, argc, argv, line))
        return line.exitStatus;
    const char* sourceDirectory = argv[1];
    const char* outputPath = argv[2];

    // The source is listed and its names checked before the output is
    // touched, so a mistyped or swapped command line destroys nothing.
    // The listing skips names beginning with "." and sorts the names by
    // their bytes; records follow that order.
    std::vector<DirEntry> entries;
    if (!listDirectory(sourceDirectory, entries)) {
        reportMessage(kUnableToOpenDirectory, sourceDirectory);
        reportMessage(kNoUsableData);
        return -1;
    }
    if (!sectionNamesFit(entries, outputPath))
        return -1;
    uint8_t magic[sizeof kTableMagic];
    storeBigEndian32(magic, kTableMagic);
    OutputFormat tableFile;
    tableFile.kind = "a table file";
    tableFile.magic = magic;
    tableFile.magicLength = sizeof magic;
    if (!outputMayReplace(outputPath, tableFile, {}))
        return -1;

    OutputFile table;
    if (!openOutput(table, outputPath)) {
        reportMessage(kUnableToOpenTarget, outputPath);
        return -1;
    }
    // The count is patched once the walk knows it, so an output that cannot
    // seek (a pipe or FIFO) can never hold a table; refusing it at once also
    // keeps the run from blocking on a FIFO that nobody reads.
    if (!seekOutput(table, 0, SEEK_SET) || !writeTableHeader(table, 0))
        return failWrite(table);

    // A section that fails ends the run: the table would lack it. The
    // previous output stays as it was.
    WorkPool workers;
    startWorkPool(workers, jobsOption(line));
    std::vector<std::string> compiled;
    const int sections = compileDirectory(sourceDirectory, entries, workers, table, compiled);
    if (table.failed)
        return failWrite(table);
    if (sections < 0)
        return -1;
    if (sections == 0) {
        reportMessage(kNoUsableData);
        return -1;
    }

    if (!patchSectionCount(table, static_cast<uint32_t>(sections)) || !closeOutput(table))
        return failWrite(table);
    if (const char* depfile = optionValue(line, "--depfile")) {
        compiled.insert(compiled.begin(), sourceDirectory);
        if (!writeDepfile(depfile, outputPath, compiled))
            return -1;
    }
    return 0;
}
