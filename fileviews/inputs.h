// The inspector's inputs: a file named on the command line, read whole into
// memory since every format reader decodes from a complete file, and the
// listing of what its reader found wrong.
#pragma once

#include <cstdint>
#include <vector>

#include "report.h"

// Reads path, which must be a regular file: a FIFO or a device is never
// read and never blocks the run. On failure prints one line naming the file
// on the standard error stream and returns false.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes);

// One line per violation on the standard error stream, "path: offset N:
// what", in the order of the offsets.
void printViolations(const char* path, const FormatReport& report);
