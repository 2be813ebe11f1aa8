#include "wholenumber.h"

bool parseWholeNumber(const char* text, int64_t& value)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    // Accumulated negatively, so that the most negative number fits too.
    int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        if (number < (INT64_MIN + digit) / 10)
            return false;
        number = number * 10 - digit;
    }
    if (*p != '\0' || (!negative && number == INT64_MIN))
        return false;
    value = negative ? number : -number;
    return true;
}
