/*
 * Looks up attributes on Mini-XML nodes and turns them into numbers, name matches or message text,
 * with attributeOf as the shared lookup.
 */
#include "tmxelement.h"

#include <cstring>

#include "linetext.h"

const char* attributeOf(mxml_node_t* element, const char* name)
{
    return mxmlElementGetAttr(element, name);
}

bool numberAttribute(mxml_node_t* element, const char* name, int32_t& value)
{
    // A missing attribute leaves value untouched, so a default set by the caller survives.
    const char* text = attributeOf(element, name);
    if (!text)
        return false;
    // atoi's reading (white space, sign, leading digits, 0 without digits),
    // without its undefined behaviour on numbers out of range: those
    // saturate at the 32-bit limits.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        // Capping at 2147483648 after each digit keeps the next multiplication within 64 bits and
        // still lets "-2147483648" come out exactly.
        if (number > int64_t{INT32_MAX} + 1)
            number = int64_t{INT32_MAX} + 1;
    }
    if (negative)
        number = -number;
    // Only a positive number can still be one too high here: "2147483648" becomes 2147483647.
    if (number > INT32_MAX)
        number = INT32_MAX;
    value = static_cast<int32_t>(number);
    return true;
}

bool isElementNamed(mxml_node_t* node, const char* name)
{
    const char* elementName = mxmlGetElement(node);
    // Nodes that are not elements, such as text, have a null name and never match.
    return elementName && std::strcmp(elementName, name) == 0;
}

std::string nameForMessage(mxml_node_t* element)
{
    const char* name = attributeOf(element, "name");
    return escapedText(name ? name : "");
}
