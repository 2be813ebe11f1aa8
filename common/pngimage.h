// Pixels read and written as PNG, over libpng, in one place for every
// program that needs images: mapbake's turned tiles, spritebuild's grid
// sheets, the inspector's pictures. Every image in memory is 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outputfile.h"

// Rows top to bottom, 4 bytes a pixel (red, green, blue, alpha, not
// premultiplied), no padding: pixels holds width * height * 4 bytes.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Makes an image of the given size, every pixel transparent black; false
// when width * height * 4 bytes cannot be held.
bool makeRgbaImage(RgbaImage& image, uint32_t width, uint32_t height);

// Decodes a PNG held in memory: every colour type and bit depth that libpng
// reads, interlaced or not, turned into 8-bit RGBA; palette and tRNS
// transparency become alpha, 16-bit samples are scaled to 8 bits. The size
// the header declares is checked against what the file's bytes can hold
// before anything is allocated, so a short or lying file costs no more
// memory than its real contents allow. On failure returns false and sets
// why to a short reason ("not a PNG image", "damaged PNG image (...)",
// "image too large"), for a caller's one-line message naming the file.
bool decodePng(const uint8_t* data, size_t size, RgbaImage& image, std::string& why);

// Reads a regular file whole and decodes it; why also covers a file that
// cannot be opened or read (with the system's reason).
bool readPngFile(const char* path, RgbaImage& image, std::string& why);

// Encodes image as an 8-bit RGBA PNG at zlib level 9 with a tEXt chunk
// "Software" holding software and no time stamp, so that the same image
// gives the same bytes on every run and machine. False, with why set, when
// libpng fails or the image is empty or inconsistent.
bool encodePng(const RgbaImage& image, const char* software, std::vector<uint8_t>& png, std::string& why);

// True when data is a PNG with a tEXt chunk "Software" that is exactly
// software: an image the named program wrote, which that program may
// replace or remove. Reads no further than the first image data.
bool pngWrittenBy(const uint8_t* data, size_t size, const char* software);

// The same for a file: false also when it cannot be read or is not a
// regular file.
bool pngFileWrittenBy(const char* path, const char* software);

// What an existing file must be for a program's image output to replace
// it: an image software wrote (pngFileWrittenBy), kind naming such images
// in the refusal ("an image mapbake wrote"). software must outlive the
// format.
OutputFormat pngOutputFormat(const char* kind, const char* software);
