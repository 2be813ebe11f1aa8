/*
 * Formats messages and either prints them to standard error or holds them in memory. The reporting
 * functions all end in reportMessageList, which looks at the shared holding flag; holdMessages
 * sets it, and printing or dropping the held messages clears it. The state is plain globals
 * without a lock.
 */
#include "diagnostics.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

bool holding = false;
std::vector<std::string> held;

}  // namespace

std::string formattedText(const char* format, va_list arguments)
{
    // Measuring uses up a va_list, so it works on a copy and the original is left for the real
    // formatting.
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length, meaning a formatting error, gives an empty text.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, arguments);
    return text;
}

std::string textOf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = formattedText(format, arguments);
    va_end(arguments);
    return text;
}

void reportMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    reportMessageList(format, arguments);
    va_end(arguments);
}

void reportMessageList(const char* format, va_list arguments)
{
    // Worded by the one formatter whether held or printed, and printed in
    // one write, so a line reaches the stream in one piece.
    std::string text = formattedText(format, arguments);
    if (holding)
        held.push_back(std::move(text));
    else
        std::fwrite(text.data(), 1, text.size(), stderr);
}

void holdMessages()
{
    // Messages still held from an earlier call are discarded, so holds do not nest.
    held.clear();
    holding = true;
}

void printHeldMessages()
{
    holding = false;
    for (const std::string& text : held)
        std::fputs(text.c_str(), stderr);
    held.clear();
}

void dropHeldMessages()
{
    holding = false;
    held.clear();
}

size_t heldMessageCount()
{
    // Taken before further reports, the count is the index the next held message will get, and so
    // can serve as the place for moveLastHeldMessage.
    return held.size();
}

void moveLastHeldMessage(size_t place)
{
    // With A, B, C held, place 1 gives A, C, B. A place past the end changes nothing.
    if (held.empty() || place >= held.size())
        return;
    std::string text = std::move(held.back());
    held.pop_back();
    held.insert(held.begin() + static_cast<std::ptrdiff_t>(place), std::move(text));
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
    const std::string text = formattedText(format, arguments);
    // The finished text goes in through %s, so a % inside it is not read as a format again.
    reportMessage("%s: %s\n", subject, text.c_str());
}

const char* programName(int argc, char** argv, const char* fallback)
{
    return argc > 0 && argv[0] ? argv[0] : fallback;
}
