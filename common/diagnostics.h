// The one way the tool chain's programs print their messages.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Prints one message, formatted as printf formats it, on the standard error
// stream. The format carries its own line feed.
void reportMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void reportMessageList(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// The text printf would print for format and its arguments.
std::string formattedText(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
std::string textOf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Holding: between holdMessages and printHeldMessages or dropHeldMessages,
// messages are kept in order instead of printed. A reader that reports as
// it reads holds its messages until it knows the input was readable as a
// whole, and withdraws them when it was not.
void holdMessages();
// Prints the held messages in order and stops holding.
void printHeldMessages();
// Forgets the held messages and stops holding.
void dropHeldMessages();
// How many messages are held so far: a place among them.
size_t heldMessageCount();
// Moves the newest held message to place (a heldMessageCount taken
// earlier), for a message that belongs before others but could be worded
// only after them.
void moveLastHeldMessage(size_t place);

// Prints the line "<subject>: <message>\n", the message formatted as printf
// formats it and given without a line feed; subject names the file (or the
// library) the message is about.
void reportAbout(const char* subject, const char* format, ...) __attribute__((format(printf, 2, 3)));
void reportAboutList(const char* subject, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));

// The name a usage line shows: the program name as invoked, or fallback when
// the platform passed none.
const char* programName(int argc, char** argv, const char* fallback);
