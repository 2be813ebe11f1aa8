// Drawing onto an RGBA picture: parts of images blended over it, with an
// opacity and a tint, plain or turned, scaled and rotated; filled shapes; a
// small pixel font; a whole picture enlarged. Everything is clipped to the
// picture, so a position far outside it draws nothing and reads nothing.
#pragma once

#include <cstdint>
#include <string>

#include "pngimage.h"

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// How a layer shows what it draws: each source pixel's colour is multiplied
// by the tint, its alpha by the tint's alpha and by the opacity.
struct Look {
    double opacity = 1.0;
    Colour tint{255, 255, 255, 255};
};

// A rectangle of an image.
struct ImagePart {
    const RgbaImage* image = nullptr;
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Draws part unscaled with its top left corner at (left, top).
void drawPart(RgbaImage& picture, const ImagePart& part, int64_t left, int64_t top, const Look& look);

// Where and how a part is drawn when it is not drawn as it stands: onto the
// rectangle of width x height whose top left corner lies at (left, top)
// relative to the anchor (anchorX, anchorY), rotated by rotation degrees
// clockwise about the anchor; the part first transposed (turned about its
// main diagonal) with diagonal, then mirrored with horizontal and vertical.
// Each pixel of the picture whose centre falls into the rectangle takes
// the part's pixel nearest to the place it maps to.
struct Placement {
    double anchorX = 0, anchorY = 0;
    double left = 0, top = 0, width = 0, height = 0;
    double rotation = 0;
    bool horizontal = false, vertical = false, diagonal = false;
};

void drawPlaced(RgbaImage& picture, const ImagePart& part, const Placement& placement, const Look& look);

// Fills the rectangle, clipped, blending colour over the picture.
void fillRectangle(RgbaImage& picture, int64_t left, int64_t top, int64_t width, int64_t height,
                   Colour colour);

// Fills the diamond whose bounding box is given (the footprint of an
// isometric cell).
void fillDiamond(RgbaImage& picture, int64_t left, int64_t top, int64_t width, int64_t height, Colour colour);

// The pixel font: digits, "m", "s", "x", ":" and the space, each 3 pixels
// wide and 5 high with one pixel between them.
constexpr uint32_t kGlyphWidth = 3;
constexpr uint32_t kGlyphHeight = 5;
constexpr uint32_t kGlyphAdvance = kGlyphWidth + 1;

// Writes text with its top left corner at (left, top); characters the font
// lacks are left as space.
void drawText(RgbaImage& picture, const std::string& text, int64_t left, int64_t top, Colour colour);

// Enlarges the picture by factor, each pixel becoming factor x factor
// pixels; a factor of 0 or 1 leaves it as it is. False, with the picture
// unchanged, when the result cannot be held.
bool enlargePicture(RgbaImage& picture, uint32_t factor);
