/*
 * Reads single words from a bounded view and inflates blocks whose exact length is known
 * beforehand. A failed read returns false and leaves the caller's value as it was, so a default
 * set earlier survives.
 */
#include "bytes.h"

#include <cstdint>

#include "bigendian.h"
#include "zblock.h"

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
    // The bytes 01 02 00 00 give 0x0201, which is 513.
    value = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    return true;
}

InflateOutcome inflateExactly(ByteView block, size_t expectedLength, std::vector<uint8_t>& out)
{
    // One spare byte past the expected length tells a longer stream apart.
    size_t consumed = 0;
    // expectedLength must be below SIZE_MAX, or the added byte would wrap the limit to 0.
    const InflateResult result = inflateBounded(block.data, block.size, expectedLength + 1, out, consumed);
    InflateOutcome outcome = InflateOutcome::corrupt;
    // The size is tested before the result, since a stream cut off at the limit is too long
    // however the inflation ended. With 10 bytes expected, 11 give tooLong and an ended stream of
    // 8 gives tooShort.
    if (out.size() > expectedLength)
        outcome = InflateOutcome::tooLong;
    else if (result == InflateResult::ended)
        outcome = out.size() < expectedLength ? InflateOutcome::tooShort
                  : consumed != block.size    ? InflateOutcome::trailingBytes
                                              : InflateOutcome::ok;
    else if (result == InflateResult::inputEnded)
        outcome = InflateOutcome::truncated;
    // Drops the spare byte with the rest, which keeps out within expectedLength.
    if (outcome == InflateOutcome::tooLong)
        out.clear();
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
