#include "diagnostics.h"

#include <cstdio>
#include <string>

void reportMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportMessageList(format, arguments);
    va_end(arguments);
}

void reportMessageList(const char* format, va_list arguments)
{
    std::vfprintf(stderr, format, arguments);
}

void reportAbout(const char* subject, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportAboutList(subject, format, arguments);
    va_end(arguments);
}

void reportAboutList(const char* subject, const char* format, va_list arguments)
{
    // Formatted first, so the line reaches the stream in one piece.
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, arguments);
    reportMessage("%s: %s\n", subject, text.c_str());
}

const char* programName(int argc, char** argv, const char* fallback)
{
    return argc > 0 && argv[0] ? argv[0] : fallback;
}
