#include "diagnostics.h"

#include <cstdio>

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

const char* programName(int argc, char** argv, const char* fallback)
{
    return argc > 0 && argv[0] ? argv[0] : fallback;
}
