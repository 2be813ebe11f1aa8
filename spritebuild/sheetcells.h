// What the readers of the editors' forms (Aseprite sheet data and tileset
// animations) share: the frames a direction plays and the sheet name taken
// from the image's file name.
#pragma once

#include "spriteformat.h"

#include <cstdint>
#include <string>
#include <vector>

struct PlayedFrame {
    int32_t time = 0;  // display time in milliseconds
    int32_t cell = 0;  // index of the sheet cell, counted row by row
};

// The longest display time a frame can hold.
constexpr int64_t kLongestFrameTime = INT32_MAX;

// Stores the frames as direction's frames and its count; the caller has
// checked that they fit.
void storeDirection(SpriteFile& sprite, int direction, const std::vector<PlayedFrame>& frames);

// The sheet name of an image path: its file name without folder and without
// a final ".png", since the game library adds ".png" when it loads the
// sheet. False after a message naming inputName when the name is empty or
// does not fit the name field.
bool storeSheetName(SpriteFile& sprite, const char* inputName, const std::string& imagePath);
