#include "section.h"

#include "bigendian.h"
#include "inputfile.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "zblock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeedEscape = '<';
constexpr uint8_t kCommentStart = '#';

void fillHeader(CompiledSection& section, const std::string& name, size_t entryCount, size_t stringsLength)
{
    // Every length here is below 2^31: deflateBlock refuses larger blocks,
    // and there are never more entries than bytes in the strings block.
    uint8_t* header = section.header;
    std::memset(header, 0, kSectionHeaderSize);
    storeBigEndian32(header + offsetof(SectionHeader, entryCount), static_cast<uint32_t>(entryCount));
    storeBigEndian32(header + offsetof(SectionHeader, packedStringsLength),
                     static_cast<uint32_t>(section.packedStrings.size()));
    storeBigEndian32(header + offsetof(SectionHeader, stringsLength), static_cast<uint32_t>(stringsLength));
    storeBigEndian32(header + offsetof(SectionHeader, packedIndexLength),
                     static_cast<uint32_t>(section.packedIndex.size()));
    // The name is cut so that its last byte stays NUL for the reader.
    std::memcpy(header + offsetof(SectionHeader, name), name.data(),
                std::min(name.size(), kSectionNameSize - 1));
}

// Turns the section text into the strings block in place and builds its
// index: everything a record needs but the compression.
CompileResult indexSectionText(std::vector<uint8_t>& text, size_t length, size_t& entryCount,
                               size_t& stringsLength, std::vector<uint8_t>& index)
{
    if (holdsMarkBytes(text.data(), length))
        return CompileResult::markBytes;
    stringsLength = tokeniseSection(text.data(), length, entryCount);
    if (!scanIndex(text.data(), stringsLength, entryCount, index))
        return CompileResult::noMemory;
    return CompileResult::ok;
}

PackedBlock packBlock(const uint8_t* data, size_t length)
{
    PackedBlock block;
    block.result = deflateWhole(data, length, block.stream);
    return block;
}

// The stream of a block handed to the pool, once it is done; false after
// the compressor's message when there is none.
void reportSectionMessage(SectionMessage message, const std::string& name);

bool takeBlock(std::future<PackedBlock>& job, size_t length, std::vector<uint8_t>& stream,
               const std::string& name)
{
    // The pool had no memory to take the job.
    if (!job.valid())
        return reportDeflateResult(DeflateResult::noMemory, length);
    PackedBlock block = job.get();
    if (block.result == DeflateResult::tooLong)
        reportSectionMessage(SectionMessage::tooLarge, name);
    if (!reportDeflateResult(block.result, length))
        return false;
    stream = std::move(block.stream);
    return true;
}

void reportSectionMessage(SectionMessage message, const std::string& name)
{
    switch (message) {
    case SectionMessage::none:
        break;
    case SectionMessage::unableToOpen:
        reportMessage(kUnableToOpenSection, name.c_str());
        break;
    case SectionMessage::noMemory:
        reportMessage("Unable to compile section %s: not enough memory\n", name.c_str());
        break;
    case SectionMessage::markBytes:
        reportMessage("Unable to compile section %s: it holds a byte 0x00 or 0x01\n", name.c_str());
        break;
    case SectionMessage::tooLarge:
        reportMessage("Unable to compile section %s: a block would be 2 GiB or more\n", name.c_str());
        break;
    }
}

PendingSection failedSection(const std::string& name, SectionMessage message)
{
    PendingSection section;
    section.name = name;
    section.outcome = SectionResult::failed;
    section.message = message;
    return section;
}

}  // namespace

bool holdsMarkBytes(const uint8_t* text, size_t length)
{
    return length > 0 && (std::memchr(text, kValueEnd, length) != nullptr ||
                          std::memchr(text, kTabMark, length) != nullptr);
}

size_t tokeniseSection(uint8_t* text, size_t length, size_t& entryCount)
{
    bool lineStarted = false;
    bool inComment = false;
    bool tabSeen = false;
    size_t count = 0;
    size_t out = 0;
    for (size_t in = 0; in < length; ++in) {
        uint8_t c = text[in];
        // A CR LF pair is one line end; any other CR is an ordinary byte.
        if (c == kCarriageReturn && in + 1 < length && text[in + 1] == kLineFeed) {
            c = kLineFeed;
            ++in;
        }
        if (c == kTab) {
            // Only the first TAB of a line splits key from value.
            if (!inComment && !tabSeen) {
                text[out++] = kTabMark;
                tabSeen = true;
            }
            lineStarted = true;
        } else if (c == kLineFeed) {
            // A line without a TAB ends nothing: what it kept runs on into
            // the next key.
            if (tabSeen) {
                text[out++] = kValueEnd;
                ++count;
                tabSeen = false;
            }
            inComment = false;
            lineStarted = false;
        } else if (c == kLineFeedEscape) {
            // Written on comment lines too, where it fronts the next key.
            text[out++] = kLineFeed;
            lineStarted = true;
        } else if (c == kCommentStart && !lineStarted) {
            inComment = true;
        } else if (!inComment) {
            text[out++] = c;
            lineStarted = true;
        }
    }
    // The closing NUL; it ends the value of a last line that has its TAB but
    // no line feed.
    text[out++] = kValueEnd;
    if (tabSeen)
        ++count;
    entryCount = count;
    return out;
}

bool scanIndex(uint8_t* text, size_t length, size_t entryCount, std::vector<uint8_t>& index)
{
    try {
        index.assign(entryCount * kIndexEntrySize, 0);
    } catch (const std::bad_alloc&) {
        index.clear();
        return false;
    }
    // The first key starts at offset 0, which assign has already stored.
    size_t entry = 0;
    uint32_t sum = 0;
    for (size_t p = 0; p < length; ++p) {
        const uint8_t b = text[p];
        if (b == kValueEnd) {
            ++entry;
            sum = 0;
            if (entry < entryCount)
                storeBigEndian32(&index[entry * kIndexEntrySize + offsetof(IndexEntry, keyOffset)],
                                 static_cast<uint32_t>(p + 1));
        } else if (b == kTabMark) {
            // The key's hash is the running sum at its TAB; the sum goes on
            // over the value but is reset, unused, at the value's end.
            if (entry < entryCount) {
                uint8_t* record = &index[entry * kIndexEntrySize];
                storeBigEndian32(record + offsetof(IndexEntry, keyHash), sum);
                storeBigEndian32(record + offsetof(IndexEntry, valueOffset), static_cast<uint32_t>(p + 1));
            }
            text[p] = 0;
        } else {
            sum = addToKeySum(sum, b);
        }
    }
    return true;
}

bool reportDeflateResult(DeflateResult result, size_t length)
{
    switch (result) {
    case DeflateResult::ok:
        return true;
    case DeflateResult::tooLong:  // the section names itself in its message
        return false;
    case DeflateResult::initFailed:
        reportMessage(kDeflateInitFailed);
        return false;
    case DeflateResult::noMemory:
        // Names the length of the data, not the size of the buffer asked for.
        reportMessage(kMallocFailed, static_cast<long long>(length));
        return false;
    case DeflateResult::deflateFailed:
        reportMessage(kDeflateFailed);
        return false;
    }
    return false;
}

DeflateResult deflateBlock(const void* data, size_t length, std::vector<uint8_t>& block)
{
    const DeflateResult result = deflateWhole(data, length, block);
    reportDeflateResult(result, length);
    return result;
}

CompileResult compileSectionText(const std::string& name, std::vector<uint8_t>& text, size_t length,
                                 CompiledSection& section)
{
    size_t entryCount = 0;
    size_t stringsLength = 0;
    std::vector<uint8_t> index;
    const CompileResult indexed = indexSectionText(text, length, entryCount, stringsLength, index);
    if (indexed != CompileResult::ok)
        return indexed;
    DeflateResult packed = deflateBlock(text.data(), stringsLength, section.packedStrings);
    if (packed == DeflateResult::ok)
        packed = deflateBlock(index.data(), index.size(), section.packedIndex);
    if (packed == DeflateResult::tooLong)
        return CompileResult::tooLarge;
    if (packed != DeflateResult::ok)
        return CompileResult::deflateFailed;
    fillHeader(section, name, entryCount, stringsLength);
    return CompileResult::ok;
}

ReadResult readSectionText(FILE* file, size_t length, std::vector<uint8_t>& text, size_t& got)
{
    got = 0;
    try {
        text.assign(length + 1, 0);
    } catch (const std::bad_alloc&) {
        return ReadResult::noMemory;
    }
    got = std::fread(text.data(), 1, length, file);
    return std::ferror(file) ? ReadResult::readError : ReadResult::ok;
}

bool sectionNameFits(const std::string& name)
{
    return name.size() < kSectionNameSize;
}

PendingSection startSection(const std::string& directory, const DirEntry& entry, const OutputFile& table,
                            WorkPool& pool)
{
    PendingSection section;
    section.name = entry.name;
    // Anything but a regular file (a subdirectory, a FIFO, a device, a
    // dangling link) is never opened, so the walk can neither block nor
    // read a device; it is reported and left out.
    if (!entry.isRegular) {
        section.message = SectionMessage::unableToOpen;
        return section;
    }
    struct stat info {};
    FileHandle file;
    if (openRegularFile(joinPath(directory, entry.name).c_str(), file, info) != OpenResult::opened)
        return failedSection(entry.name, SectionMessage::unableToOpen);
    // The table file may lie in the source directory; it is never a section.
    if (isOutputFile(table, info.st_dev, info.st_ino))
        return section;
    std::vector<uint8_t> text;
    size_t length = 0;
    const ReadResult read = readSectionText(file.get(), static_cast<size_t>(info.st_size), text, length);
    file.reset();
    if (read == ReadResult::readError)
        return failedSection(entry.name, SectionMessage::unableToOpen);
    if (read == ReadResult::noMemory)
        return failedSection(entry.name, SectionMessage::noMemory);

    std::vector<uint8_t> index;
    switch (indexSectionText(text, length, section.entryCount, section.stringsLength, index)) {
    case CompileResult::ok:
        break;
    case CompileResult::markBytes:
        return failedSection(entry.name, SectionMessage::markBytes);
    case CompileResult::noMemory:
    case CompileResult::tooLarge:
    case CompileResult::deflateFailed:  // nothing is compressed yet
        return failedSection(entry.name, SectionMessage::noMemory);
    }
    // Each block is its own job: the index block of a large section takes
    // the longer, and the two overlap. The jobs own what they compress and
    // release it as soon as they are done.
    section.indexLength = index.size();
    const size_t stringsLength = section.stringsLength;
    section.strings = submitJob(
        pool, [text = std::move(text), stringsLength]() { return packBlock(text.data(), stringsLength); });
    section.index =
        submitJob(pool, [index = std::move(index)]() { return packBlock(index.data(), index.size()); });
    section.outcome = SectionResult::written;
    return section;
}

SectionResult finishSection(PendingSection& section, OutputFile& table)
{
    if (section.outcome != SectionResult::written) {
        reportSectionMessage(section.message, section.name);
        return section.outcome;
    }
    // The strings block is reported first, and a failed one leaves the
    // index block unreported, as when the two are made one after the other.
    CompiledSection record;
    if (!takeBlock(section.strings, section.stringsLength, record.packedStrings, section.name) ||
        !takeBlock(section.index, section.indexLength, record.packedIndex, section.name))
        return SectionResult::failed;  // the compressor has said why
    fillHeader(record, section.name, section.entryCount, section.stringsLength);
    // Nothing reaches the table file before both blocks are compressed.
    if (!writeOutput(table, record.header, kSectionHeaderSize) ||
        !writeOutput(table, record.packedStrings.data(), record.packedStrings.size()) ||
        !writeOutput(table, record.packedIndex.data(), record.packedIndex.size()))
        return SectionResult::failed;
    reportMessage(kWroteSection, section.name.c_str());
    return SectionResult::written;
}

SectionResult compileSection(const std::string& directory, const DirEntry& entry, OutputFile& table)
{
    WorkPool here;  // without workers: both blocks are made on this thread
    PendingSection section = startSection(directory, entry, table, here);
    return finishSection(section, table);
}
