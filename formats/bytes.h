// Bounded access to a file held in memory: every read is checked against the
// end of the file before it happens, since every length and offset in these
// formats comes from the file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ByteView {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

inline ByteView viewOf(const std::vector<uint8_t>& bytes)
{
    return ByteView{bytes.data(), bytes.size()};
}

// True when count bytes starting at offset lie inside the view.
inline bool hasBytes(ByteView view, uint64_t offset, uint64_t count)
{
    return offset <= view.size && count <= view.size - offset;
}

// The part of view from offset on, count bytes long; the caller has checked
// hasBytes.
inline ByteView subView(ByteView view, uint64_t offset, uint64_t count)
{
    return ByteView{view.data + offset, static_cast<size_t>(count)};
}

// A 32-bit word stored most significant byte first (map, table, archive);
// false when it would lie beyond the end.
bool bigEndian32At(ByteView view, uint64_t offset, uint32_t& value);

// A 32-bit word stored least significant byte first, as the sprite file
// holds it on the little-endian hosts the tools are built for.
bool littleEndian32At(ByteView view, uint64_t offset, uint32_t& value);

enum class InflateOutcome {
    ok,             // one complete stream, exactly expectedLength bytes, nothing after it
    corrupt,        // not a zlib stream, or damaged
    truncated,      // the block ends before the stream does
    tooLong,        // the stream holds more than expectedLength bytes
    tooShort,       // the stream ends before expectedLength bytes
    trailingBytes,  // the stream ends before the block does
};

// Inflates the zlib stream that fills block into out, which never grows
// beyond expectedLength bytes, however much the stream would give.
InflateOutcome inflateExactly(ByteView block, size_t expectedLength, std::vector<uint8_t>& out);

// A short phrase for an outcome other than ok, for violation texts:
// "does not inflate", "ends before its zlib stream does", ...
const char* describeInflateOutcome(InflateOutcome outcome);
