#include "zblock.h"

#include <memory>
#include <new>
#include <zlib.h>

DeflateResult deflateWhole(const void* data, size_t length, std::vector<uint8_t>& stream)
{
    stream.clear();
    if (length > INT32_MAX)  // block lengths are 32-bit words in every format
        return DeflateResult::noMemory;
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK)
        return DeflateResult::initFailed;
    const uLong bound = deflateBound(&zs, static_cast<uLong>(length));
    // The working buffer is left uninitialised: zeroing it would touch every
    // page of a bound that is larger than the data, only to be overwritten.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bound]);
    if (!buffer) {
        deflateEnd(&zs);
        return DeflateResult::noMemory;
    }
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = buffer.get();
    zs.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&zs, Z_FINISH);
    const size_t produced = bound - zs.avail_out;
    deflateEnd(&zs);
    if (result != Z_STREAM_END)
        return DeflateResult::deflateFailed;
    // Keep only the stream, at its exact size: a block may wait in memory
    // until it is written.
    try {
        stream.assign(buffer.get(), buffer.get() + produced);
    } catch (const std::bad_alloc&) {
        return DeflateResult::noMemory;
    }
    return DeflateResult::ok;
}
