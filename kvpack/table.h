// The table file around the section records: its header, the walk over the
// source directory and the patch of the section count.
#pragma once

#include "dirlist.h"
#include "outputfile.h"
#include "workpool.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the TableHeader with the given section count at the current
// position.
bool writeTableHeader(OutputFile& table, uint32_t sectionCount);

// Rewrites the TableHeader at the start of the table with the final count.
bool patchSectionCount(OutputFile& table, uint32_t sectionCount);

// Checks the name of every regular entry but the existing output at
// outputPath against the name field before anything is compiled; false
// after naming the first that does not fit.
bool sectionNamesFit(const std::vector<DirEntry>& entries, const char* outputPath);

// Appends one SectionRecord for every listed entry of the directory at path
// that compiles, in the listing's order, with their blocks compressed by
// pool; records and messages are those of a walk on one thread. Returns the
// number of records written, or -1 at the first section that fails (after
// its message) or the first failed write, which leaves table marked failed.
// compiled receives the path of each section written, for the run's
// dependency file.
int compileDirectory(const char* path, const std::vector<DirEntry>& entries, WorkPool& pool,
                     OutputFile& table, std::vector<std::string>& compiled);
