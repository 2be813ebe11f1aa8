#include "spritereader.h"

#include <sstream>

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

void SpriteView::setName(const std::string& text)
{
    nameBytes.assign(32, 0);
    for (size_t i = 0; i < text.size() && i < 32; ++i)
        nameBytes[i] = static_cast<uint8_t>(text[i]);
}

bool decodeSprite(const Bytes& file, SpriteView& sprite)
{
    if (file.size() != 4292)
        return false;
    auto word = [&](size_t offset) { return static_cast<int32_t>(le32(file, offset)); };
    sprite.magic = le32(file, 0);
    for (int i = 0; i < 6; ++i)
        sprite.header[i] = le32(file, 4 + 4 * i);
    for (int d = 0; d < 32; ++d) {
        const size_t direction = 28 + 132 * d;
        for (int k = 0; k < 8; ++k) {
            const size_t frame = direction + 16 * k;
            sprite.frames[d][k] = FrameView{word(frame), word(frame + 4), word(frame + 8), word(frame + 12)};
        }
        sprite.frameCount[d] = le32(file, direction + 128);
    }
    sprite.nameBytes.assign(file.begin() + 4252, file.begin() + 4284);
    sprite.param1 = word(4284);
    sprite.param2 = word(4288);
    return true;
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
