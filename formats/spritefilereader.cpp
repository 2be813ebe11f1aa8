/*
 * Decodes a fixed-size sprite record by computing each field's offset from the SpriteFile layout
 * and reading it from the file's bytes. A broken rule adds a violation but doesn't end the
 * decoding, so one pass can report several. Fields that a short file doesn't reach keep the zeros
 * set at the start.
 */
#include "spritefilereader.h"

#include <cstring>

namespace {

int32_t signedWordAt(ByteView file, uint64_t offset)
{
    // The read's result is ignored, so this 0 is what a field past the end yields.
    uint32_t word = 0;
    littleEndian32At(file, offset, word);
    return static_cast<int32_t>(word);
}

}  // namespace

bool decodeSpriteFile(ByteView file, DecodedSprite& sprite, FormatReport& report)
{
    sprite = DecodedSprite();
    // The report may already hold violations, so success is judged by whether the count grew
    // during this call.
    const size_t before = report.violations.size();
    if (file.size < kSpriteFileSize)
        addViolation(report, file.size, "the file ends after %zu bytes; a sprite file is %zu bytes",
                     file.size, kSpriteFileSize);
    else if (file.size > kSpriteFileSize)
        addViolation(report, kSpriteFileSize, "%zu bytes follow the %zu-byte sprite record",
                     file.size - kSpriteFileSize, kSpriteFileSize);

    littleEndian32At(file, offsetof(SpriteFile, magic), sprite.magic);
    // Without the hasBytes test, a file under 4 bytes would also be blamed for a magic of 0.
    if (hasBytes(file, offsetof(SpriteFile, magic), 4) && sprite.magic != kSpriteMagic)
        addViolation(report, offsetof(SpriteFile, magic), "magic 0x%08X is not the sprite file's 0x%08X",
                     sprite.magic, kSpriteMagic);
    for (int i = 0; i < kSpriteHeaderWords; ++i) {
        const uint64_t at = offsetof(SpriteFile, headerWords) + 4 * static_cast<uint64_t>(i);
        // Offsets rise with i, so once one word is out of reach the later ones are too.
        if (!littleEndian32At(file, at, sprite.headerWords[i]))
            break;
        if (sprite.headerWords[i] != kSpriteHeaderValues[i])
            addViolation(report, at, "header word %d is %u, not %u", i, sprite.headerWords[i],
                         kSpriteHeaderValues[i]);
    }
    for (int d = 0; d < kSpriteDirections; ++d) {
        DecodedSpriteDirection& direction = sprite.directions[d];
        const uint64_t at =
            offsetof(SpriteFile, directions) + sizeof(SpriteDirection) * static_cast<uint64_t>(d);
        for (int k = 0; k < kSpriteFrames; ++k) {
            // For d = 2 and k = 3 this skips two whole directions, then three frames within the
            // third.
            const uint64_t frame =
                at + offsetof(SpriteDirection, frames) + sizeof(SpriteFrame) * static_cast<uint64_t>(k);
            direction.frames[k].value1 = signedWordAt(file, frame + offsetof(SpriteFrame, value1));
            direction.frames[k].value2 = signedWordAt(file, frame + offsetof(SpriteFrame, value2));
            direction.frames[k].value3 = signedWordAt(file, frame + offsetof(SpriteFrame, value3));
            direction.frames[k].value4 = signedWordAt(file, frame + offsetof(SpriteFrame, value4));
        }
        const uint64_t count = at + offsetof(SpriteDirection, frameCount);
        // A count equal to kSpriteFrames is valid. A larger one is reported but stored as read, so
        // it can't serve as an index bound for frames.
        if (littleEndian32At(file, count, direction.frameCount) && direction.frameCount > kSpriteFrames)
            addViolation(report, count,
                         "direction %d: frameCount %u is more than the %d frames a direction holds", d,
                         direction.frameCount, kSpriteFrames);
    }
    // The name is taken whole or not at all: if the file ends inside the field, nameField stays
    // zero and name stays empty.
    if (hasBytes(file, offsetof(SpriteFile, name), kSpriteNameSize)) {
        std::memcpy(sprite.nameField, file.data + offsetof(SpriteFile, name), kSpriteNameSize);
        // The search is bounded because the field may lack a NUL; length then equals
        // kSpriteNameSize, and name still receives all the bytes.
        const size_t length = strnlen(reinterpret_cast<const char*>(sprite.nameField), kSpriteNameSize);
        sprite.name.assign(reinterpret_cast<const char*>(sprite.nameField), length);
        if (length == kSpriteNameSize)
            addViolation(report, offsetof(SpriteFile, name), "the name \"%s\" has no NUL in its %d bytes",
                         escapedText(sprite.name).c_str(), kSpriteNameSize);
    }
    sprite.param1 = signedWordAt(file, offsetof(SpriteFile, param1));
    sprite.param2 = signedWordAt(file, offsetof(SpriteFile, param2));
    return report.violations.size() == before;
}
