#include "layerdata.h"

#include "bigendian.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <zlib.h>

namespace {

const char kXmlEncodingMessage[] =
    "Fatal error: XML is not a supported tile encoding. Set layer format to "
    "\xC2\xBB" "Base64 zlib compressed" "\xC2\xAB" " in map properties and try again\n";
const char kGzipMessage[] =
    "gzip compression of layer data is not supported. Select zlib instead in map->map properties\n";
const char kUnsupportedMessage[] = "Unsupported layer format! Use zlib compressed Base64\n";

constexpr size_t kInflateStep = 65536;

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

struct DataElementResult {
    LayerDataResult result = LayerDataResult::ok;
    const char* encoding = nullptr;
};

DataElementResult withResult(LayerDataResult result)
{
    DataElementResult out;
    out.result = result;
    return out;
}

// The compressions a layer's data may name: none or zlib. Any other ends the
// run with the message that says which layer format to choose instead.
bool knownCompression(const char* compression)
{
    if (!compression || std::strcmp(compression, "zlib") == 0)
        return true;
    std::fputs(std::strcmp(compression, "gzip") == 0 ? kGzipMessage : kUnsupportedMessage, stderr);
    return false;
}

// The tile words of a layer's zlib stream, never more than the layer holds.
LayerDataResult inflateTiles(const std::vector<uint8_t>& bytes, size_t tileCount,
                             std::vector<uint32_t>& tiles)
{
    const size_t byteCount = tileCount * 4;
    size_t inflatedLength = 0;
    if (!inflateBlock(bytes.data(), bytes.size(), byteCount, tiles, inflatedLength))
        return LayerDataResult::corruptZlib;
    if (inflatedLength < byteCount) {
        tiles.clear();
        return LayerDataResult::tooShort;
    }
    littleEndianToHost(tiles);
    return LayerDataResult::ok;
}

// Base64 text: its first text node, decoded, then inflated when compressed.
DataElementResult decodeBase64Data(mxml_node_t* data, const char* compression, size_t tileCount,
                                   std::vector<uint32_t>& tiles)
{
    const char* text = mxmlGetText(data, nullptr);
    if (!text)
        text = "";
    std::vector<uint8_t> bytes;
    if (!base64Decode(text, std::strlen(text), bytes) || !knownCompression(compression))
        return withResult(LayerDataResult::fatal);
    if (compression)
        return withResult(inflateTiles(bytes, tileCount, tiles));
    if (bytes.size() < tileCount * 4)
        return withResult(LayerDataResult::tooShort);
    bytesToTiles(bytes, tileCount, tiles);
    return withResult(LayerDataResult::ok);
}

// CSV text: the values of every text node in turn, up to the layer's size.
DataElementResult decodeCsvData(mxml_node_t* data, const char* compression, size_t tileCount,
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
            return withResult(LayerDataResult::valueTooLarge);
    }
    if (!knownCompression(compression))
        return withResult(LayerDataResult::fatal);
    // CSV text has no byte length to inflate.
    if (compression)
        return withResult(LayerDataResult::compressedCsv);
    if (values.size() < tileCount)
        return withResult(LayerDataResult::tooShort);
    tiles.swap(values);
    return withResult(LayerDataResult::ok);
}

DataElementResult decodeDataElement(mxml_node_t* data, size_t tileCount, std::vector<uint32_t>& tiles)
{
    const char* encoding = mxmlElementGetAttr(data, "encoding");
    const char* compression = mxmlElementGetAttr(data, "compression");
    if (!encoding) {
        std::fputs(kXmlEncodingMessage, stderr);
        return withResult(LayerDataResult::fatal);
    }
    if (std::strcmp(encoding, "base64") == 0)
        return decodeBase64Data(data, compression, tileCount, tiles);
    if (std::strcmp(encoding, "csv") == 0)
        return decodeCsvData(data, compression, tileCount, tiles);
    DataElementResult out = withResult(LayerDataResult::unknownEncoding);
    out.encoding = encoding;
    return out;
}

}  // namespace

LayerDataResult decodeLayerData(mxml_node_t* layerElement, size_t tileCount,
                                std::vector<uint32_t>& tiles, const char*& encoding)
{
    // The last data element of the layer gives its tiles; every one of them
    // is decoded in turn, so an unsupported form anywhere ends the run.
    DataElementResult last;
    last.result = LayerDataResult::noData;
    for (mxml_node_t* child = mxmlGetFirstChild(layerElement); child; child = mxmlGetNextSibling(child)) {
        const char* name = mxmlGetElement(child);
        if (!name || std::strcmp(name, "data") != 0)
            continue;
        tiles.clear();
        last = decodeDataElement(child, tileCount, tiles);
        if (last.result == LayerDataResult::fatal)
            return last.result;
    }
    encoding = last.encoding;
    if (last.result != LayerDataResult::ok)
        tiles.clear();
    return last.result;
}

bool base64Decode(const char* text, size_t length, std::vector<uint8_t>& decoded)
{
    const size_t size = (length / 4) * 3;
    try {
        decoded.assign(size, 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "base64Decode(): Unable to malloc(%zu)\n", size);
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
        const uint32_t group = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) |
                               (uint32_t(v[2]) << 6) | uint32_t(v[3]);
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
bool inflateBlock(const uint8_t* data, size_t length, size_t maxLength, std::vector<Element>& out,
                  size_t& inflatedLength)
{
    out.clear();
    inflatedLength = 0;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(data);
    // zlib counts input in 32-bit units; decoded layer data is shorter than
    // its text, whose length is bounded by the document.
    zs.avail_in = static_cast<uInt>(std::min<size_t>(length, UINT32_MAX));
    // Deflate shrinks data by at most about 1032:1, so the stream cannot give
    // more than that: reserving it up front (or maxLength, if smaller) lets
    // the buffer grow in 65536-byte steps without moving.
    const size_t most = std::min(maxLength, length > SIZE_MAX / 1040 ? maxLength : length * 1040 + 64);
    bool ok = true;
    size_t produced = 0;
    try {
        out.reserve((most + sizeof(Element) - 1) / sizeof(Element));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    while (ok && produced < maxLength) {
        const size_t room = std::min(kInflateStep, maxLength - produced);
        try {
            out.resize((produced + room + sizeof(Element) - 1) / sizeof(Element));
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
        zs.avail_out = static_cast<uInt>(room);
        const int ret = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
            ok = false;
            break;
        }
        // Space left unwritten means the stream has ended or its input ran out.
        if (zs.avail_out != 0)
            break;
    }
    inflateEnd(&zs);
    if (!ok) {
        out.clear();
        return false;
    }
    out.resize((produced + sizeof(Element) - 1) / sizeof(Element));
    inflatedLength = produced;
    return true;
}

template bool inflateBlock<uint8_t>(const uint8_t*, size_t, size_t, std::vector<uint8_t>&, size_t&);
template bool inflateBlock<uint32_t>(const uint8_t*, size_t, size_t, std::vector<uint32_t>&, size_t&);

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
        const char* digit = p;
        while (digit < end && !(*digit >= '0' && *digit <= '9'))
            ++digit;
        uint64_t number = 0;
        for (; digit < end && *digit >= '0' && *digit <= '9'; ++digit) {
            number = number * 10 + static_cast<uint64_t>(*digit - '0');
            if (number > UINT32_MAX)
                return false;
        }
        values.push_back(static_cast<uint32_t>(number));
        p = end;
    }
    return true;
}
