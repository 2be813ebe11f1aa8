// zlib blocks: every compressed block of the tool chain's formats is one
// complete zlib stream made at compression level 9, its length recorded by
// the format outside the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class DeflateResult {
    ok,
    tooLong,  // 2 GiB or more: block lengths are 32-bit signed words in every format
    initFailed,
    noMemory,
    deflateFailed,
};

// Compresses length bytes at level 9 into stream (replacing its contents)
// with one deflate call with Z_FINISH into a buffer sized by deflateBound,
// so the stream is always complete, also for data that does not shrink.
DeflateResult deflateWhole(const void* data, size_t length, std::vector<uint8_t>& stream);

// Why an inflation stopped.
enum class InflateResult {
    ended,         // the stream ended
    inputEnded,    // the input ran out before the stream ended
    limitReached,  // limit bytes came out and the stream had not ended
    corrupt,       // not a zlib stream, or damaged
    noMemory,
};

// The wrapper around a deflate stream: zlib's, which every block of the
// tool chain's formats has, or gzip's, which a map's layer data may have.
enum class ZlibWrapper { zlib, gzip };

// Inflates the stream at data[0, length), with the given wrapper, into the
// storage of out (replacing its contents), following the stream in chunks
// however long it is, never beyond limit bytes: out grows only as the stream
// delivers bytes, so a limit taken from a damaged file never allocates on
// its own. produced is the number of bytes out holds in its first bytes, its
// size rounded up to whole elements; consumed is the number of input bytes
// the stream took. Defined for uint8_t and uint32_t elements, so a map's
// tiles inflate straight into a tile array.
template <typename Element>
InflateResult inflateBoundedInto(ZlibWrapper wrapper, const uint8_t* data, size_t length, size_t limit,
                                 std::vector<Element>& out, size_t& produced, size_t& consumed);

// inflateBoundedInto for a zlib stream inflated into bytes: out's size is
// the number of bytes produced.
InflateResult inflateBounded(const uint8_t* data, size_t length, size_t limit, std::vector<uint8_t>& out,
                             size_t& consumed);
