#include "decimaltext.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether text is spelled as a decimal number, so that strtod reads no
// other form it knows.
bool isDecimalSpelling(const char* p)
{
    if (*p == '+' || *p == '-')
        ++p;
    bool digits = false;
    for (; isDigit(*p); ++p)
        digits = true;
    if (*p == '.') {
        for (++p; isDigit(*p); ++p)
            digits = true;
    }
    if (!digits)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!isDigit(*p))
            return false;
        while (isDigit(*p))
            ++p;
    }
    return *p == '\0';
}

}  // namespace

bool parseDecimal(const char* text, double& value)
{
    if (!isDecimalSpelling(text))
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *end == '\0' && std::isfinite(value) && !(errno == ERANGE && std::fabs(value) > 1);
}

std::string shortestDecimal(double value)
{
    if (value == 0)
        value = 0;  // no "-0"
    // The longest fixed form of a double: 309 digits before the point, or
    // 324 after it, a sign and the point.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}
