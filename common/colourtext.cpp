/*
 * Turns the text of a colour into its channels, two hexadecimal digits to a byte. colour is
 * written only after every digit has been accepted, so a refused text leaves it as it was.
 */
#include "colourtext.h"

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parseHexColour(std::string_view text, HexColour& colour)
{
    if (!text.empty() && text[0] == '#')
        text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8)
        return false;
    uint8_t bytes[4] = {255, 0, 0, 0};  // alpha, red, green, blue
    const size_t count = text.size() / 2;
    for (size_t i = 0; i < count; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Fills from the right: six digits give count 3 and start at index 1, leaving alpha at
        // 255.
        bytes[4 - count + i] = static_cast<uint8_t>(high * 16 + low);
    }
    colour.alpha = bytes[0];
    colour.red = bytes[1];
    colour.green = bytes[2];
    colour.blue = bytes[3];
    colour.hasAlpha = count == 4;
    return true;
}
