#include "mapfixture.h"

#include <algorithm>

#include <zlib.h>

Bytes wordBytes(const std::vector<uint32_t>& words)
{
    Bytes bytes;
    for (uint32_t w : words)
        bytes.insert(bytes.end(), {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    return bytes;
}

Bytes storedStream(const Bytes& data)
{
    const size_t n = data.size();
    const Bytes head = {0x78, 0x01, 0x01, uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
    const uint32_t sum = uint32_t(adler32(adler32(0, nullptr, 0), data.data(), uInt(n)));
    const Bytes trailer = wordBytes({sum});
    // Sized once and filled by copies: g++ 12 at -O3 sees a false overflow in
    // a vector that grows by insert from a braced list.
    Bytes s(head.size() + n + trailer.size());
    auto out = std::copy(head.begin(), head.end(), s.begin());
    out = std::copy(data.begin(), data.end(), out);
    std::copy(trailer.begin(), trailer.end(), out);
    return s;
}

MapFixture smallMap()
{
    MapFixture f;
    const uint32_t T = 0xFFFFFFFF;
    // One header word, or a pair, per line.
    // clang-format off
    f.header = {
        0xFF00E00E,  // magic
        0x55555566,  // not orthogonal
        22, 33,      // string pool: size, block size
        72, 83,      // ref table: 8 x 9 refs, block size
        1, 43,       // one layer, layer table block size
        2, 43,       // two objects, object table block size
        9,           // refCount
        2,           // the map's list starts at ref 2
    };
    // clang-format on
    // Offsets: NAME 0, g 5, a 7, 1 9, NAME 11, d 16, w 18, t 20.
    const std::string pool("NAME\0g\0a\0001\0NAME\0d\0w\0t\0", 22);
    f.pool.assign(pool.begin(), pool.end());
    f.refs = {
        0,  5,  T, T,  // 0: layer 0's list: NAME = g
        7,  9,  T, T,  // 2: the map's list: a = 1
        11, 16, T, T,  // 4: object 0's list: NAME = d
        18, 20, T, T,  // 6: tile 1's list: w = t
        T,  T,         // 8: the empty list
    };
    f.objects = {
        2, T, 0, 4,  // x 2, y -1, on layer 0
        0, 0, T, 8,  // before every layer, no properties
    };
    f.layers = {3, 2, 24, 0, 35, 0, 32, 16};
    f.tiles = {0, 1, 0x00010001, 2, 0, 1};
    f.index = {2, 19};
    f.tileTable = {8, 6};
    return f;
}

Bytes assemble(const MapFixture& f)
{
    Bytes file = wordBytes(f.header);
    for (const Bytes& block :
         {storedStream(f.pool), storedStream(wordBytes(f.refs)), storedStream(wordBytes(f.objects)),
          storedStream(wordBytes(f.layers)), storedStream(wordBytes(f.tiles)), wordBytes(f.index),
          storedStream(wordBytes(f.tileTable)), f.trailing})
        file.insert(file.end(), block.begin(), block.end());
    return file;
}
