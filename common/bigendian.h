// Big-endian 32-bit words: every integer of the map, table and archive
// formats is stored most significant byte first, whatever the host order.
#pragma once

#include <cstddef>
#include <cstdint>

inline void storeBigEndian32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

inline uint32_t loadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

// True when the host stores the least significant byte first, tested at run
// time on a stored word so that the answer never depends on build macros.
bool hostIsLittleEndian();

// Converts count host-order words in place to big-endian; converting twice
// gives back host order. A count of 0 or less does nothing.
void toBigEndian(uint32_t* words, int32_t count);
