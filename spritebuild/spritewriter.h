// The check that keeps the sprite output from destroying the input it is
// built from or any other file.
#pragma once

#include "outputfile.h"
#include "spriteformat.h"

#include <cstdio>
#include <string>
#include <vector>

// True when the run may replace what outputPath names: not the description
// input was opened from (inputPath names it in the message) nor one of the
// otherInputs the run read, and nothing but an empty file or a sprite file
// (its magic and its exact size). Otherwise the refusal is printed.
bool spriteMayReplace(FILE* input, const char* inputPath, const char* outputPath,
                      const std::vector<std::string>& otherInputs = {});
