// zlib blocks: every compressed block of the tool chain's formats is one
// complete zlib stream made at compression level 9, its length recorded by
// the format outside the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class DeflateResult { ok, initFailed, noMemory, deflateFailed };

// Compresses length bytes at level 9 into stream (replacing its contents)
// with one deflate call with Z_FINISH into a buffer sized by deflateBound,
// so the stream is always complete, also for data that does not shrink.
DeflateResult deflateWhole(const void* data, size_t length, std::vector<uint8_t>& stream);
