// wimbel-inspect --render: a map file or a sprite file drawn as a PNG
// picture, written by the writers' safety rules.
#pragma once

#include <string>
#include <vector>

#include "bytes.h"
#include "maprender.h"
#include "spritefilereader.h"

// Draws the map file at mapPath into the PNG at outPath; the collision
// legend, with options.collision, goes to standard output. True when the
// picture was written; false after one line on standard error, with
// nothing written.
bool renderMapFile(const char* outPath, const char* mapPath, ByteView file, const RenderOptions& options);

// Draws each direction of the sprite file at spritePath as a row of its
// frames, cut from the sheet image, each labelled with its display time.
bool renderSpriteFile(const char* outPath, const char* spritePath, ByteView file, const char* sheetPath,
                      const RenderOptions& options);

// The sprite picture itself, for the tests and the fuzzing harness. False,
// with message set to its one line, when it cannot be drawn.
bool drawSprite(const DecodedSprite& sprite, const char* spriteName, const RgbaImage& sheet,
                uint64_t pixelLimit, RgbaImage& picture, std::string& message);

// Writes picture as a PNG marked as wimbel-inspect's own to path: through a
// temporary file renamed into place, never onto one of inputs, and over an
// existing file only when it is an image wimbel-inspect wrote.
bool writePicture(const char* path, const RgbaImage& picture, const std::vector<std::string>& inputs);
