// Compiles arbitrary bytes as section text and checks the record against
// what every reader of a table file relies on: both blocks inflate to their
// stated lengths, the strings block ends with NUL, and every index entry's
// offsets point into the strings block with the key's NUL just before its
// value.
#include "bigendian.h"
#include "section.h"

#include <cstdlib>
#include <vector>
#include <zlib.h>

namespace {

// The buffer has one spare byte so that a stream longer than expected shows up: for 12 expected
// bytes, a 13-byte result fits but fails the comparison, and a longer one makes uncompress fail.
// It also keeps the buffer non-empty when no bytes are expected.
bool inflateExactly(const std::vector<uint8_t>& stream, size_t expected, std::vector<uint8_t>& out)
{
    out.assign(expected + 1, 0);
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())) != Z_OK)
        return false;
    out.resize(length);
    return length == expected;
}

void check(bool condition)
{
    // Unlike assert, this still aborts when NDEBUG is defined.
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> text(data, data + size);
    text.push_back(0);
    CompiledSection section;
    const CompileResult result = compileSectionText("fuzz", text, size, section);
    // The only refusal accepted; any other result but ok aborts.
    if (result == CompileResult::markBytes)
        return 0;
    check(result == CompileResult::ok);

    const uint32_t entryCount = loadBigEndian32(section.header + offsetof(SectionHeader, entryCount));
    const uint32_t stringsLength = loadBigEndian32(section.header + offsetof(SectionHeader, stringsLength));
    check(loadBigEndian32(section.header + offsetof(SectionHeader, packedStringsLength)) ==
          section.packedStrings.size());
    check(loadBigEndian32(section.header + offsetof(SectionHeader, packedIndexLength)) ==
          section.packedIndex.size());
    check(section.header[kSectionHeaderSize - 1] == 0);
    // The lower bound is the closing NUL alone, which also makes strings.back() valid below; the
    // upper is the whole text plus that NUL.
    check(stringsLength >= 1 && stringsLength <= size + 1);

    std::vector<uint8_t> strings, index;
    check(inflateExactly(section.packedStrings, stringsLength, strings));
    check(inflateExactly(section.packedIndex, size_t{entryCount} * kIndexEntrySize, index));
    check(strings.back() == 0);
    uint32_t nextKey = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uint8_t* entry = &index[i * kIndexEntrySize];
        const uint32_t keyOffset = loadBigEndian32(entry + offsetof(IndexEntry, keyOffset));
        const uint32_t valueOffset = loadBigEndian32(entry + offsetof(IndexEntry, valueOffset));
        // These bounds come before any indexing: valueOffset is at least 1, so valueOffset - 1
        // cannot wrap. An empty first key has offsets 0 and 1.
        check(keyOffset == nextKey && keyOffset < valueOffset && valueOffset < stringsLength);
        check(strings[valueOffset - 1] == 0);
        uint32_t sum = 0;
        // Stops before the key's NUL: for "hp" at 0 with its value at 3, p takes 0 and 1.
        for (uint32_t p = keyOffset; p + 1 < valueOffset; ++p) {
            check(strings[p] != 0);
            sum = addToKeySum(sum, strings[p]);
        }
        check(loadBigEndian32(entry + offsetof(IndexEntry, keyHash)) == sum);
        uint32_t end = valueOffset;
        while (end < stringsLength && strings[end] != 0)
            ++end;
        check(end < stringsLength);
        // May equal stringsLength after the last entry; a further entry would then fail the offset
        // check.
        nextKey = end + 1;
    }
    return 0;
}
