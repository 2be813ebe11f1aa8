/*
 * Writes JSON straight to a stream, with no document kept in memory. Values and keys pass through
 * beginValue, which decides about the comma from two pieces of state in the writer: a stack with
 * one flag per open object or array, and afterKey, set between a key and its value. Callers must
 * pair begin and end calls, since the end calls pop that stack.
 */
#include "json.h"

#include "linetext.h"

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
    // A value after its key takes no comma; the key has already placed it and marked the object.
    if (writer.afterKey) {
        writer.afterKey = false;
        return;
    }
    // At the top level the stack is empty and no comma is due. Inside an array, the first value
    // finds false and sets it, so the second one is preceded by a comma.
    if (!writer.needsComma.empty()) {
        if (writer.needsComma.back())
            std::fputc(',', writer.out);
        writer.needsComma.back() = true;
    }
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
    // The key is written while afterKey is still false, so it gets the comma that separates
    // members. Setting the flag first would suppress that comma.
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
            // Skips one byte per replacement, so decoding resumes at the next byte and a valid
            // sequence after it is kept.
            std::fputs("\\ufffd", writer.out);
            ++i;
        }
    }
    std::fputc('"', writer.out);
}

void jsonString(JsonWriter& writer, const char* text)
{
    // A null pointer is written as an empty string.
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

void jsonMember(JsonWriter& writer, const char* key, int64_t value)
{
    jsonKey(writer, key);
    jsonNumber(writer, value);
}

void jsonMember(JsonWriter& writer, const char* key, const std::string& value)
{
    jsonKey(writer, key);
    jsonString(writer, value);
}

void jsonMember(JsonWriter& writer, const char* key, const char* value)
{
    jsonKey(writer, key);
    jsonString(writer, value);
}

void jsonFinish(JsonWriter& writer)
{
    std::fputc('\n', writer.out);
}
