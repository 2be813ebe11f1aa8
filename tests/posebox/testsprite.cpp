/*
 * Builds the picture and the sprite file that the tests play, and maps a pixel seen on screen back
 * to the cell it came from. cellColour is the single source of the colours: the sheet is painted
 * from it and cellOfColour searches it, so the two cannot drift apart. The sprite is made in
 * memory, where a test may alter it before writeSprite puts it on disk under a chosen length.
 */
#include "testsprite.h"

#include "testsupport.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

Rgba cellColour(int cell)
{
    // Cell 0 is 20, 220, 60 and cell 5 is 220, 70, 185, so the channels stay within a byte for the
    // six cells.
    return Rgba{static_cast<uint8_t>(20 + 40 * cell), static_cast<uint8_t>(220 - 30 * cell),
                static_cast<uint8_t>(60 + 25 * cell), static_cast<uint8_t>(cell == 5 ? 128 : 255)};
}

int cellOfColour(uint8_t r, uint8_t g, uint8_t b)
{
    // Alpha is not compared, and a blended pixel of cell 5 matches no cell.
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const Rgba c = cellColour(cell);
        if (c.r == r && c.g == g && c.b == b)
            return cell;
    }
    return -1;
}

bool writeSheet(const std::string& path, std::string& problem)
{
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, kCell * kColumns, kCell * kRows, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) {
        problem = SDL_GetError();
        return false;
    }
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const Rgba c = cellColour(cell);
        const SDL_Rect rect{(cell % kColumns) * kCell, (cell / kColumns) * kCell, kCell, kCell};
        SDL_FillRect(sheet, &rect, SDL_MapRGBA(sheet->format, c.r, c.g, c.b, c.a));
    }
    const bool saved = IMG_SavePNG(sheet, path.c_str()) == 0;
    if (!saved)
        problem = IMG_GetError();
    SDL_FreeSurface(sheet);
    return saved;
}

SpriteFile testSprite()
{
    SpriteFile sprite;
    // Directions not filled in below keep a frame count of 0, which means no frames.
    std::memset(&sprite, 0, sizeof sprite);
    sprite.magic = kSpriteMagic;
    sprite.headerWords[5] = 1;
    std::strcpy(sprite.name, "sheet");
    sprite.param1 = kCell;
    sprite.param2 = kCell;
    sprite.directions[0].frames[0] = SpriteFrame{100, 1, 0, 0};
    sprite.directions[0].frameCount = 1;
    sprite.directions[1].frames[0] = SpriteFrame{100, 4, 0, 0};
    sprite.directions[1].frames[1] = SpriteFrame{50, 2, 0, 0};
    sprite.directions[1].frames[2] = SpriteFrame{30, 0, 0, 0};
    sprite.directions[1].frameCount = 3;
    sprite.directions[2].frames[0] = SpriteFrame{100, 5, 0, 0};
    sprite.directions[2].frameCount = 1;
    return sprite;
}

void writeSprite(const std::string& path, const SpriteFile& sprite, size_t length)
{
    Bytes bytes(length, 0);
    if (length > 0)
        std::memcpy(bytes.data(), &sprite, std::min(length, sizeof sprite));
    writeBytes(path, bytes);
}
