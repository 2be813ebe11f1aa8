// The three inputs spritebuild reads, told apart by their content: a JSON
// object (Aseprite sheet data) opens with "{", an XML document (a Tiled
// tileset) with "<", after any white space; everything else is a sprite
// description.
#pragma once

#include "gridsheet.h"
#include "spriteformat.h"

#include <cstdio>

// Fills sprite from input in whichever of the three forms it is. False,
// after one message naming inputPath, when the input cannot be read, is
// malformed, defines no frame or does not fit the record. With layout (the
// --sheet run), the editors' forms fill it with the images they name and
// where each frame lies on them, and a description is refused.
bool readSpriteInput(FILE* input, const char* inputPath, SpriteFile& sprite, SheetSources* layout = nullptr);
