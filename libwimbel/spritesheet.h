// Sprite files as libwimbel uses them: the checks that a loaded file must
// pass, and the sheet cell that an animation shows at a given time.
#pragma once

#include "spriteformat.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Takes a sprite file's bytes into sprite when they are a usable sprite
// with direction selected: exactly kSpriteFileSize bytes, the magic, a
// direction from 0 to 31 with 1 to 8 frames, each shown for at least 1 ms,
// a NUL-terminated non-empty name, and a positive cell size. Otherwise
// false with problem saying what is wrong.
bool checkSpriteFile(const uint8_t* bytes, size_t length, int32_t direction, SpriteFile& sprite,
                     std::string& problem);

// The file name of the sheet: <name>.png in the directory of spritePath.
std::string sheetPath(const std::string& spritePath, const char* name);

// True when every frame of the direction names a cell of a sheet of
// sheetWidth x sheetHeight pixels cut into cells of the sprite's size;
// otherwise false with problem.
bool checkFramesFitSheet(const SpriteFile& sprite, int32_t direction, int sheetWidth, int sheetHeight,
                         std::string& problem);

// The frame (0 to frameCount-1) shown elapsedMs after the animation
// started: each frame for its value1 milliseconds, then from the first
// again. The direction must have passed checkSpriteFile.
int frameAt(const SpriteDirection& direction, uint64_t elapsedMs);

// The milliseconds from elapsedMs until the animation shows a cell other
// than the one it shows then; kNeverChanges when every frame shows the same
// cell. Frames that show the cell of the frame before them are waited past.
constexpr uint64_t kNeverChanges = UINT64_MAX;
uint64_t msUntilCellChange(const SpriteDirection& direction, uint64_t elapsedMs);

struct CellRect {
    int x, y, width, height;
};

// The pixels of cell index in a sheet whose rows hold columns cells.
CellRect cellRect(int32_t index, int columns, int32_t cellWidth, int32_t cellHeight);
