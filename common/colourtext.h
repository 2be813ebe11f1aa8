// Colours as the editor writes them in its documents and mapbake passes
// them on: an optional "#", then six hexadecimal digits RRGGBB or eight
// AARRGGBB, in either case.
#pragma once

#include <cstdint>
#include <string_view>

struct HexColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;    // opaque when the text gives no alpha
    bool hasAlpha = false;  // written with eight digits
};

// Reads the whole of text as such a colour; false for anything else (no
// white space, no other number of digits).
bool parseHexColour(std::string_view text, HexColour& colour);
