// The sprite file, decoded: the whole record, every field in
// place, words read least significant byte first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "bytes.h"
#include "report.h"
#include "spriteformat.h"

struct DecodedSpriteFrame {
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    int32_t value4 = 0;
};

struct DecodedSpriteDirection {
    DecodedSpriteFrame frames[kSpriteFrames];
    uint32_t frameCount = 0;
};

struct DecodedSprite {
    uint32_t magic = 0;
    uint32_t headerWords[kSpriteHeaderWords] = {};
    DecodedSpriteDirection directions[kSpriteDirections];
    uint8_t nameField[kSpriteNameSize] = {};
    std::string name;  // the name field up to its first NUL
    int32_t param1 = 0;
    int32_t param2 = 0;
};

// How many of the direction's frames the record holds: its frameCount, or
// every frame where a damaged file claims more.
inline uint32_t heldFrameCount(const DecodedSpriteDirection& direction)
{
    return std::min(direction.frameCount, uint32_t{kSpriteFrames});
}

// Decodes a sprite file. A file of the wrong size is decoded as far as it
// goes (fields beyond its end stay 0). True when report gained no violation.
bool decodeSpriteFile(ByteView file, DecodedSprite& sprite, FormatReport& report);
