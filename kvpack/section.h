// The section compiler: one section file of TAB-separated key/value lines
// becomes one SectionRecord (header, compressed strings block, compressed
// index block) appended to the table file.
#pragma once

#include "dirlist.h"
#include "outputfile.h"
#include "tableformat.h"
#include "workpool.h"
#include "zblock.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

struct CompiledSection {
    uint8_t header[kSectionHeaderSize] = {};
    std::vector<uint8_t> packedStrings;
    std::vector<uint8_t> packedIndex;
};

enum class CompileResult { ok, markBytes, noMemory, tooLarge, deflateFailed };

// True when text holds a byte that the processed text uses as a mark
// (kValueEnd or kTabMark): such text cannot be told apart from its marks.
bool holdsMarkBytes(const uint8_t* text, size_t length);

// Reduces text[0, length) in place by the section line grammar and appends
// the closing NUL, so text must have room for length + 1 bytes; the result
// never grows beyond that because every input byte writes at most one byte.
// Returns the processed length and sets entryCount to the number of entries.
size_t tokeniseSection(uint8_t* text, size_t length, size_t& entryCount);

// Builds the index block (entryCount big-endian IndexEntry records) over the
// processed text and turns its TAB marks into NULs, which makes it the
// strings block. Never writes beyond entryCount entries. False when the
// index cannot be allocated.
bool scanIndex(uint8_t* text, size_t length, size_t entryCount, std::vector<uint8_t>& index);

// Compresses length bytes into one complete level-9 zlib stream in block.
// When the compressor fails prints its message; a block that is too long
// for the format is left to the caller to report, naming its section.
DeflateResult deflateBlock(const void* data, size_t length, std::vector<uint8_t>& block);

// Prints the compressor's message for a block of length bytes that did not
// compress; true (and silent) when result is ok, false and silent for a
// block too long for the format.
bool reportDeflateResult(DeflateResult result, size_t length);

// Compiles the section text text[0, length) into section; text must hold
// length + 1 bytes and is used as the working buffer. Prints only the
// compressor's messages.
CompileResult compileSectionText(const std::string& name, std::vector<uint8_t>& text, size_t length,
                                 CompiledSection& section);

enum class ReadResult { ok, noMemory, readError };

// Reads at most length bytes of file into text, sized length + 1, so that a
// file that grows while it is read never runs past the buffer; got is what
// was read (less when the file shrank).
ReadResult readSectionText(FILE* file, size_t length, std::vector<uint8_t>& text, size_t& got);

// True when name fits a section record's name field (kSectionNameSize - 1
// bytes and the NUL); a longer name is refused, never cut, so that two
// sections never share a name and a name is never cut inside a character.
bool sectionNameFits(const std::string& name);

enum class SectionResult {
    written,  // the record was appended
    skipped,  // not a regular file (reported), or the table file itself
    failed,   // a regular file that cannot be read, held in memory or compiled
              // (reported), or a failed write, which leaves table marked failed
};

// What a section that was left out or failed before compression says.
enum class SectionMessage { none, unableToOpen, noMemory, markBytes, tooLarge };

// One compressed block as a job of the pool hands it back.
struct PackedBlock {
    DeflateResult result = DeflateResult::noMemory;
    std::vector<uint8_t> stream;
};

// A listed entry on its way into the table: opened, read and indexed on the
// thread that walks the listing while the pool compresses its two blocks.
// Nothing is printed before the entry's turn in the listing's order comes,
// so the messages are those of a walk that does one entry after the other.
struct PendingSection {
    std::string name;
    // written while the blocks are compressed (a record may still fail to
    // come of them); skipped or failed with the message below.
    SectionResult outcome = SectionResult::skipped;
    SectionMessage message = SectionMessage::none;
    size_t entryCount = 0;
    size_t stringsLength = 0;
    size_t indexLength = 0;
    std::future<PackedBlock> strings;
    std::future<PackedBlock> index;
};

// Opens, reads and indexes the listed entry of directory and hands its two
// blocks to pool. Prints nothing; finishSection says what there is to say.
PendingSection startSection(const std::string& directory, const DirEntry& entry, const OutputFile& table,
                            WorkPool& pool);

// Waits for the blocks of section, prints its message and appends its
// record to table. A failed write leaves table marked failed.
SectionResult finishSection(PendingSection& section, OutputFile& table);

// Compiles the listed entry of directory and appends its record to table,
// all on the calling thread.
SectionResult compileSection(const std::string& directory, const DirEntry& entry, OutputFile& table);
