// What every record the editor-form readers accept must hold: the magic,
// a terminated, non-empty sheet name, positive cell sizes, at least one
// direction with frames, no count beyond the frames there are, and a
// positive display time for every frame played. Aborts otherwise.
#pragma once

#include "spriteformat.h"

#include <cstdlib>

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
