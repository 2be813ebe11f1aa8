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

// True when node is an element named exactly name.
bool isElementNamed(mxml_node_t* node, const char* name);

// An element's "name" attribute as it stands in one-line messages: escaped,
// empty when missing.
std::string nameForMessage(mxml_node_t* element);
