#include "description.h"

#include "diagnostics.h"

#include <cstring>

namespace {

// A discarded line is read as a line read into a 512-byte buffer reads it:
// at most 511 characters, stopping after the line feed.
constexpr int kDiscardLength = 511;

// Beyond this a magnitude is out of range anyway; stopping its growth keeps
// the arithmetic in 64 bits however many digits follow.
constexpr uint64_t kMagnitudeCap = uint64_t{1} << 32;

int nextChar(DescriptionReader& reader)
{
    if (reader.readFailed)
        return EOF;
    const int c = std::getc(reader.input);
    if (c == '\n')
        ++reader.line;
    else if (c == EOF && std::ferror(reader.input))
        reader.readFailed = true;
    return c;
}

void putBack(DescriptionReader& reader, int c)
{
    if (c == EOF)
        return;
    if (c == '\n')
        --reader.line;
    std::ungetc(c, reader.input);
}

// A blank or "\n" in a scan format: any run of white space, or none.
void skipWhiteSpace(DescriptionReader& reader)
{
    int c;
    do
        c = nextChar(reader);
    while (isScanSpace(c));
    putBack(reader, c);
}

int digitValue(int c, int base)
{
    int digit = -1;
    if (c >= '0' && c <= '9')
        digit = c - '0';
    else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
    return digit < base ? digit : -1;
}

void discardLine(DescriptionReader& reader)
{
    for (int i = 0; i < kDiscardLength; ++i) {
        const int c = nextChar(reader);
        if (c == EOF || c == '\n')
            break;
    }
}

// The first line: "%s %i %i\n". A field that the scan does not reach keeps
// its fill.
Scan scanFirstLine(DescriptionReader& reader, SpriteFile& sprite)
{
    Scan scan = scanWord(reader, sprite.name);
    if (scan == Scan::matched)
        scan = scanInteger(reader, sprite.param1);
    if (scan == Scan::matched)
        scan = scanInteger(reader, sprite.param2);
    if (scan == Scan::matched)
        skipWhiteSpace(reader);
    return scan;
}

// The rest of a "T" line: "%i %i\n" into the frame.
Scan scanFrame(DescriptionReader& reader, SpriteFrame& frame)
{
    Scan scan = scanInteger(reader, frame.value1);
    if (scan == Scan::matched)
        scan = scanInteger(reader, frame.value2);
    if (scan == Scan::matched)
        skipWhiteSpace(reader);
    return scan;
}

bool reportReadError(const DescriptionReader& reader)
{
    reportMessage("Unable to read %s\n", reader.inputName);
    return false;
}

}  // namespace

bool isScanSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

Scan scanInteger(DescriptionReader& reader, int32_t& value)
{
    skipWhiteSpace(reader);
    const uint32_t line = reader.line;
    int c = nextChar(reader);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = nextChar(reader);
    }
    int base = 10;
    bool haveDigits = false;
    if (c == '0') {
        haveDigits = true;
        c = nextChar(reader);
        if (c == 'x' || c == 'X') {
            base = 16;
            c = nextChar(reader);
        } else {
            base = 8;
        }
    }
    uint64_t magnitude = 0;
    for (int digit; (digit = digitValue(c, base)) >= 0; c = nextChar(reader)) {
        haveDigits = true;
        if (magnitude <= kMagnitudeCap)
            magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    putBack(reader, c);
    if (!haveDigits)
        return Scan::noMatch;
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (magnitude > limit) {
        reportMessage("%s:%u: integer outside -2147483648 to 2147483647\n", reader.inputName, line);
        return Scan::refused;
    }
    const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    value = static_cast<int32_t>(signedValue);
    return Scan::matched;
}

Scan scanWord(DescriptionReader& reader, char (&name)[kSpriteNameSize])
{
    skipWhiteSpace(reader);
    const uint32_t line = reader.line;
    int c = nextChar(reader);
    if (c == EOF)
        return Scan::noMatch;
    char word[kSpriteNameSize] = {};
    size_t length = 0;
    for (; c != EOF && !isScanSpace(c); c = nextChar(reader)) {
        if (length == kSpriteNameSize - 1) {
            reportMessage("%s:%u: name longer than %d characters\n", reader.inputName, line,
                          kSpriteNameSize - 1);
            return Scan::refused;
        }
        word[length++] = static_cast<char>(c);
    }
    putBack(reader, c);
    std::memcpy(name, word, sizeof word);
    return Scan::matched;
}

void fillDefaults(SpriteFile& sprite)
{
    std::memset(&sprite, 0, sizeof sprite);
    sprite.magic = kSpriteMagic;
    for (int i = 0; i < kSpriteHeaderWords; ++i)
        sprite.headerWords[i] = kSpriteHeaderValues[i];
    for (SpriteDirection& direction : sprite.directions)
        for (SpriteFrame& frame : direction.frames) {
            frame.value1 = kDefaultFrameValue1;
            frame.value2 = kDefaultFrameValue2;
        }
}

bool readDescription(FILE* input, const char* inputName, SpriteFile& sprite, uint32_t firstLine)
{
    fillDefaults(sprite);
    DescriptionReader reader;
    reader.input = input;
    reader.inputName = inputName;
    reader.line = firstLine;

    // Whatever the first line lacks is simply not stored; only a refusal
    // or a read error ends the run.
    if (scanFirstLine(reader, sprite) == Scan::refused)
        return false;
    if (reader.readFailed)
        return reportReadError(reader);

    // Directions are numbered by their "E" lines; "D" only restarts the
    // frames of the current one.
    uint32_t direction = 0;
    uint32_t frame = 0;
    for (int c; (c = nextChar(reader)) != EOF;) {
        switch (c) {
        case 'D':
            frame = 0;
            discardLine(reader);
            break;
        case 'T':
            if (direction >= kSpriteDirections) {
                reportMessage("%s:%u: more than %d directions\n", inputName, reader.line, kSpriteDirections);
                return false;
            }
            if (frame >= kSpriteFrames) {
                reportMessage("%s:%u: more than %d frames in a direction\n", inputName, reader.line,
                              kSpriteFrames);
                return false;
            }
            // The frame counts whether or not its integers could be read.
            if (scanFrame(reader, sprite.directions[direction].frames[frame]) == Scan::refused)
                return false;
            ++frame;
            break;
        case 'E':
            if (direction >= kSpriteDirections) {
                reportMessage("%s:%u: more than %d directions\n", inputName, reader.line, kSpriteDirections);
                return false;
            }
            sprite.directions[direction].frameCount = frame;
            ++direction;
            frame = 0;
            discardLine(reader);
            break;
        case '\n':
            break;
        default:
            discardLine(reader);
            break;
        }
        if (reader.readFailed)
            return reportReadError(reader);
    }
    if (reader.readFailed)
        return reportReadError(reader);
    return true;
}

bool definesFrame(const SpriteFile& sprite)
{
    for (const SpriteDirection& direction : sprite.directions)
        if (direction.frameCount > 0)
            return true;
    return false;
}
