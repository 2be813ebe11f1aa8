#include "zblock.h"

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
    try {
        stream.resize(bound);
    } catch (const std::bad_alloc&) {
        deflateEnd(&zs);
        return DeflateResult::noMemory;
    }
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = stream.data();
    zs.avail_out = static_cast<uInt>(bound);
    const int result = deflate(&zs, Z_FINISH);
    const size_t produced = bound - zs.avail_out;
    deflateEnd(&zs);
    if (result != Z_STREAM_END) {
        stream.clear();
        return DeflateResult::deflateFailed;
    }
    // Keep only the stream: a block may wait in memory until it is written.
    stream.resize(produced);
    stream.shrink_to_fit();
    return DeflateResult::ok;
}
