/*
 * Builds PNG files from raw samples and takes them apart again, keeping no state between calls.
 * When building, packPass picks the pixels of one pass, packRow packs each row to the bit depth,
 * and the rows of all passes go into one compressed stream that putChunk frames. The expected
 * pixels are computed from the same samples without touching the file bytes, so a reader under
 * test can be compared against them. Unpacking runs the other way for plain 8-bit RGBA: walk the
 * chunks, join the image data, inflate it, then undo the row filters from top to bottom.
 */
#include "pngfixture.h"

#include "bigendian.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>

namespace {

void put32(Bytes& out, uint32_t value)
{
    // The most significant byte goes out first, so 0x00000102 becomes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(Bytes& out, const char* type, const Bytes& body)
{
    // The length counts the body alone, while the CRC covers type and body but not the length;
    // that is why the two are joined in typed before the CRC is taken.
    put32(out, static_cast<uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// Samples per pixel for a colour type. A palette image has one, the index; a value other than 0,
// 2, 3 and 4 counts as four channels.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    default:
        return 4;
    }
}

// The samples of one row of a (sub)image, packed at the bit depth, most
// significant bits first, behind a filter byte of 0.
void packRow(const RawPng& png, Bytes& out, const std::vector<uint32_t>& rowSamples)
{
    out.push_back(0);
    if (png.bitDepth == 16) {
        for (uint32_t sample : rowSamples) {
            out.push_back(static_cast<uint8_t>(sample >> 8));
            out.push_back(static_cast<uint8_t>(sample));
        }
        return;
    }
    if (png.bitDepth == 8) {
        for (uint32_t sample : rowSamples)
            out.push_back(static_cast<uint8_t>(sample));
        return;
    }
    // Depths 1, 2 and 4 divide 8, so the accumulator fills to exactly 8 bits and no sample
    // straddles two bytes. At depth 2 the samples 1, 2, 3, 0 give 01 10 11 00, the byte 0x6C. A
    // sample must fit its depth, or it would alter the bits of the one before it.
    uint32_t accumulator = 0;
    int bits = 0;
    for (uint32_t sample : rowSamples) {
        accumulator = (accumulator << png.bitDepth) | sample;
        bits += png.bitDepth;
        if (bits == 8) {
            out.push_back(static_cast<uint8_t>(accumulator));
            accumulator = 0;
            bits = 0;
        }
    }
    // Each row starts on a byte boundary, so an unfinished last byte is filled with zero bits at
    // its low end: the 1-bit samples 1, 0, 1 become 0xA0.
    if (bits > 0)
        out.push_back(static_cast<uint8_t>(accumulator << (8 - bits)));
}

// Appends the pixels at columns x0, x0 + dx and so on, from lines y0, y0 + dy and so on. A pass
// without a column or a line must add nothing: in an image one pixel wide, the pass starting at
// column 4 would otherwise leave filter bytes of empty rows in the stream.
void packPass(const RawPng& png, Bytes& raw, uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy)
{
    const auto channels = static_cast<uint32_t>(channelsOf(png.colourType));
    if (x0 >= png.width || y0 >= png.height)
        return;
    for (uint32_t y = y0; y < png.height; y += dy) {
        std::vector<uint32_t> row;
        for (uint32_t x = x0; x < png.width; x += dx)
            for (uint32_t c = 0; c < channels; ++c)
                row.push_back(png.samples[(size_t{y} * png.width + x) * channels + c]);
        packRow(png, raw, row);
    }
}

// Scales a sample to 0..255. Up to 8 bits the largest sample (1, 3, 15 or 255) divides 255, so
// integer division is exact: at depth 2, sample 2 gives 2 * 255 / 3 = 170. At 16 bits rounding
// decides: 128 gives 0.498 and so 0, 129 gives 0.502 and so 1.
uint8_t stretch(uint32_t sample, int bitDepth)
{
    if (bitDepth == 16)
        return static_cast<uint8_t>(std::lround(sample * 255.0 / 65535.0));
    const uint32_t top = (1u << bitDepth) - 1;
    return static_cast<uint8_t>(sample * 255 / top);
}

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c. Ties go to
// a, then b, and must, or the rows decode wrongly. For 10, 20, 15 the estimate is 15, and c wins
// with distance 0.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

}  // namespace

Bytes buildPng(const RawPng& png)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, png.width);
    put32(header, png.height);
    header.push_back(static_cast<uint8_t>(png.bitDepth));
    header.push_back(static_cast<uint8_t>(png.colourType));
    header.push_back(0);
    header.push_back(0);
    header.push_back(png.interlaced ? 1 : 0);
    putChunk(out, "IHDR", header);
    // PNG readers expect the palette before its transparency, and both before the image data.
    if (!png.palette.empty())
        putChunk(out, "PLTE", png.palette);
    if (!png.transparency.empty())
        putChunk(out, "tRNS", png.transparency);
    for (const auto& [key, text] : png.texts) {
        // Key and text are parted by one NUL; the text itself gets no terminator, as the chunk
        // length ends it.
        Bytes body(key.begin(), key.end());
        body.push_back(0);
        body.insert(body.end(), text.begin(), text.end());
        putChunk(out, "tEXt", body);
    }
    Bytes raw;
    if (png.interlaced) {
        // Each pass is first column, first line, column step, line step. A 2 x 2 image gets rows
        // from three of them: (0, 0) from the first, (1, 0) from the sixth and the whole second
        // line from the seventh.
        static const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes)
            packPass(png, raw, pass[0], pass[1], pass[2], pass[3]);
    } else {
        packPass(png, raw, 0, 0, 1, 1);
    }
    putChunk(out, "IDAT", compressLevel9(raw));
    putChunk(out, "IEND", Bytes());
    return out;
}

Bytes expectedRgba(const RawPng& raw)
{
    const auto channels = static_cast<size_t>(channelsOf(raw.colourType));
    Bytes out;
    for (size_t pixel = 0; pixel < size_t{raw.width} * raw.height; ++pixel) {
        const uint32_t* s = &raw.samples[pixel * channels];
        uint8_t rgba[4] = {0, 0, 0, 255};
        switch (raw.colourType) {
        case 0:
        case 4: {
            // The transparent grey is compared with the sample as stored, before stretching, so
            // two 16-bit greys that round to the same byte stay distinct.
            rgba[0] = rgba[1] = rgba[2] = stretch(s[0], raw.bitDepth);
            if (raw.colourType == 4)
                rgba[3] = stretch(s[1], raw.bitDepth);
            else if (raw.transparency.size() == 2 &&
                     s[0] == (uint32_t{raw.transparency[0]} << 8 | raw.transparency[1]))
                rgba[3] = 0;
            break;
        }
        case 2:
        case 6: {
            for (int c = 0; c < 3; ++c)
                rgba[c] = stretch(s[c], raw.bitDepth);
            if (raw.colourType == 6) {
                rgba[3] = stretch(s[3], raw.bitDepth);
            } else if (raw.transparency.size() == 6) {
                // A pixel becomes transparent only when all three channels equal the stored 16-bit
                // values.
                bool same = true;
                for (size_t c = 0; c < 3; ++c)
                    same = same &&
                           s[c] == (uint32_t{raw.transparency[2 * c]} << 8 | raw.transparency[2 * c + 1]);
                if (same)
                    rgba[3] = 0;
            }
            break;
        }
        default:
            // The sample is an index into RGB triples, so the palette must reach that far. The
            // transparency list may be shorter than the palette; entries past its end stay opaque.
            for (size_t c = 0; c < 3; ++c)
                rgba[c] = raw.palette[s[0] * 3 + c];
            if (s[0] < raw.transparency.size())
                rgba[3] = raw.transparency[s[0]];
        }
        out.insert(out.end(), rgba, rgba + 4);
    }
    return out;
}

Bytes withDeclaredSize(Bytes png, uint32_t width, uint32_t height)
{
    // Needs a 13-byte IHDR as the first chunk: 8 bytes of signature, 4 of length and 4 of type put
    // the width at 16 and the height at 20. The CRC at 29 covers the 17 bytes of type and body
    // from 12 on.
    storeBigEndian32(&png[16], width);
    storeBigEndian32(&png[20], height);
    storeBigEndian32(&png[29], static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

Bytes smallPng()
{
    RawPng png;
    png.width = 2;
    png.height = 2;
    png.samples = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    return buildPng(png);
}

// Expects a fresh png, since chunk types and texts are added to what is there. After a failure it
// holds whatever was read up to that point.
bool unpackRgbaPng(const Bytes& file, UnpackedPng& png, std::string& why)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) {
        why = "no PNG signature";
        return false;
    }
    Bytes data;
    size_t at = 8;
    while (at < file.size()) {
        // Length, type and CRC take 12 bytes even around an empty body. With that many known to
        // remain, the subtraction in the next check cannot wrap.
        if (file.size() - at < 12) {
            why = "a chunk runs past the end";
            return false;
        }
        const uint32_t length = be32(file, at);
        if (length > file.size() - at - 12) {
            why = "a chunk runs past the end";
            return false;
        }
        const std::string type(file.begin() + static_cast<long>(at) + 4,
                               file.begin() + static_cast<long>(at) + 8);
        const uint8_t* body = file.data() + at + 8;
        if (crc32(0, file.data() + at + 4, length + 4) != be32(file, at + 8 + length)) {
            why = "bad CRC in " + type;
            return false;
        }
        png.chunkTypes.push_back(type);
        // An IHDR of another length is not read, which leaves the bit depth as it was; in a fresh
        // png that is 0, refused after the loop.
        if (type == "IHDR" && length == 13) {
            png.width = be32(file, at + 8);
            png.height = be32(file, at + 12);
            png.bitDepth = body[8];
            png.colourType = body[9];
            png.interlace = body[12];
        } else if (type == "tEXt") {
            const std::string text(body, body + length);
            const size_t nul = text.find('\0');
            if (nul != std::string::npos)
                png.texts[text.substr(0, nul)] = text.substr(nul + 1);
        } else if (type == "IDAT") {
            // The top two bits of a zlib stream's second byte tell the compression level class.
            // Once data holds bytes, further IDAT chunks merely continue the stream and have no
            // such header.
            if (data.empty() && length >= 2)
                png.zlibLevelBits = body[1] >> 6;
            data.insert(data.end(), body, body + length);
        }
        at += size_t{length} + 12;
    }
    if (png.bitDepth != 8 || png.colourType != 6 || png.interlace != 0) {
        why = "not a plain 8-bit RGBA image";
        return false;
    }
    Bytes raw;
    if (!inflateStream(data.data(), data.size(), raw)) {
        why = "the image data do not inflate";
        return false;
    }
    // Each row carries one filter byte before its pixels: a 2 x 2 image has a stride of 8 and must
    // inflate to 18 bytes.
    const size_t stride = size_t{png.width} * 4;
    if (raw.size() != (stride + 1) * png.height) {
        why = "the image data have the wrong size";
        return false;
    }
    png.pixels.assign(stride * png.height, 0);
    for (size_t y = 0; y < png.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* row = &png.pixels[y * stride];
        const uint8_t* up = y > 0 ? &png.pixels[(y - 1) * stride] : nullptr;
        // The neighbours are already decoded bytes: a is the same channel one pixel to the left,
        // four bytes back. Those outside the image count as 0.
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 4 ? row[i - 4] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= 4) ? up[i - 4] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
            default:
                why = "unknown row filter";
                return false;
            }
            // The sum wraps modulo 256, as the filters require: 200 + 100 is stored as 44.
            row[i] = static_cast<uint8_t>(in[i] + predicted);
        }
    }
    return true;
}
