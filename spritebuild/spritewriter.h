// Writing the finished record, and the check that keeps the output from
// destroying the description it is built from.
#pragma once

#include "outputfile.h"
#include "spritefile.h"

#include <cstdio>

// True when outputPath names the file that input was opened from (same
// device and inode), so that creating the output would truncate the input.
bool outputIsInput(FILE* input, const char* outputPath);

// Writes the 4292-byte record with one write and closes the output. False
// when the write, the flush or the close fails; the output is then removed.
bool writeSpriteFile(OutputFile& output, const SpriteFile& sprite);
