/*
 * Checks a sprite file and its sheet, and turns elapsed time into the frame and sheet cell to
 * show. checkSpriteFile comes first: the sheet check divides by the cell size it found positive
 * and indexes with the direction it found in range. The timing functions in turn rely on its frame
 * count and display times. No state is kept between calls; results leave through return values and
 * reference parameters.
 */
#include "spritesheet.h"

#include "dirlist.h"

#include <cstring>

namespace {

bool fail(std::string& problem, const std::string& text)
{
    problem = text;
    return false;
}

}  // namespace

bool checkSpriteFile(const uint8_t* bytes, size_t length, int32_t direction, SpriteFile& sprite,
                     std::string& problem)
{
    if (length != kSpriteFileSize)
        return fail(problem, "not a sprite file: " + std::to_string(length) + " bytes, a sprite file has " +
                                 std::to_string(kSpriteFileSize));
    // The length must be checked before this copy, which reads sizeof sprite bytes. The later
    // checks read the copy, so after one of them fails sprite holds the rejected data.
    std::memcpy(&sprite, bytes, sizeof sprite);
    if (sprite.magic != kSpriteMagic)
        return fail(problem, "not a sprite file: wrong magic");
    // The search stays inside the array; once it succeeds, sheetPath can append the name as a C
    // string.
    if (!std::memchr(sprite.name, '\0', sizeof sprite.name))
        return fail(problem, "the sheet name is not terminated");
    if (sprite.name[0] == '\0')
        return fail(problem, "the sheet name is empty");
    if (sprite.param1 <= 0 || sprite.param2 <= 0)
        return fail(problem, "cell size " + std::to_string(sprite.param1) + "x" +
                                 std::to_string(sprite.param2) + " is not positive");
    if (direction < 0 || direction >= kSpriteDirections)
        return fail(problem, "direction " + std::to_string(direction) + " is outside 0 to " +
                                 std::to_string(kSpriteDirections - 1));
    const SpriteDirection& selected = sprite.directions[direction];
    if (selected.frameCount == 0)
        return fail(problem, "direction " + std::to_string(direction) + " has no frames");
    // This bound must hold before the loop below indexes frames. Only the selected direction is
    // checked, so the counts of the others may still be out of range.
    if (selected.frameCount > kSpriteFrames)
        return fail(problem, "direction " + std::to_string(direction) + " has " +
                                 std::to_string(selected.frameCount) + " frames, at most " +
                                 std::to_string(kSpriteFrames) + " fit");
    for (uint32_t k = 0; k < selected.frameCount; ++k)
        if (selected.frames[k].value1 <= 0)
            return fail(problem, "frame " + std::to_string(k) + " of direction " + std::to_string(direction) +
                                     " has display time " + std::to_string(selected.frames[k].value1) +
                                     " ms");
    return true;
}

std::string sheetPath(const std::string& spritePath, const char* name)
{
    return directoryOf(spritePath) + name + ".png";
}

bool checkFramesFitSheet(const SpriteFile& sprite, int32_t direction, int sheetWidth, int sheetHeight,
                         std::string& problem)
{
    // Division drops partial cells: a 100x64 sheet with 32x32 cells has 3 columns and 2 rows, so
    // cells 0 to 5 are valid.
    const int64_t columns = sheetWidth / sprite.param1;
    const int64_t rows = sheetHeight / sprite.param2;
    const int64_t cells = columns * rows;
    if (cells == 0)
        return fail(problem, "the sheet (" + std::to_string(sheetWidth) + "x" + std::to_string(sheetHeight) +
                                 ") is smaller than one cell (" + std::to_string(sprite.param1) + "x" +
                                 std::to_string(sprite.param2) + ")");
    const SpriteDirection& selected = sprite.directions[direction];
    for (uint32_t k = 0; k < selected.frameCount; ++k) {
        const int32_t cell = selected.frames[k].value2;
        if (cell < 0 || cell >= cells)
            return fail(problem, "frame " + std::to_string(k) + " of direction " + std::to_string(direction) +
                                     " shows cell " + std::to_string(cell) + ", the sheet has " +
                                     std::to_string(cells));
    }
    return true;
}

namespace {

// The length of one full run; display times of at least 1 ms keep it above zero, as frameAndRest
// needs for its modulo.
uint64_t cycleMs(const SpriteDirection& direction)
{
    uint64_t cycle = 0;
    for (uint32_t k = 0; k < direction.frameCount; ++k)
        cycle += static_cast<uint64_t>(direction.frames[k].value1);
    return cycle;
}

// The frame shown elapsedMs after the start, and the milliseconds it has
// left to show.
int frameAndRest(const SpriteDirection& direction, uint64_t elapsedMs, uint64_t& restMs)
{
    // With frames of 100, 50 and 200 ms, 480 ms becomes 480 % 350 = 130; frame 0 takes 100 of it,
    // and the remaining 30 fall in frame 1 with 20 ms left.
    uint64_t at = elapsedMs % cycleMs(direction);
    for (uint32_t k = 0; k < direction.frameCount; ++k) {
        const uint64_t duration = static_cast<uint64_t>(direction.frames[k].value1);
        if (at < duration) {
            restMs = duration - at;
            return static_cast<int>(k);
        }
        at -= duration;
    }
    restMs = 0;
    return 0;
}

}  // namespace

int frameAt(const SpriteDirection& direction, uint64_t elapsedMs)
{
    uint64_t rest = 0;
    return frameAndRest(direction, elapsedMs, rest);
}

uint64_t msUntilCellChange(const SpriteDirection& direction, uint64_t elapsedMs)
{
    uint64_t wait = 0;
    const int frame = frameAndRest(direction, elapsedMs, wait);
    const int32_t cell = direction.frames[frame].value2;
    // With those times and cells 4, 4 and 7, 30 ms gives frame 0 with 70 ms left; frame 1 shows
    // the same cell and adds 50, so the wait is 120.
    for (uint32_t step = 1; step < direction.frameCount; ++step) {
        const SpriteFrame& next =
            direction.frames[(static_cast<uint32_t>(frame) + step) % direction.frameCount];
        if (next.value2 != cell)
            return wait;
        wait += static_cast<uint64_t>(next.value1);
    }
    // A direction with a single frame skips the loop and ends here too.
    return kNeverChanges;
}

CellRect cellRect(int32_t index, int columns, int32_t cellWidth, int32_t cellHeight)
{
    // Cells are numbered row by row: index 5 with 3 columns of 32x32 cells is column 2, row 1, so
    // x is 64 and y is 32. columns must not be zero.
    return CellRect{(index % columns) * cellWidth, (index / columns) * cellHeight, cellWidth, cellHeight};
}
