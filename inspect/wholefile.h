// Reading a file named on the command line whole into memory, as every
// format reader decodes from a complete file.
#pragma once

#include <cstdint>
#include <vector>

// Reads path, which must be a regular file: a FIFO or a device is never
// read and never blocks the run. On failure prints one line naming the file
// on the standard error stream and returns false.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes);
