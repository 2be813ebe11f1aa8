/*
 * Formats printf-style arguments straight to stderr and adds no line end itself.
 */
#include "message.h"

#include <cstdarg>
#include <cstdio>

void printMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}
