// The table file around the section records: its header, the walk over the
// source directory and the patch of the section count.
#pragma once

#include "outputfile.h"

#include <cstdint>

// Writes the TableHeader with the given section count at the current
// position.
bool writeTableHeader(OutputFile& table, uint32_t sectionCount);

// Rewrites the TableHeader at the start of the table with the final count.
bool patchSectionCount(OutputFile& table, uint32_t sectionCount);

// Appends one SectionRecord for every entry of the directory at path that
// compiles, in the order the listing delivers them. Returns the number of
// records written, or -1 when the directory cannot be listed. Stops at the
// first failed write, which leaves table marked failed.
int compileDirectory(const char* path, OutputFile& table);
