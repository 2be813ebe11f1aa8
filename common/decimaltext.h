// Decimal numbers as the editor writes them in its documents, read strictly
// and written back in one form that is the same on every machine.
#pragma once

#include <string>

// Reads text as a whole decimal number in the C locale: an optional sign,
// digits with an optional fraction, an optional exponent, nothing else
// (no white space, no hexadecimal, no "inf" or "nan"). False when text is
// no such number or lies beyond the range of a double.
bool parseDecimal(const char* text, double& value);

// The shortest decimal that reads back to the same double, without an
// exponent or trailing zeros: "100", "100.5", "-3.25", "0.000001". Negative
// zero is written "0".
std::string shortestDecimal(double value);
