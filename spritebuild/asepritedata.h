// Aseprite's sheet data ("Export Sprite Sheet" with "JSON Data", and the
// tools that write the same form): the frames, as a hash keyed by file name
// or as an array, each with its rectangle on the sheet and its duration,
// and "meta" with the image, its size and the frame tags. Each tag is one
// direction, in the order of the tags; without tags all frames form
// direction 0. The cells are the sheet's grid of cells of the first frame's
// size, counted row by row.
#pragma once

#include "spriteformat.h"

#include <string>

// Fills sprite from its defaults and the sheet data in text. False, after
// one message naming inputName, when text is not well-formed JSON, not
// sheet data, or does not fit the record.
bool readAsepriteData(const std::string& text, const char* inputName, SpriteFile& sprite);
