/*
 * Finds the host's byte order from a stored word and swaps arrays in place only where it is
 * little-endian.
 */
#include "bigendian.h"

#include <cstring>

bool hostIsLittleEndian()
{
    const uint32_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

void toBigEndian(uint32_t* words, int32_t count)
{
    if (count <= 0 || !hostIsLittleEndian())
        return;
    for (int32_t i = 0; i < count; ++i)
        words[i] = __builtin_bswap32(words[i]);
}
