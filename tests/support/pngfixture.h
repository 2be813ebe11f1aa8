// PNG files built and taken apart by hand with zlib alone, independent of
// libpng: fixtures in every colour type and bit depth, and a check of the
// chunks and pixels of what the tools write.
#pragma once

#include "testsupport.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RawPng {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 8;    // 1, 2, 4, 8 or 16
    int colourType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    Bytes palette;                                           // PLTE: RGB triples
    Bytes transparency;                                      // tRNS body as stored; empty for none
    std::vector<std::pair<std::string, std::string>> texts;  // tEXt chunks before the image data
    // width * height * channels sample values, row by row (palette
    // indices for colour type 3).
    std::vector<uint32_t> samples;
};

// The file's bytes: signature, IHDR, PLTE, tRNS, tEXt, one IDAT (filter 0
// on every row, Adam7 passes when interlaced) and IEND, each with its CRC.
Bytes buildPng(const RawPng& png);

// What raw shows as 8-bit RGBA, computed from its samples as a viewer
// shows them: low bit depths stretched to 0..255, 16-bit samples rounded
// to 8 bits, palette and tRNS transparency as alpha.
Bytes expectedRgba(const RawPng& raw);

// A 2 x 2 RGBA image of four distinct pixels, as a file; for tests that
// need any small real image.
Bytes smallPng();

// A copy of png whose header declares width x height pixels, its CRC made
// right again: a file that lies about its size.
Bytes withDeclaredSize(Bytes png, uint32_t width, uint32_t height);

struct UnpackedPng {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    std::vector<std::string> chunkTypes;  // in file order
    std::map<std::string, std::string> texts;
    Bytes pixels;            // 8-bit RGBA rows, unfiltered
    int zlibLevelBits = -1;  // FLEVEL of the first IDAT stream: 3 for level 9
};

// Takes apart a non-interlaced 8-bit RGBA PNG: checks the signature and
// every chunk's CRC, inflates the image data and undoes each row's filter.
// False, with the reason, when anything is off.
bool unpackRgbaPng(const Bytes& file, UnpackedPng& png, std::string& why);
