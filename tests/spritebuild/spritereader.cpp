/*
 * Turns the bytes of a sprite file into a SpriteView and describes in words how two views differ.
 * decodeSprite has decodeSpriteFile read the bytes, reports its violations as test failures and
 * copies the decoded record across. emptySprite and setName build an expected view, which
 * spriteDifferences compares with an actual one, returning an empty string when they agree.
 */
#include "spritereader.h"

#include <gtest/gtest.h>
#include <sstream>

#include "spritefilereader.h"

// Stops at the first NUL; a field without one gives all its bytes.
std::string SpriteView::name() const
{
    std::string text;
    for (uint8_t byte : nameBytes) {
        if (byte == 0)
            break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

// Text beyond 32 bytes is cut, and text of exactly 32 leaves no NUL.
void SpriteView::setName(const std::string& text)
{
    nameBytes.assign(32, 0);
    for (size_t i = 0; i < text.size() && i < 32; ++i)
        nameBytes[i] = static_cast<uint8_t>(text[i]);
}

bool decodeSprite(const Bytes& file, SpriteView& sprite)
{
    DecodedSprite decoded;
    FormatReport report;
    decodeSpriteFile(viewOf(file), decoded, report);
    // ADD_FAILURE does not end the function, so the fields are copied even after a violation.
    for (const Violation& violation : report.violations)
        ADD_FAILURE() << "offset " << violation.offset << ": " << violation.what;
    sprite.magic = decoded.magic;
    for (int i = 0; i < 6; ++i)
        sprite.header[i] = decoded.headerWords[i];
    for (int d = 0; d < 32; ++d) {
        for (int k = 0; k < 8; ++k) {
            const DecodedSpriteFrame& frame = decoded.directions[d].frames[k];
            sprite.frames[d][k] = FrameView{frame.value1, frame.value2, frame.value3, frame.value4};
        }
        sprite.frameCount[d] = decoded.directions[d].frameCount;
    }
    // The fill behind the name is kept too, so that spriteDifferences can notice stale bytes
    // there.
    sprite.nameBytes.assign(decoded.nameField, decoded.nameField + sizeof decoded.nameField);
    sprite.param1 = decoded.param1;
    sprite.param2 = decoded.param2;
    // The result reflects the size alone, not the violations: 28 header bytes, 32 directions of
    // 132, a 32-byte name and two 4-byte params make 4292.
    return file.size() == 4292;
}

SpriteView emptySprite()
{
    SpriteView sprite;
    sprite.magic = 0x00FF20EF;
    sprite.header[5] = 1;
    for (auto& direction : sprite.frames)
        for (auto& frame : direction)
            frame.value1 = 50;
    sprite.nameBytes.assign(32, 0);
    return sprite;
}

std::string spriteDifferences(const SpriteView& expected, const SpriteView& actual)
{
    std::ostringstream out;
    auto field = [&](const std::string& what, long long want, long long got) {
        if (want != got)
            out << what << ": expected " << want << ", got " << got << "\n";
    };
    field("magic", expected.magic, actual.magic);
    for (int i = 0; i < 6; ++i)
        field("header word " + std::to_string(i), expected.header[i], actual.header[i]);
    for (int d = 0; d < 32; ++d) {
        for (int k = 0; k < 8; ++k) {
            const std::string at = "direction " + std::to_string(d) + " frame " + std::to_string(k);
            const FrameView& want = expected.frames[d][k];
            const FrameView& got = actual.frames[d][k];
            field(at + " value1", want.value1, got.value1);
            field(at + " value2", want.value2, got.value2);
            field(at + " value3", want.value3, got.value3);
            field(at + " value4", want.value4, got.value4);
        }
        field("direction " + std::to_string(d) + " frameCount", expected.frameCount[d], actual.frameCount[d]);
    }
    if (expected.nameBytes != actual.nameBytes)
        out << "name: expected \"" << expected.name() << "\", got \"" << actual.name() << "\" (or its fill differs)\n";
    field("param1", expected.param1, actual.param1);
    field("param2", expected.param2, actual.param2);
    return out.str();
}
