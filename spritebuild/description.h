// The sprite description: a first line with a word and two integers, then
// "D" (direction start), "T" (frame) and "E" (direction end) lines. The text
// is read strictly sequentially, one character at a time, with the integer
// and white-space rules of the C library's scanf "%i" and "%s" conversions,
// because the lines' meaning depends on exactly which characters a scan
// consumes (a blank between two integers matches line ends too, and the
// character at which a scan stops is classified as if it began a line).
#pragma once

#include "spriteformat.h"

#include <cstdint>
#include <cstdio>

struct DescriptionReader {
    FILE* input = nullptr;
    const char* inputName = "";  // as given on the command line, for messages
    uint32_t line = 1;           // line of the next unread character
    bool readFailed = false;     // the input reported a read error
};

enum class Scan {
    matched,  // the item was read and stored
    noMatch,  // no item here: nothing stored, the stopping character unread
    refused,  // the item does not fit the record; the message is printed
};

// The white space of scanf in the C locale, which every scan skips.
bool isScanSpace(int c);

// Reads one integer as "%i" does: white space (line ends included) is
// skipped, then an optional sign and a hexadecimal number after 0x or 0X,
// an octal number after a leading 0, a decimal one otherwise. "0x" without
// a hexadecimal digit reads as 0 with the x consumed, as the C library does.
// A sign without digits is consumed. Values outside the 32-bit signed range
// are refused.
Scan scanInteger(DescriptionReader& reader, int32_t& value);

// Reads one word as "%s" does (white space skipped, then a run of non-white
// characters) into name, NUL-terminated; words longer than 31 characters
// are refused.
Scan scanWord(DescriptionReader& reader, char (&name)[kSpriteNameSize]);

// Zero fill, then the magic, the header words and the default frames.
void fillDefaults(SpriteFile& sprite);

// Fills sprite from its defaults and the whole description. False, after
// one message, when the description does not fit the record or the input
// cannot be read. firstLine is the line of the input's next character, for
// an input whose leading blank lines were already read.
bool readDescription(FILE* input, const char* inputName, SpriteFile& sprite, uint32_t firstLine = 1);

// True when some direction has a frame: a description closes at least one
// direction that holds a "T" line with its "E" line.
bool definesFrame(const SpriteFile& sprite);
