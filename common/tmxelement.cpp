#include "tmxelement.h"

#include <algorithm>
#include <cstring>

#include "decimaltext.h"
#include "diagnostics.h"
#include "linetext.h"

const char* attributeOf(mxml_node_t* element, const char* name)
{
    return mxmlElementGetAttr(element, name);
}

namespace {

// Passes over the white space and the sign that atoi takes before a
// number's digits; negative tells which sign stood there.
const char* skipSpaceAndSign(const char* p, bool& negative)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    return p;
}

}  // namespace

bool wideNumberAttribute(mxml_node_t* element, const char* name, int64_t& value)
{
    const char* text = attributeOf(element, name);
    if (!text)
        return false;
    // atoi's reading (white space, sign, leading digits, 0 without digits);
    // a number beyond what any caller takes is held at kWideNumberLimit.
    bool negative = false;
    const char* p = skipSpaceAndSign(text, negative);
    int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        number = std::min(number * 10 + (*p - '0'), kWideNumberLimit);
    value = negative ? -number : number;
    return true;
}

bool numberAttribute(mxml_node_t* element, const char* name, int32_t& value)
{
    // Numbers out of range saturate at the 32-bit limits, where atoi's
    // behaviour is undefined.
    int64_t number = 0;
    if (!wideNumberAttribute(element, name, number))
        return false;
    value = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(number, INT32_MAX)));
    return true;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool positionAttribute(mxml_node_t* element, const char* name, int32_t& value)
{
    const char* text = attributeOf(element, name);
    if (!text)
        return false;
    bool negative = false;
    const char* p = skipSpaceAndSign(text, negative);
    // The digits of the number without its point, and how many of them
    // stand before the point.
    std::string digits;
    for (; isDigit(*p); ++p)
        digits += *p;
    int64_t pointAt = static_cast<int64_t>(digits.size());
    if (*p == '.') {
        for (++p; isDigit(*p); ++p)
            digits += *p;
    }
    // An exponent counts only after a number, and only with a digit.
    if (!digits.empty() && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-')
            negativeExponent = *q++ == '-';
        if (isDigit(*q)) {
            int64_t exponent = 0;
            for (; isDigit(*q); ++q)
                exponent = std::min<int64_t>(exponent * 10 + (*q - '0'), 1000000);
            pointAt += negativeExponent ? -exponent : exponent;
        }
    }
    // The whole part: the digits before the point, with zeros where the
    // exponent moves the point past the last digit; held at 2^31.
    int64_t number = 0;
    for (int64_t i = 0; i < pointAt && number <= int64_t{INT32_MAX}; ++i) {
        if (i >= static_cast<int64_t>(digits.size()) && number == 0)
            break;  // zeros after zeros stay 0
        const int digit = i < static_cast<int64_t>(digits.size()) ? digits[static_cast<size_t>(i)] - '0' : 0;
        number = std::min<int64_t>(number * 10 + digit, int64_t{INT32_MAX} + 1);
    }
    if (negative)
        number = -number;
    value = static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
    return true;
}

bool isElementNamed(mxml_node_t* node, const char* name)
{
    const char* elementName = mxmlGetElement(node);
    return elementName && std::strcmp(elementName, name) == 0;
}

std::string nameForMessage(mxml_node_t* element)
{
    const char* name = attributeOf(element, "name");
    return escapedText(name ? name : "");
}

bool requireNumber(const std::string& documentPath, mxml_node_t* element, const char* attribute,
                   const char* what, int32_t& value)
{
    if (numberAttribute(element, attribute, value))
        return true;
    reportMessage("%s: %s has no \"%s\" attribute\n", documentPath.c_str(), what, attribute);
    return false;
}

bool readDecimalAttribute(const std::string& documentPath, mxml_node_t* element, const char* attribute,
                          const char* what, double fallback, double& value, bool& present)
{
    const char* text = attributeOf(element, attribute);
    present = text != nullptr;
    value = fallback;
    if (!text || parseDecimal(text, value))
        return true;
    reportMessage("%s: %s has a \"%s\" of \"%s\", which is not a number\n", documentPath.c_str(), what,
                  attribute, escapedText(text).c_str());
    return false;
}
