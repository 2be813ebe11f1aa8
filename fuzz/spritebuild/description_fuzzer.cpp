// Feeds arbitrary text to the sprite description reader as an in-memory
// stream: it must end, store nothing outside the record, and either accept
// the text or refuse it with its message.
#include "description.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t none = 0;
    FILE* input = fmemopen(size ? const_cast<uint8_t*>(data) : &none, size, "r");
    if (!input)
        return 0;
    SpriteFile sprite;
    const bool accepted = readDescription(input, "fuzz", sprite);
    std::fclose(input);
    if (accepted) {
        if (sprite.magic != kSpriteMagic || sprite.name[kSpriteNameSize - 1] != '\0')
            std::abort();
        for (const SpriteDirection& direction : sprite.directions)
            if (direction.frameCount > kSpriteFrames)
                std::abort();
    }
    return 0;
}
