// A small map file written out word by word: every table is spelled in the
// test, and each block is a zlib stream of one stored (uncompressed) deflate
// block, so every byte of the file is known without running a compressor.
#pragma once

#include <string>
#include <vector>

#include "testsupport.h"

struct MapFixture {
    std::vector<uint32_t> header;
    Bytes pool;
    std::vector<uint32_t> refs, objects, layers, tiles, index, tileTable;
    Bytes trailing;
};

// Big-endian words.
Bytes wordBytes(const std::vector<uint32_t>& words);

// A zlib stream holding data in one stored block: 78 01, 01, LEN, NLEN
// (little-endian, as deflate stores them), the data, then the Adler-32 of
// the data, big-endian. 11 bytes longer than data.
Bytes storedStream(const Bytes& data);

// An isometric map of 32 x 16 tiles with one 3 x 2 layer of a 2-tile
// tileset whose tiles are 24 pixels high, two objects and four lists.
MapFixture smallMap();

Bytes assemble(const MapFixture& fixture);

// Where the sections of assemble(smallMap()) start, computed by hand: each
// stored stream is its table plus 11 bytes.
namespace smallMapAt {
constexpr size_t pool = 48;              // 22-byte pool, 33-byte block
constexpr size_t refs = pool + 33;       // 72 bytes, 83-byte block
constexpr size_t objects = refs + 83;    // 32 bytes, 43-byte block
constexpr size_t layers = objects + 43;  // 32 bytes, 43-byte block
constexpr size_t tiles = layers + 43;    // 24 bytes, 35-byte block
constexpr size_t index = tiles + 35;     // 8 bytes, not compressed
constexpr size_t tileTable = index + 8;  // 8 bytes, 19-byte block
constexpr size_t end = tileTable + 19;   // 312
}  // namespace smallMapAt
