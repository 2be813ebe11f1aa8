#include "layerdata.h"

#include "bigendian.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "zblock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <zstd.h>

namespace {

// Output is taken from a zstd frame in steps of this many bytes.
constexpr size_t kDecompressStep = 65536;
// Once a layer's bytes are out, this many more tell whether its stream ends
// there whole or goes on, without holding what follows.
constexpr size_t kLookPast = 64;

// The 6-bit value of a base64 character, "=" counting as 0; -1 outside the
// alphabet.
int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 0;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One value of CSV text or of a tile element's gid, from the characters
// begin to end: the characters before the first digit dropped, the digits up
// to the first other character read, 0 without a digit. False when the
// number does not fit 32 bits.
bool fieldValue(const char* begin, const char* end, uint32_t& value)
{
    const char* digit = begin;
    while (digit < end && !isDigit(*digit))
        ++digit;
    uint64_t number = 0;
    for (; digit < end && isDigit(*digit); ++digit) {
        number = number * 10 + static_cast<uint64_t>(*digit - '0');
        if (number > UINT32_MAX)
            return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

// Tile values from bytes: four bytes each, least significant first.
void littleEndianToHost(std::vector<uint32_t>& tiles)
{
    if (!hostIsLittleEndian())
        for (uint32_t& t : tiles)
            t = __builtin_bswap32(t);
}

void bytesToTiles(const std::vector<uint8_t>& bytes, size_t tileCount, std::vector<uint32_t>& tiles)
{
    tiles.resize(tileCount);
    if (tileCount > 0)  // an empty layer may have no bytes at all
        std::memcpy(tiles.data(), bytes.data(), tileCount * sizeof(uint32_t));
    littleEndianToHost(tiles);
}

// The compression a data element names: none (absent), one of the three
// the editor writes, or one this reader does not know.
enum class NamedCompression { none, zlib, gzip, zstd, unknown };

NamedCompression namedCompression(const char* compression)
{
    if (!compression)
        return NamedCompression::none;
    if (std::strcmp(compression, "zlib") == 0)
        return NamedCompression::zlib;
    if (std::strcmp(compression, "gzip") == 0)
        return NamedCompression::gzip;
    if (std::strcmp(compression, "zstd") == 0)
        return NamedCompression::zstd;
    return NamedCompression::unknown;
}

Compression streamCompression(NamedCompression named)
{
    switch (named) {
    case NamedCompression::gzip:
        return Compression::gzip;
    case NamedCompression::zstd:
        return Compression::zstd;
    default:
        return Compression::zlib;
    }
}

// The tile words of a layer's compressed stream, never more than the layer
// holds.
LayerDataResult decompressTiles(Compression compression, const std::vector<uint8_t>& bytes, size_t tileCount,
                                std::vector<uint32_t>& tiles)
{
    const size_t byteCount = tileCount * 4;
    size_t producedLength = 0;
    if (!decompressBlock(compression, bytes.data(), bytes.size(), byteCount, tiles, producedLength))
        return LayerDataResult::damagedStream;
    if (producedLength < byteCount) {
        tiles.clear();
        return LayerDataResult::tooShort;
    }
    littleEndianToHost(tiles);
    return LayerDataResult::ok;
}

// Base64 text: its first text node, decoded, then decompressed when the
// element names a compression.
LayerDataResult decodeBase64Data(mxml_node_t* data, NamedCompression compression, size_t tileCount,
                                 std::vector<uint32_t>& tiles)
{
    const char* text = mxmlGetText(data, nullptr);
    if (!text)
        text = "";
    std::vector<uint8_t> bytes;
    if (!base64Decode(text, std::strlen(text), bytes))
        return LayerDataResult::fatal;
    if (compression == NamedCompression::unknown)
        return LayerDataResult::unknownCompression;
    if (compression != NamedCompression::none)
        return decompressTiles(streamCompression(compression), bytes, tileCount, tiles);
    if (bytes.size() < tileCount * 4)
        return LayerDataResult::tooShort;
    bytesToTiles(bytes, tileCount, tiles);
    return LayerDataResult::ok;
}

// CSV text: the values of every text node in turn, up to the layer's size.
LayerDataResult decodeCsvData(mxml_node_t* data, NamedCompression compression, size_t tileCount,
                              std::vector<uint32_t>& tiles)
{
    // Every value takes at least one character, so the text bounds the
    // array as well as the layer does.
    size_t textLength = 0;
    for (mxml_node_t* child = mxmlGetFirstChild(data); child; child = mxmlGetNextSibling(child)) {
        const char* text = mxmlGetType(child) == MXML_TEXT ? mxmlGetText(child, nullptr) : nullptr;
        textLength += text ? std::strlen(text) : 0;
    }
    std::vector<uint32_t> values;
    try {
        values.reserve(std::min(tileCount, textLength));
    } catch (const std::bad_alloc&) {
    }
    for (mxml_node_t* child = mxmlGetFirstChild(data); child; child = mxmlGetNextSibling(child)) {
        if (mxmlGetType(child) != MXML_TEXT)
            continue;
        const char* text = mxmlGetText(child, nullptr);
        if (text && !parseCsvValues(text, values, tileCount))
            return LayerDataResult::csvValueTooLarge;
    }
    if (compression == NamedCompression::unknown)
        return LayerDataResult::unknownCompression;
    // CSV text has no byte length to decompress.
    if (compression != NamedCompression::none)
        return LayerDataResult::compressedCsv;
    if (values.size() < tileCount)
        return LayerDataResult::tooShort;
    tiles.swap(values);
    return LayerDataResult::ok;
}

// The XML form: one tile element per cell, in cell order, its "gid" the
// global id; a tile element without one is an empty cell.
LayerDataResult decodeTileElements(mxml_node_t* data, NamedCompression compression, size_t tileCount,
                                   std::vector<uint32_t>& tiles)
{
    if (compression == NamedCompression::unknown)
        return LayerDataResult::unknownCompression;
    if (compression != NamedCompression::none)
        return LayerDataResult::compressedTiles;
    std::vector<uint32_t> values;
    for (mxml_node_t* child = mxmlGetFirstChild(data); child && values.size() < tileCount;
         child = mxmlGetNextSibling(child)) {
        const char* name = mxmlGetElement(child);
        if (!name || std::strcmp(name, "tile") != 0)
            continue;
        uint32_t value = 0;
        if (const char* gid = mxmlElementGetAttr(child, "gid")) {
            if (!fieldValue(gid, gid + std::strlen(gid), value))
                return LayerDataResult::gidTooLarge;
        }
        values.push_back(value);
    }
    if (values.size() < tileCount)
        return LayerDataResult::tooShort;
    tiles.swap(values);
    return LayerDataResult::ok;
}

// The tiles that content holds in the form the data element names: the
// data element itself, or one of its chunks.
LayerDataResult decodeContent(mxml_node_t* data, mxml_node_t* content, size_t tileCount,
                              std::vector<uint32_t>& tiles, LayerDataDetail& detail)
{
    detail.encoding = mxmlElementGetAttr(data, "encoding");
    detail.compression = mxmlElementGetAttr(data, "compression");
    const NamedCompression compression = namedCompression(detail.compression);
    if (!detail.encoding)
        return decodeTileElements(content, compression, tileCount, tiles);
    if (std::strcmp(detail.encoding, "base64") == 0)
        return decodeBase64Data(content, compression, tileCount, tiles);
    if (std::strcmp(detail.encoding, "csv") == 0)
        return decodeCsvData(content, compression, tileCount, tiles);
    return LayerDataResult::unknownEncoding;
}

// zstd keeps a window of the bytes it has produced, which a frame may ask
// to be as large as 2 GiB before it delivers anything. A layer never needs
// a window larger than itself, so the window is limited to the layer's size,
// but never below what zstd's own highest standard levels ask for on a
// stream of unknown size (8 MiB), nor above zstd's default limit (128 MiB).
int zstdWindowLogFor(size_t maxLength)
{
    int log = 23;
    while (log < 27 && (size_t{1} << log) < maxLength)
        ++log;
    return log;
}

// A zstd decompression context, freed at the end of scope.
struct ZstdStream {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    ZSTD_inBuffer in{};

    ZstdStream() = default;
    ZstdStream(const ZstdStream&) = delete;
    ZstdStream& operator=(const ZstdStream&) = delete;
    ~ZstdStream() { ZSTD_freeDCtx(context); }
};

enum class Step {
    full,     // the output room is filled, the stream may go on
    ended,    // the frame ended whole and flushed
    starved,  // the input ran out before the frame's end
    failed,   // the frame cannot be decompressed
};

// Decompresses into room bytes at out, adding the bytes written to produced.
Step decompressInto(ZstdStream& stream, uint8_t* out, size_t room, size_t& produced)
{
    ZSTD_outBuffer zout = {out, room, 0};
    const size_t ret = ZSTD_decompressStream(stream.context, &zout, &stream.in);
    produced += zout.pos;
    if (ZSTD_isError(ret))
        return Step::failed;
    if (ret == 0)
        return Step::ended;
    return zout.pos == room ? Step::full : Step::starved;
}

// decompressBlock for a zstd frame, whose buffer grows as it is filled:
// unlike deflate, zstd has no bound on how far a frame expands.
template <typename Element>
bool decompressZstd(const uint8_t* data, size_t length, size_t maxLength, std::vector<Element>& out,
                    size_t& producedLength)
{
    ZstdStream stream;
    if (!stream.context || ZSTD_isError(ZSTD_DCtx_setParameter(stream.context, ZSTD_d_windowLogMax,
                                                               zstdWindowLogFor(maxLength))))
        return false;
    stream.in.src = data;
    stream.in.size = length;
    size_t produced = 0;
    try {
        Step step = Step::full;
        while (produced < maxLength && step == Step::full) {
            const size_t room = std::min(kDecompressStep, maxLength - produced);
            out.resize((produced + room + sizeof(Element) - 1) / sizeof(Element));
            step = decompressInto(stream, reinterpret_cast<uint8_t*>(out.data()) + produced, room, produced);
        }
        // With the layer's bytes out, the frame must end there whole or
        // go on; one more small step tells which, without holding more.
        if (step == Step::full) {
            uint8_t scratch[kLookPast];
            size_t more = 0;
            step = decompressInto(stream, scratch, sizeof scratch, more);
            if (step == Step::starved && more == 0)
                step = Step::failed;
        }
        if (step == Step::failed) {
            out.clear();
            return false;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    out.resize((produced + sizeof(Element) - 1) / sizeof(Element));
    producedLength = produced;
    return true;
}

// decompressBlock for a zlib or gzip stream, through the one inflate loop.
// The loop is allowed kLookPast bytes beyond the layer, which tell the same
// as zstd's extra step: a stream that ends there or goes on is whole, one
// whose input runs out right at the layer's end has lost its end.
template <typename Element>
bool inflateLayer(ZlibWrapper wrapper, const uint8_t* data, size_t length, size_t maxLength,
                  std::vector<Element>& out, size_t& producedLength)
{
    const size_t limit = maxLength > SIZE_MAX - kLookPast ? SIZE_MAX : maxLength + kLookPast;
    try {
        // Deflate shrinks data by at most about 1032:1, so a stream cannot
        // give more than that: reserving it up front (or the limit, if
        // smaller) lets the buffer grow without moving.
        const size_t most = length > SIZE_MAX / 1040 ? limit : std::min(limit, length * 1040 + 64);
        out.reserve((most + sizeof(Element) - 1) / sizeof(Element));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t produced = 0;
    size_t consumed = 0;
    const InflateResult result = inflateBoundedInto(wrapper, data, length, limit, out, produced, consumed);
    const bool whole = result == InflateResult::ended || result == InflateResult::limitReached ||
                       (result == InflateResult::inputEnded && produced != maxLength);
    if (!whole) {
        out.clear();
        return false;
    }
    // The bytes past the layer are dropped; a partial last element keeps
    // zeros where they stood.
    producedLength = std::min(produced, maxLength);
    out.resize((producedLength + sizeof(Element) - 1) / sizeof(Element));
    const size_t padding = out.size() * sizeof(Element) - producedLength;
    if (padding > 0)
        std::memset(reinterpret_cast<uint8_t*>(out.data()) + producedLength, 0, padding);
    return true;
}

}  // namespace

LayerDataResult decodeLayerData(mxml_node_t* layerElement, size_t tileCount, std::vector<uint32_t>& tiles,
                                LayerDataDetail& detail)
{
    // The last data element of the layer gives its tiles; every one of them
    // is decoded in turn, so an unknown compression anywhere ends the run.
    LayerDataResult last = LayerDataResult::noData;
    for (mxml_node_t* child = mxmlGetFirstChild(layerElement); child; child = mxmlGetNextSibling(child)) {
        const char* name = mxmlGetElement(child);
        if (!name || std::strcmp(name, "data") != 0)
            continue;
        tiles.clear();
        last = decodeContent(child, child, tileCount, tiles, detail);
        if (last == LayerDataResult::fatal || last == LayerDataResult::unknownCompression)
            break;
    }
    if (last != LayerDataResult::ok)
        tiles.clear();
    return last;
}

mxml_node_t* lastDataElement(mxml_node_t* layerElement)
{
    mxml_node_t* last = nullptr;
    for (mxml_node_t* child = mxmlGetFirstChild(layerElement); child; child = mxmlGetNextSibling(child)) {
        const char* name = mxmlGetElement(child);
        if (name && std::strcmp(name, "data") == 0)
            last = child;
    }
    return last;
}

LayerDataResult decodeChunkData(mxml_node_t* dataElement, mxml_node_t* chunkElement, size_t tileCount,
                                std::vector<uint32_t>& tiles, LayerDataDetail& detail)
{
    tiles.clear();
    const LayerDataResult result = decodeContent(dataElement, chunkElement, tileCount, tiles, detail);
    if (result != LayerDataResult::ok)
        tiles.clear();
    return result;
}

bool base64Decode(const char* text, size_t length, std::vector<uint8_t>& decoded)
{
    const size_t size = (length / 4) * 3;
    try {
        decoded.assign(size, 0);
    } catch (const std::bad_alloc&) {
        reportMessage(kBase64NoMemory, size);
        decoded.clear();
        return false;
    }
    size_t p = 0;
    size_t o = 0;
    while (p < length) {
        int v[4];
        bool valid = p + 4 <= length;
        for (size_t k = 0; valid && k < 4; ++k) {
            v[k] = base64Value(static_cast<unsigned char>(text[p + k]));
            valid = v[k] >= 0;
        }
        if (!valid) {
            ++p;
            continue;
        }
        const uint32_t group =
            (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        decoded[o] = static_cast<uint8_t>(group >> 16);
        decoded[o + 1] = static_cast<uint8_t>(group >> 8);
        decoded[o + 2] = static_cast<uint8_t>(group);
        p += 4;
        o += 3;
    }
    decoded.resize(o);
    return true;
}

template <typename Element>
bool decompressBlock(Compression compression, const uint8_t* data, size_t length, size_t maxLength,
                     std::vector<Element>& out, size_t& producedLength)
{
    out.clear();
    producedLength = 0;
    switch (compression) {
    case Compression::zstd:
        return decompressZstd(data, length, maxLength, out, producedLength);
    case Compression::gzip:
        return inflateLayer(ZlibWrapper::gzip, data, length, maxLength, out, producedLength);
    case Compression::zlib:
        break;
    }
    return inflateLayer(ZlibWrapper::zlib, data, length, maxLength, out, producedLength);
}

template bool decompressBlock<uint8_t>(Compression, const uint8_t*, size_t, size_t, std::vector<uint8_t>&,
                                       size_t&);
template bool decompressBlock<uint32_t>(Compression, const uint8_t*, size_t, size_t, std::vector<uint32_t>&,
                                        size_t&);

bool parseCsvValues(const char* text, std::vector<uint32_t>& values, size_t capacity)
{
    // Fields are runs of characters other than commas; line ends count as
    // blanks, which drop out like any other character before the digits.
    const char* p = text;
    while (*p && values.size() < capacity) {
        if (*p == ',') {
            ++p;
            continue;
        }
        const char* end = p;
        while (*end && *end != ',')
            ++end;
        uint32_t value = 0;
        if (!fieldValue(p, end, value))
            return false;
        values.push_back(value);
        p = end;
    }
    return true;
}
