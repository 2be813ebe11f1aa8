#include "zblock.h"

#include <algorithm>
#include <memory>
#include <new>
#include <zlib.h>

namespace {

// zlib counts input and output in 32-bit units; longer runs go in chunks.
constexpr size_t kMostPerCall = size_t{1} << 30;
// The first output buffer; it doubles from there as the stream needs.
constexpr size_t kFirstInflateChunk = 64 * 1024;

}  // namespace

DeflateResult deflateWhole(const void* data, size_t length, std::vector<uint8_t>& stream)
{
    stream.clear();
    if (length > INT32_MAX)  // block lengths are 32-bit words in every format
        return DeflateResult::tooLong;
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

template <typename Element>
InflateResult inflateBoundedInto(ZlibWrapper wrapper, const uint8_t* data, size_t length, size_t limit,
                                 std::vector<Element>& out, size_t& produced, size_t& consumed)
{
    out.clear();
    produced = 0;
    consumed = 0;
    z_stream zs{};
    // windowBits 15 reads the zlib wrapper, 15 + 16 the gzip wrapper only.
    if (inflateInit2(&zs, wrapper == ZlibWrapper::gzip ? MAX_WBITS + 16 : MAX_WBITS) != Z_OK)
        return InflateResult::corrupt;
    // The buffer grows only as the stream delivers bytes, so a limit taken
    // from a damaged file never allocates on its own.
    InflateResult result = InflateResult::ended;
    for (;;) {
        size_t room = std::min(limit, out.size() * sizeof(Element));
        if (produced == room) {
            if (produced == limit) {
                result = InflateResult::limitReached;
                break;
            }
            const size_t wanted = room > limit / 2 ? limit : std::max(room * 2, kFirstInflateChunk);
            try {
                out.resize((std::min(limit, wanted) + sizeof(Element) - 1) / sizeof(Element));
            } catch (const std::bad_alloc&) {
                result = InflateResult::noMemory;
                break;
            }
            room = std::min(limit, out.size() * sizeof(Element));
        }
        // zlib counts in 32-bit units: both sides are fed in chunks.
        const size_t inChunk = std::min<size_t>(length - consumed, kMostPerCall);
        const size_t outChunk = std::min<size_t>(room - produced, kMostPerCall);
        zs.next_in = const_cast<Bytef*>(data + consumed);
        zs.avail_in = static_cast<uInt>(inChunk);
        zs.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
        zs.avail_out = static_cast<uInt>(outChunk);
        const int status = inflate(&zs, Z_NO_FLUSH);
        consumed += inChunk - zs.avail_in;
        produced += outChunk - zs.avail_out;
        if (status == Z_STREAM_END) {
            result = InflateResult::ended;
            break;
        }
        // No progress was possible with output space left: the input ran out.
        if (status == Z_BUF_ERROR) {
            result = InflateResult::inputEnded;
            break;
        }
        if (status != Z_OK) {
            result = InflateResult::corrupt;
            break;
        }
    }
    inflateEnd(&zs);
    out.resize((produced + sizeof(Element) - 1) / sizeof(Element));
    return result;
}

template InflateResult inflateBoundedInto<uint8_t>(ZlibWrapper, const uint8_t*, size_t, size_t,
                                                   std::vector<uint8_t>&, size_t&, size_t&);
template InflateResult inflateBoundedInto<uint32_t>(ZlibWrapper, const uint8_t*, size_t, size_t,
                                                    std::vector<uint32_t>&, size_t&, size_t&);

InflateResult inflateBounded(const uint8_t* data, size_t length, size_t limit, std::vector<uint8_t>& out,
                             size_t& consumed)
{
    size_t produced = 0;
    return inflateBoundedInto(ZlibWrapper::zlib, data, length, limit, out, produced, consumed);
}
