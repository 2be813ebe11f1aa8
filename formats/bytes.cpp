#include "bytes.h"

#include "bigendian.h"

#include <algorithm>
#include <cstdint>

#include <zlib.h>

bool bigEndian32At(ByteView view, uint64_t offset, uint32_t& value)
{
    if (!hasBytes(view, offset, 4))
        return false;
    value = loadBigEndian32(view.data + offset);
    return true;
}

bool littleEndian32At(ByteView view, uint64_t offset, uint32_t& value)
{
    if (!hasBytes(view, offset, 4))
        return false;
    const uint8_t* p = view.data + offset;
    value = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    return true;
}

InflateOutcome inflateExactly(ByteView block, size_t expectedLength, std::vector<uint8_t>& out)
{
    out.clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return InflateOutcome::corrupt;
    // One spare byte past the expected length tells a longer stream apart.
    // The buffer grows only as the stream delivers bytes, so a length read
    // from a damaged file never allocates on its own.
    const size_t limit = expectedLength + 1;
    out.resize(std::min<size_t>(limit, 64 * 1024));
    size_t consumed = 0;
    size_t produced = 0;
    InflateOutcome outcome = InflateOutcome::ok;
    for (;;) {
        if (produced == out.size())
            out.resize(std::min(limit, out.size() * 2));
        const size_t inChunk = std::min<size_t>(block.size - consumed, 1u << 30);
        const size_t outChunk = std::min<size_t>(out.size() - produced, 1u << 30);
        stream.next_in = const_cast<Bytef*>(block.data + consumed);
        stream.avail_in = static_cast<uInt>(inChunk);
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(outChunk);
        const int status = inflate(&stream, Z_NO_FLUSH);
        consumed += inChunk - stream.avail_in;
        produced += outChunk - stream.avail_out;
        if (produced > expectedLength) {
            outcome = InflateOutcome::tooLong;
            break;
        }
        if (status == Z_STREAM_END) {
            if (produced < expectedLength)
                outcome = InflateOutcome::tooShort;
            else if (consumed != block.size)
                outcome = InflateOutcome::trailingBytes;
            break;
        }
        // No progress was possible with output space left: the input ran out.
        if (status == Z_BUF_ERROR) {
            outcome = InflateOutcome::truncated;
            break;
        }
        if (status != Z_OK) {
            outcome = InflateOutcome::corrupt;
            break;
        }
    }
    inflateEnd(&stream);
    out.resize(outcome == InflateOutcome::tooLong ? 0 : produced);
    return outcome;
}

const char* describeInflateOutcome(InflateOutcome outcome)
{
    switch (outcome) {
    case InflateOutcome::ok:
        return "inflates";
    case InflateOutcome::corrupt:
        return "does not inflate (not a zlib stream, or damaged)";
    case InflateOutcome::truncated:
        return "ends before its zlib stream does";
    case InflateOutcome::tooLong:
        return "inflates to more bytes than its length says";
    case InflateOutcome::tooShort:
        return "inflates to fewer bytes than its length says";
    case InflateOutcome::trailingBytes:
        return "holds bytes after the end of its zlib stream";
    }
    return "does not inflate";
}
