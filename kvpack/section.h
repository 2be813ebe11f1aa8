// The section compiler: one section file of TAB-separated key/value lines
// becomes one SectionRecord (header, compressed strings block, compressed
// index block) appended to the table file.
#pragma once

#include "dirlist.h"
#include "outputfile.h"
#include "tableformat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct CompiledSection {
    uint8_t header[kSectionHeaderSize] = {};
    std::vector<uint8_t> packedStrings;
    std::vector<uint8_t> packedIndex;
};

enum class CompileResult { ok, markBytes, noMemory, deflateFailed };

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
// On failure prints the compressor's message and returns false.
bool deflateBlock(const void* data, size_t length, std::vector<uint8_t>& block);

// Compiles the section text text[0, length) into section; text must hold
// length + 1 bytes and is used as the working buffer. Prints only the
// compressor's messages.
CompileResult compileSectionText(const std::string& name, std::vector<uint8_t>& text,
                                 size_t length, CompiledSection& section);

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

// Compiles the listed entry of directory and appends its record to table.
SectionResult compileSection(const std::string& directory, const DirEntry& entry,
                             OutputFile& table);
