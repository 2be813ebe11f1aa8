// The sprite file: the memory image of one SpriteFile record, exactly 4292
// bytes, written and read in the host's byte order without conversion, so
// its fields are the host's own integers rather than byte arrays. spritebuild
// writes it, libwimbel loads it and the reader checks it, all through this
// header, so every field position below is stated once.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kSpriteMagic = 0x00FF20EF;
constexpr int kSpriteHeaderWords = 6;
constexpr int kSpriteDirections = 32;
constexpr int kSpriteFrames = 8;     // frames per direction
constexpr int kSpriteNameSize = 32;  // a name of at most 31 characters and its NUL
constexpr size_t kSpriteFileSize = 4292;

// The header words that every sprite file carries after the magic.
constexpr uint32_t kSpriteHeaderValues[kSpriteHeaderWords] = {0, 0, 0, 0, 0, 1};

// What a frame holds before a "T" line sets it.
constexpr int32_t kDefaultFrameValue1 = 50;
constexpr int32_t kDefaultFrameValue2 = 0;

struct SpriteFrame {
    int32_t value1;  // display time in milliseconds
    int32_t value2;  // index of the sheet cell, counted row by row
    int32_t value3;  // unused by the tools, written as 0
    int32_t value4;  // unused by the tools, written as 0
};

struct SpriteDirection {
    SpriteFrame frames[kSpriteFrames];
    uint32_t frameCount;  // frames in use; 0 until an "E" line closes the direction
};

struct SpriteFile {
    uint32_t magic;
    uint32_t headerWords[kSpriteHeaderWords];
    SpriteDirection directions[kSpriteDirections];
    char name[kSpriteNameSize];  // sheet name, NUL-terminated
    int32_t param1;              // width of one sheet cell
    int32_t param2;              // height of one sheet cell
};

static_assert(sizeof(SpriteFrame) == 16, "a frame is four words");
static_assert(sizeof(SpriteDirection) == 132, "a direction is 8 frames and a count");
static_assert(offsetof(SpriteDirection, frameCount) == 128, "the count follows the frames");
static_assert(offsetof(SpriteFile, headerWords) == 4, "header words follow the magic");
static_assert(offsetof(SpriteFile, directions) == 28, "directions start at 28");
static_assert(offsetof(SpriteFile, name) == 4252, "name follows the 32 directions");
static_assert(offsetof(SpriteFile, param1) == 4284, "param1 follows the name");
static_assert(offsetof(SpriteFile, param2) == 4288, "param2 is the last word");
static_assert(sizeof(SpriteFile) == kSpriteFileSize, "the record is the whole file");
