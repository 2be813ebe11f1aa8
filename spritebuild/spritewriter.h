// Writing the finished record, and the check that keeps the output from
// destroying the description it is built from or any other file.
#pragma once

#include "outputfile.h"
#include "spriteformat.h"

#include <cstdio>

// True when the run may replace what outputPath names: not the description
// input was opened from (inputPath names it in the message), and nothing
// but an empty file or a sprite file (its magic and its exact size).
// Otherwise the refusal is printed.
bool spriteMayReplace(FILE* input, const char* inputPath, const char* outputPath);

// Writes the 4292-byte record with one write and closes the output. False
// when the write, the flush or the close fails; the output is then removed.
bool writeSpriteFile(OutputFile& output, const SpriteFile& sprite);
