// The one way the tool chain's programs print their messages.
#pragma once

#include <cstdarg>

// Prints one message, formatted as printf formats it, on the standard error
// stream. The format carries its own line feed.
void reportMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void reportMessageList(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// Prints the line "<subject>: <message>\n", the message formatted as printf
// formats it and given without a line feed; subject names the file (or the
// library) the message is about.
void reportAbout(const char* subject, const char* format, ...) __attribute__((format(printf, 2, 3)));
void reportAboutList(const char* subject, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));

// The name a usage line shows: the program name as invoked, or fallback when
// the platform passed none.
const char* programName(int argc, char** argv, const char* fallback);
