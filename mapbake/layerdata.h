// Layer data decoding: a TMX layer's data element, in any of the forms the
// editor saves (CSV, base64 uncompressed or compressed with zlib, gzip or
// zstd, or one tile element per cell), becomes the layer's width x height
// global tile ids, exactly as the document holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <mxml.h>

enum class LayerDataResult {
    ok,
    fatal,               // no memory for the base64 bytes; its message has been printed
    noData,              // the layer has no data element
    unknownEncoding,     // detail.encoding names it
    unknownCompression,  // detail.compression names it
    damagedStream,       // compressed data that does not decompress whole
    compressedCsv,       // CSV text that names a compression
    compressedTiles,     // tile elements under a data element that names a compression
    tooShort,            // fewer than width x height tiles
    csvValueTooLarge,    // a CSV value above 4294967295
    gidTooLarge,         // a tile element's gid above 4294967295
};

// What a result other than ok is about: the data element's encoding and
// compression as the document gives them (null when absent).
struct LayerDataDetail {
    const char* encoding = nullptr;
    const char* compression = nullptr;
};

// Decodes the last data element of layerElement into tiles (exactly
// tileCount values on ok). tileCount is width x height, already checked to
// fit the format. An unknown compression, or no memory for base64 bytes,
// ends the decoding at the data element that has it.
LayerDataResult decodeLayerData(mxml_node_t* layerElement, size_t tileCount, std::vector<uint32_t>& tiles,
                                LayerDataDetail& detail);

// The last data element of a layer, or null.
mxml_node_t* lastDataElement(mxml_node_t* layerElement);

// Decodes one chunk of an infinite map's layer (a chunk element inside
// dataElement) into tiles, exactly tileCount values on ok: the chunk holds
// its tiles in the form its data element names, in any of the forms above.
// Never noData.
LayerDataResult decodeChunkData(mxml_node_t* dataElement, mxml_node_t* chunkElement, size_t tileCount,
                                std::vector<uint32_t>& tiles, LayerDataDetail& detail);

// Decodes length characters of base64 text into decoded (replacing its
// contents): groups of four characters of the alphabet, "=" counting as 0
// wherever it stands, three bytes per group; a character outside the
// alphabet makes the decoder slide on by one. False, after its message, when
// the buffer cannot be had.
bool base64Decode(const char* text, size_t length, std::vector<uint8_t>& decoded);

// The compressions a layer's base64 bytes may have: a zlib stream, a gzip
// stream (zlib's gzip wrapper) or a zstd frame.
enum class Compression { zlib, gzip, zstd };

// Decompresses a stream into the storage of out (replacing its contents),
// never producing more than maxLength bytes: data the layer does not need is
// never held, and memory is taken only as the stream delivers bytes. The
// number of bytes produced is stored in producedLength; out holds them in
// its first bytes, its size rounded up to whole elements. A stream that
// ends, or whose input runs out, before maxLength bytes gives the bytes
// produced so far. Once maxLength bytes are out, the stream must either end
// there whole, its check value verified, or go on (the rest is not read).
// False for a stream that cannot be decompressed (corrupt data, a missing
// dictionary, a wrong check value, an end cut off after maxLength bytes, no
// memory). Defined for uint8_t and uint32_t elements, so tiles decompress
// straight into a tile array.
template <typename Element>
bool decompressBlock(Compression compression, const uint8_t* data, size_t length, size_t maxLength,
                     std::vector<Element>& out, size_t& producedLength);

// Appends the comma-separated values of one text to values while it holds
// fewer than capacity. Empty fields give no value; a field's characters
// before its first digit are dropped and a field without a digit gives 0.
// False when a value does not fit 32 bits.
bool parseCsvValues(const char* text, std::vector<uint32_t>& values, size_t capacity);
