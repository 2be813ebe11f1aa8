#include "json.h"

#include <cinttypes>

JsonWriter makeJsonWriter(std::FILE* out)
{
    JsonWriter writer;
    writer.out = out;
    return writer;
}

namespace {

// Puts the comma before a value or key when one is due.
void beginValue(JsonWriter& writer)
{
    if (writer.afterKey) {
        writer.afterKey = false;
        return;
    }
    if (!writer.needsComma.empty()) {
        if (writer.needsComma.back())
            std::fputc(',', writer.out);
        writer.needsComma.back() = true;
    }
}

// Length of the valid UTF-8 sequence at p (at most left bytes), 0 if none.
size_t utf8SequenceLength(const unsigned char* p, size_t left)
{
    const unsigned char c = p[0];
    size_t length = 0;
    uint32_t minimum = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2; minimum = 0x80; code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3; minimum = 0x800; code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4; minimum = 0x10000; code = c & 0x07;
    } else {
        return 0;
    }
    if (length > left)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

void jsonBeginObject(JsonWriter& writer)
{
    beginValue(writer);
    std::fputc('{', writer.out);
    writer.needsComma.push_back(false);
}

void jsonEndObject(JsonWriter& writer)
{
    std::fputc('}', writer.out);
    writer.needsComma.pop_back();
}

void jsonBeginArray(JsonWriter& writer)
{
    beginValue(writer);
    std::fputc('[', writer.out);
    writer.needsComma.push_back(false);
}

void jsonEndArray(JsonWriter& writer)
{
    std::fputc(']', writer.out);
    writer.needsComma.pop_back();
}

void jsonKey(JsonWriter& writer, const char* key)
{
    jsonString(writer, key);
    std::fputc(':', writer.out);
    writer.afterKey = true;
}

void jsonString(JsonWriter& writer, const std::string& text)
{
    beginValue(writer);
    std::fputc('"', writer.out);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            std::fputc('\\', writer.out);
            std::fputc(c, writer.out);
            ++i;
        } else if (c < 0x20) {
            std::fprintf(writer.out, "\\u%04x", c);
            ++i;
        } else if (c < 0x80) {
            std::fputc(c, writer.out);
            ++i;
        } else if (const size_t length = utf8SequenceLength(p + i, size - i)) {
            std::fwrite(p + i, 1, length, writer.out);
            i += length;
        } else {
            std::fputs("\\ufffd", writer.out);
            ++i;
        }
    }
    std::fputc('"', writer.out);
}

void jsonString(JsonWriter& writer, const char* text)
{
    jsonString(writer, std::string(text ? text : ""));
}

void jsonNumber(JsonWriter& writer, int64_t value)
{
    beginValue(writer);
    std::fprintf(writer.out, "%" PRId64, value);
}

void jsonBool(JsonWriter& writer, bool value)
{
    beginValue(writer);
    std::fputs(value ? "true" : "false", writer.out);
}

void jsonNull(JsonWriter& writer)
{
    beginValue(writer);
    std::fputs("null", writer.out);
}

void jsonFinish(JsonWriter& writer)
{
    std::fputc('\n', writer.out);
}
