/*
 * Makes arbitrary bytes printable on one line: escapedText walks the string, asks
 * utf8SequenceLength about each byte from 0x80 up, copies a well-formed sequence whole and escapes
 * the bytes that are not.
 */
#include "linetext.h"

#include <cstdint>

size_t utf8SequenceLength(const unsigned char* p, size_t left)
{
    const unsigned char c = p[0];
    size_t length = 0;
    uint32_t minimum = 0;
    uint32_t code = 0;
    // C0 and C1 could only begin overlong forms, and F5 and above would pass 0x10FFFF, so none of
    // them counts as a lead byte.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        minimum = 0x80;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        minimum = 0x800;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        code = c & 0x07;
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
    // Refuses overlong forms and surrogates: E0 80 AF decodes to 0x2F, below the minimum 0x800.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string escapedText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            if (const size_t length = utf8SequenceLength(p + i, text.size() - i)) {
                out.append(text, i, length);
                i += length;
                continue;
            }
        }
        // A malformed lead consumes one byte only, so what follows is judged afresh: C3 41 gives
        // \xc3 and then a plain A.
        ++i;
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}
