// The sprite the library and viewer tests play: a sheet of 3 columns and 2
// rows of 4 x 4 cells, each a solid colour (cell 5 half transparent), and a
// sprite file on it. Direction 0 shows cell 1 for 100 ms; direction 1 shows
// cell 4 for 100 ms, cell 2 for 50 ms and cell 0 for 30 ms; direction 2
// shows cell 5; the other directions have no frames.
#pragma once

#include "spriteformat.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kCell = 4;
constexpr int kColumns = 3;
constexpr int kRows = 2;

struct Rgba {
    uint8_t r, g, b, a;
};

// The window's background, where no sprite is drawn.
constexpr Rgba kBackground{40, 44, 52, 255};

Rgba cellColour(int cell);

// The cell whose colour is r, g, b; -1 for none.
int cellOfColour(uint8_t r, uint8_t g, uint8_t b);

// Writes the sheet as a PNG; false with SDL_image's reason in problem.
bool writeSheet(const std::string& path, std::string& problem);

SpriteFile testSprite();

// Writes the first length bytes of sprite (zeros beyond it).
void writeSprite(const std::string& path, const SpriteFile& sprite, size_t length = sizeof(SpriteFile));
