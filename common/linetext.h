// Text from a file (a name, a key, a path, a library's diagnostic) shown
// inside a one-line message or summary line.
#pragma once

#include <cstddef>
#include <string>

// Length of the well-formed UTF-8 sequence of a character other than ASCII
// at p (at most left bytes), 0 if there is none.
size_t utf8SequenceLength(const unsigned char* p, size_t left);

// The backslash, the double quote, control bytes and bytes that are not
// part of well-formed UTF-8 are written as C escapes; other characters stay,
// so the text never breaks the line it stands in.
std::string escapedText(const std::string& text);
