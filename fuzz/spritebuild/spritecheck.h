// What every record the editor-form readers accept must hold: the magic,
// a terminated, non-empty sheet name, positive cell sizes, at least one
// direction with frames, no count beyond the frames there are, and a
// positive display time for every frame played. Aborts otherwise.
#pragma once

#include "gridsheet.h"
#include "spriteformat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline void checkAcceptedSprite(const SpriteFile& sprite)
{
    if (sprite.magic != kSpriteMagic || sprite.name[kSpriteNameSize - 1] != '\0' || sprite.name[0] == '\0' ||
        sprite.param1 <= 0 || sprite.param2 <= 0)
        std::abort();
    bool anyFrame = false;
    for (const SpriteDirection& direction : sprite.directions) {
        if (direction.frameCount > kSpriteFrames)
            std::abort();
        anyFrame = anyFrame || direction.frameCount > 0;
        for (uint32_t k = 0; k < direction.frameCount; ++k)
            if (direction.frames[k].value1 <= 0 || direction.frames[k].value2 < 0)
                std::abort();
    }
    if (!anyFrame)
        std::abort();
}

// A --sheet run's inputs name their images relative to a folder of
// fixture images (FUZZ_IMAGES); text that names a file by an absolute path
// or above that folder (or through an escape that could spell one) is not
// run, so the harness never reads other files.
inline bool namesOnlyFixtures(const std::string& text)
{
    for (const char* way : {"..", "\"/", "'/", "\\", "&#"})
        if (text.find(way) != std::string::npos)
            return false;
    return true;
}

inline std::string fixtureInputName(const char* name)
{
    return std::string(FUZZ_IMAGES) + "/" + name;
}

// Lays out and encodes the grid of an accepted --sheet read: every played
// frame must index a source, and the grid must hold every cell a frame
// shows at the cell size the record states. Grids larger than 2^20 pixels
// are left out, to keep each run short.
inline void checkGridSheet(SpriteFile& sprite, const SheetSources& layout)
{
    int64_t widest = 1;
    int64_t tallest = 1;
    size_t played = 0;
    for (const SpriteDirection& direction : sprite.directions) {
        for (uint32_t k = 0; k < direction.frameCount; ++k) {
            const int32_t source = direction.frames[k].value2;
            if (source < 0 || static_cast<size_t>(source) >= layout.frames.size() ||
                layout.frames[static_cast<size_t>(source)].image >= layout.images.size())
                std::abort();
            widest = std::max(widest, layout.frames[static_cast<size_t>(source)].frameWidth);
            tallest = std::max(tallest, layout.frames[static_cast<size_t>(source)].frameHeight);
            ++played;
        }
    }
    if (static_cast<double>(widest) * static_cast<double>(tallest) * static_cast<double>(played) > (1 << 20))
        return;
    RgbaImage sheet;
    if (!layOutGrid(sprite, layout, "fuzz", sheet))
        std::abort();
    std::memcpy(sprite.name, "grid", 5);
    checkAcceptedSprite(sprite);
    const uint32_t columns = sheet.width / static_cast<uint32_t>(sprite.param1);
    const uint32_t rows = sheet.height / static_cast<uint32_t>(sprite.param2);
    if (sheet.width % static_cast<uint32_t>(sprite.param1) ||
        sheet.height % static_cast<uint32_t>(sprite.param2))
        std::abort();
    for (const SpriteDirection& direction : sprite.directions)
        for (uint32_t k = 0; k < direction.frameCount; ++k)
            if (static_cast<uint32_t>(direction.frames[k].value2) >= columns * rows)
                std::abort();
    std::vector<uint8_t> png;
    std::string why;
    if (!encodePng(sheet, kSheetSoftware, png, why))
        std::abort();
}
