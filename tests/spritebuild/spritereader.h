// The tests' view of sprite files, decoded by the reader library (written
// from the file layout, little-endian words on the hosts the tools are
// built for, not from the writer's record).
#pragma once

#include "testsupport.h"

#include <cstdint>
#include <string>

struct FrameView {
    int32_t value1 = 0, value2 = 0, value3 = 0, value4 = 0;
};

struct SpriteView {
    uint32_t magic = 0;
    uint32_t header[6] = {};
    FrameView frames[32][8];
    uint32_t frameCount[32] = {};
    Bytes nameBytes;  // all 32 bytes of the name field
    int32_t param1 = 0, param2 = 0;

    // The name up to its NUL; sets a frame or renames in expectations.
    std::string name() const;
    void setName(const std::string& name);
};

// Decodes a whole sprite file; false unless it is exactly 4292 bytes. Every
// structural violation the reader library finds fails the running test.
bool decodeSprite(const Bytes& file, SpriteView& sprite);

// What an empty description gives: magic, header words 0 0 0 0 0 1, every
// frame (50, 0, 0, 0), every count 0, name and params zero.
SpriteView emptySprite();

// Every field in which the two differ, one per line; empty when equal.
std::string spriteDifferences(const SpriteView& expected, const SpriteView& actual);
