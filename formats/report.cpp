#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "bytes.h"

void addViolation(FormatReport& report, uint64_t offset, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string what(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&what[0], what.size() + 1, format, args);
    va_end(args);
    report.violations.push_back(Violation{offset, std::move(what)});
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
