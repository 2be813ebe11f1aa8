// Layer data decoding: a TMX layer's data element, in base64, base64 with
// zlib or CSV form, becomes the layer's width x height global tile ids,
// exactly as the document holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <mxml.h>

struct ConverterState;

enum class LayerDataResult {
    ok,
    fatal,  // an unsupported form; its message has been printed
    noData,        // the layer has no data element
    corruptZlib,   // zlib data that does not inflate
    unknownEncoding,
    compressedCsv,
    tooShort,      // fewer than width x height tiles
    valueTooLarge, // a CSV value above 4294967295
};

// Decodes the last data element of layerElement into tiles (exactly
// width x height values on ok). tileCount is width x height, already checked
// to fit the format. encoding is set to the offending encoding for
// unknownEncoding.
LayerDataResult decodeLayerData(mxml_node_t* layerElement, size_t tileCount,
                                std::vector<uint32_t>& tiles, const char*& encoding);

// Decodes length characters of base64 text into decoded (replacing its
// contents): groups of four characters of the alphabet, "=" counting as 0
// wherever it stands, three bytes per group; a character outside the
// alphabet makes the decoder slide on by one. False, after its message, when
// the buffer cannot be had.
bool base64Decode(const char* text, size_t length, std::vector<uint8_t>& decoded);

// Inflates a zlib stream into the storage of out (replacing its contents),
// never producing more than maxLength bytes: data the layer does not need is
// never held, and memory is taken only as the stream delivers bytes. The
// number of bytes inflated is stored in inflatedLength; out holds them in
// its first bytes, its size rounded up to whole elements. A stream cut short
// gives the bytes inflated before the input ran out. False for a stream zlib
// cannot inflate (missing dictionary, corrupt data, no memory). Defined for
// uint8_t and uint32_t elements, so tiles inflate straight into a tile array.
template <typename Element>
bool inflateBlock(const uint8_t* data, size_t length, size_t maxLength, std::vector<Element>& out,
                  size_t& inflatedLength);

// Appends the comma-separated values of one text to values while it holds
// fewer than capacity. Empty fields give no value; a field's characters
// before its first digit are dropped and a field without a digit gives 0.
// False when a value does not fit 32 bits.
bool parseCsvValues(const char* text, std::vector<uint32_t>& values, size_t capacity);
