// Reading a whole number that must be the whole of its text, as an option's
// value or an editor's attribute is checked before a tool takes it.
#pragma once

#include <cstdint>

// Reads text as a whole decimal number, an optional "-" and digits and
// nothing else; false for anything else and beyond the 64-bit range.
bool parseWholeNumber(const char* text, int64_t& value);
