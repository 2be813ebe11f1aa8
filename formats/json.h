// A small streaming JSON writer for the inspector's --json output: it puts
// the commas and escapes the strings, so the callers only say what comes
// next. Output is compact, one document per file inspected.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct JsonWriter {
    std::FILE* out = nullptr;
    std::vector<bool> needsComma;  // one per open object or array
    bool afterKey = false;
};

JsonWriter makeJsonWriter(std::FILE* out);
void jsonBeginObject(JsonWriter& writer);
void jsonEndObject(JsonWriter& writer);
void jsonBeginArray(JsonWriter& writer);
void jsonEndArray(JsonWriter& writer);
// The key of the next member of the open object.
void jsonKey(JsonWriter& writer, const char* key);
// Strings are bytes; bytes that are not valid UTF-8 are written as
// U+FFFD so that the document stays valid.
void jsonString(JsonWriter& writer, const std::string& text);
void jsonString(JsonWriter& writer, const char* text);
void jsonNumber(JsonWriter& writer, int64_t value);
void jsonBool(JsonWriter& writer, bool value);
void jsonNull(JsonWriter& writer);
// One member of the open object: its key and a value.
void jsonMember(JsonWriter& writer, const char* key, int64_t value);
void jsonMember(JsonWriter& writer, const char* key, const std::string& value);
void jsonMember(JsonWriter& writer, const char* key, const char* value);
// Ends the document with a line break.
void jsonFinish(JsonWriter& writer);
