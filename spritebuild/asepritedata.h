// Aseprite's sheet data ("Export Sprite Sheet" with "JSON Data", and the
// tools that write the same form): the frames, as a hash keyed by file name
// or as an array, each with its rectangle on the sheet and its duration,
// and "meta" with the image, its size and the frame tags. Each tag is one
// direction, in the order of the tags; without tags all frames form
// direction 0. The cells are the sheet's grid of cells of the first frame's
// size, counted row by row.
#pragma once

#include "gridsheet.h"
#include "spriteformat.h"

#include <string>

// Fills sprite from its defaults and the sheet data in text. False, after
// one message naming inputName, when text is not well-formed JSON, not
// sheet data, or does not fit the record. With layout, the frames may lie
// anywhere on the sheet image (inputName's folder holds the image): each
// frame's cell is its number in the data, and layout gets the image and
// where each frame's pixels lie on it, for the grid to lay out; the name
// and the cell size are left to the grid.
bool readAsepriteData(const std::string& text, const char* inputName, SpriteFile& sprite,
                      SheetSources* layout = nullptr);
