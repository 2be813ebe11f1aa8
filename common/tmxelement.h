// Reading a TMX element's name and attributes as every reader of the map
// walk does: names compared whole and case-sensitively, numbers read as
// atoi reads text.
#pragma once

#include <cstdint>
#include <string>

#include <mxml.h>

// The value of an element's attribute, or null when it is missing.
const char* attributeOf(mxml_node_t* element, const char* name);

// Reads a whole-number attribute as atoi reads text; false when the
// attribute is missing.
bool numberAttribute(mxml_node_t* element, const char* name, int32_t& value);

// The value wideNumberAttribute holds a larger number at (and its
// negative a smaller one): beyond 32 bits, far from overflowing 64.
constexpr int64_t kWideNumberLimit = int64_t{1} << 40;

// Reads a whole-number attribute as numberAttribute does, into 64 bits, so
// that a caller can tell a number outside 32 bits; its magnitude is held at
// kWideNumberLimit. False when the attribute is missing.
bool wideNumberAttribute(mxml_node_t* element, const char* name, int64_t& value);

// Reads a position attribute (an object's "x" or "y", in pixels) as a
// decimal number in the C locale: white space, a sign, digits with an
// optional fraction and an optional exponent ("1.23457e+06", which the
// editor writes for a million pixels and more), truncated toward zero and
// held at the 32-bit limits. Reading stops at the first character that does
// not continue the number, as atoi's does ("32px" gives 32, "0x10" 0, "inf"
// 0). False when the attribute is missing.
bool positionAttribute(mxml_node_t* element, const char* name, int32_t& value);

// True when node is an element named exactly name.
bool isElementNamed(mxml_node_t* node, const char* name);

// An element's "name" attribute as it stands in one-line messages: escaped,
// empty when missing.
std::string nameForMessage(mxml_node_t* element);

// Reads a whole-number attribute that a reader needs into value; false
// after the message "<document>: <what> has no "<attribute>" attribute"
// when it is missing.
bool requireNumber(const std::string& documentPath, mxml_node_t* element, const char* attribute,
                   const char* what, int32_t& value);

// Reads a decimal attribute (a position, size, angle or factor) into value,
// fallback when it is missing; present tells which. False after the
// message "<document>: <what> has a "<attribute>" of "<text>", which is
// not a number".
bool readDecimalAttribute(const std::string& documentPath, mxml_node_t* element, const char* attribute,
                          const char* what, double fallback, double& value, bool& present);
