/*
 * Composites straight-alpha colours onto 8-bit RGBA pixels. The public drawing calls first cut
 * their work down to the picture's own pixels, then hand each pixel to blendPixel, which checks no
 * bounds itself. Rectangles are clipped as signed 64-bit spans, diamonds and text are built from
 * clipped rectangles, and placed parts walk the picture's pixels and map each one back to a source
 * pixel. Parts pass through a tint and opacity step before blending. No state is kept between
 * calls; only the picture changes, so the order of calls decides what lies on top.
 */
#include "drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

uint8_t* pixelAt(RgbaImage& picture, uint32_t x, uint32_t y)
{
    // Rows follow each other without padding, four bytes a pixel. Widening y first keeps the
    // product from wrapping at 32 bits. Neither overload checks the range.
    return picture.pixels.data() + (size_t{y} * picture.width + x) * 4;
}

const uint8_t* pixelAt(const RgbaImage& image, uint32_t x, uint32_t y)
{
    return image.pixels.data() + (size_t{y} * image.width + x) * 4;
}

uint8_t scaled(uint32_t value, uint32_t by)
{
    // Adding 127 rounds to the nearest value: 150 by 100 is 15127 / 255 = 59, where plain division
    // gives 58. A factor of 255 returns the value unchanged.
    return static_cast<uint8_t>((value * by + 127) / 255);
}

// The colour a source pixel shows under look.
Colour looked(const uint8_t* source, const Look& look)
{
    Colour c;
    c.r = scaled(source[0], look.tint.r);
    c.g = scaled(source[1], look.tint.g);
    c.b = scaled(source[2], look.tint.b);
    // Kept as a double so that tint and opacity are rounded only once: 200 with a tint alpha of
    // 128 and opacity 0.5 is 50.2, stored as 50. The clamp covers opacities outside 0 to 1.
    const double alpha = source[3] * (look.tint.a / 255.0) * look.opacity;
    c.a = static_cast<uint8_t>(std::clamp(std::floor(alpha + 0.5), 0.0, 255.0));
    return c;
}

// The part of [start, start + length) that lies in [0, limit).
bool clipSpan(int64_t start, int64_t length, int64_t limit, int64_t& from, int64_t& to)
{
    // A start of -3 with length 5 and limit 10 gives [0, 2). A length of zero or less yields
    // false, though from and to are still written.
    from = std::max<int64_t>(start, 0);
    to = std::min<int64_t>(start + length, limit);
    return from < to;
}

// Sine and cosine of a rotation in degrees, exact for quarter turns so
// that a turned tile lands on whole pixels.
void turn(double degrees, double& sine, double& cosine)
{
    const double quarters = degrees / 90.0;
    if (quarters == std::floor(quarters)) {
        static const double sines[4] = {0, 1, 0, -1};
        // fmod keeps the sign of its first operand, so 4 is added before the last modulo: -90
        // degrees is quarter -1, which becomes 3, giving sine -1 and cosine 0.
        const long quarter = static_cast<long>(std::fmod(quarters, 4.0) + 4) % 4;
        sine = sines[quarter];
        cosine = sines[(quarter + 1) % 4];
        return;
    }
    const double radians = degrees * M_PI / 180.0;
    sine = std::sin(radians);
    cosine = std::cos(radians);
}

// The source index that a place at offset (a pixel centre) in a span of
// length covering count source pixels takes: the nearest one, an exact
// half going to the lower.
uint32_t nearestIndex(double offset, double length, uint32_t count)
{
    // Shrinking 4 source pixels onto a length of 2, the centre 0.5 maps to 1.0, the border of
    // pixels 0 and 1, and takes 0. An offset of 0 would give -1, hence the clamp. The count must
    // not be 0, or count - 1 wraps.
    const double at = std::ceil(offset * count / length) - 1;
    return static_cast<uint32_t>(std::clamp(at, 0.0, static_cast<double>(count - 1)));
}

// 3 x 5 glyphs, one row of three bits a line, top row first.
struct Glyph {
    char character;
    uint8_t rows[kGlyphHeight];
};

// Only characters with something to draw need an entry; drawText skips the rest but still
// advances.
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'m', {0, 0, 7, 7, 5}}, {'s', {0, 3, 6, 1, 6}},
    {'x', {0, 5, 2, 2, 5}}, {':', {0, 2, 0, 2, 0}}, {'-', {0, 0, 7, 0, 0}},
};

// Blends one colour over the picture's pixel at (x, y), which must lie
// inside it.
void blendPixel(RgbaImage& picture, uint32_t x, uint32_t y, Colour colour)
{
    // Leaves the pixel wholly untouched, and ensures that outA below is at least 255, so the
    // divisions never meet a zero.
    if (colour.a == 0)
        return;
    uint8_t* d = pixelAt(picture, x, y);
    if (colour.a == 255 || d[3] == 0) {
        d[0] = colour.r;
        d[1] = colour.g;
        d[2] = colour.b;
        d[3] = colour.a;
        return;
    }
    // Source over destination, the colours weighted by their alphas.
    const uint32_t sa = colour.a;
    // Red 255 at alpha 128 over opaque black: da is 32385, outA is 65025, red becomes 128 and
    // alpha 255. The largest sums stay within 32 bits.
    const uint32_t da = uint32_t{d[3]} * (255 - sa);  // scaled by 255
    const uint32_t outA = sa * 255 + da;              // scaled by 255
    const uint8_t source[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i)
        d[i] = static_cast<uint8_t>((source[i] * sa * 255 + d[i] * da + outA / 2) / outA);
    d[3] = static_cast<uint8_t>((outA + 127) / 255);
}

}  // namespace

void drawPart(RgbaImage& picture, const ImagePart& part, int64_t left, int64_t top, const Look& look)
{
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!clipSpan(left, part.width, picture.width, x0, x1) ||
        !clipSpan(top, part.height, picture.height, y0, y1))
        return;
    // A shortcut for the common case: at opacity 1 with a white, opaque tint, looked would return
    // the same bytes.
    const bool plain = look.opacity >= 1.0 && look.tint.r == 255 && look.tint.g == 255 &&
                       look.tint.b == 255 && look.tint.a == 255;
    for (int64_t y = y0; y < y1; ++y) {
        // The columns and rows clipped off the left and top are skipped in the source too: with
        // left at -3, reading starts at the part's column 3. The part must lie inside its image,
        // as that is not checked here.
        const uint8_t* row = pixelAt(*part.image, part.x + static_cast<uint32_t>(x0 - left),
                                     part.y + static_cast<uint32_t>(y - top));
        for (int64_t x = x0; x < x1; ++x, row += 4) {
            const Colour c = plain ? Colour{row[0], row[1], row[2], row[3]} : looked(row, look);
            blendPixel(picture, static_cast<uint32_t>(x), static_cast<uint32_t>(y), c);
        }
    }
}

void drawPlaced(RgbaImage& picture, const ImagePart& part, const Placement& p, const Look& look)
{
    // The negated comparisons also turn away NaN sizes. An empty part has no pixel for
    // nearestIndex to choose.
    if (part.width == 0 || part.height == 0 || !(p.width > 0) || !(p.height > 0))
        return;
    double sine = 0, cosine = 1;
    turn(p.rotation, sine, cosine);
    // The rectangle's corners on the picture bound the pixels to visit.
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (double u : {p.left, p.left + p.width}) {
        for (double v : {p.top, p.top + p.height}) {
            const double x = p.anchorX + u * cosine - v * sine;
            const double y = p.anchorY + u * sine + v * cosine;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Clamped while still doubles, because casting a negative or too large double to uint32_t is
    // undefined.
    const double x0 = std::max(std::floor(minX), 0.0),
                 x1 = std::min(std::ceil(maxX), static_cast<double>(picture.width));
    const double y0 = std::max(std::floor(minY), 0.0),
                 y1 = std::min(std::ceil(maxY), static_cast<double>(picture.height));
    if (!(x0 < x1) || !(y0 < y1))
        return;
    // The part as it stands after the turn: transposed, it is as wide as
    // the part is high.
    const uint32_t shownWidth = p.diagonal ? part.height : part.width;
    const uint32_t shownHeight = p.diagonal ? part.width : part.height;
    for (auto py = static_cast<uint32_t>(y0); py < static_cast<uint32_t>(y1); ++py) {
        for (auto px = static_cast<uint32_t>(x0); px < static_cast<uint32_t>(x1); ++px) {
            // Works backwards, from the pixel's centre to the unturned rectangle, so a pixel is
            // blended at most once and the turn leaves no gaps. With anchor (1, 0), rotation 90
            // and left and top 0, pixel (0, 1) has dx -0.5 and dy 1.5, giving u 1.5 and v 0.5.
            const double dx = px + 0.5 - p.anchorX, dy = py + 0.5 - p.anchorY;
            const double u = dx * cosine + dy * sine - p.left;
            const double v = -dx * sine + dy * cosine - p.top;
            // The bounding box of a turned rectangle also holds pixels outside it. The far edges
            // are excluded, so a centre on an edge shared by two unturned neighbours is drawn
            // once.
            if (!(u >= 0 && u < p.width && v >= 0 && v < p.height))
                continue;
            uint32_t sx = nearestIndex(u, p.width, shownWidth);
            uint32_t sy = nearestIndex(v, p.height, shownHeight);
            // Undoes the placement in reverse: mirrors first, while sx and sy still count in the
            // transposed size, then the transpose. For a 2 x 3 part with diagonal and horizontal,
            // sx 0 becomes 2 and is swapped into sy, a valid row.
            if (p.horizontal)
                sx = shownWidth - 1 - sx;
            if (p.vertical)
                sy = shownHeight - 1 - sy;
            if (p.diagonal)
                std::swap(sx, sy);
            blendPixel(picture, px, py, looked(pixelAt(*part.image, part.x + sx, part.y + sy), look));
        }
    }
}

void fillRectangle(RgbaImage& picture, int64_t left, int64_t top, int64_t width, int64_t height,
                   Colour colour)
{
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!clipSpan(left, width, picture.width, x0, x1) || !clipSpan(top, height, picture.height, y0, y1))
        return;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            blendPixel(picture, static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour);
}

void fillDiamond(RgbaImage& picture, int64_t left, int64_t top, int64_t width, int64_t height, Colour colour)
{
    // Also keeps halfHeight from being a zero divisor below.
    if (width <= 0 || height <= 0)
        return;
    const double halfWidth = static_cast<double>(width) / 2.0, halfHeight = static_cast<double>(height) / 2.0;
    for (int64_t y = 0; y < height; ++y) {
        // The row's span narrows with its distance from the middle row.
        const double fromMiddle = std::fabs(static_cast<double>(y) + 0.5 - halfHeight) / halfHeight;
        const double half = halfWidth * (1.0 - fromMiddle);
        // Takes the columns whose centres lie within the span, both ends included. For a 4 x 4
        // diamond, row 0 has half 0.5 and fills columns 1 to 2; row 1 has half 1.5 and fills 0 to
        // 3. Thin rows may hold no centre, leaving from above to.
        const auto from = static_cast<int64_t>(std::ceil(halfWidth - half - 0.5));
        const auto to = static_cast<int64_t>(std::floor(halfWidth + half - 0.5));
        if (from <= to)
            fillRectangle(picture, left + from, top + y, to - from + 1, 1, colour);
    }
}

void drawText(RgbaImage& picture, const std::string& text, int64_t left, int64_t top, Colour colour)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = nullptr;
        for (const Glyph& g : kGlyphs)
            if (g.character == text[i])
                glyph = &g;
        if (!glyph)
            continue;
        // Placed by the index in the text, not by the glyphs drawn so far, so skipped characters
        // keep their gap.
        const int64_t x = left + static_cast<int64_t>(i * kGlyphAdvance);
        for (uint32_t row = 0; row < kGlyphHeight; ++row)
            for (uint32_t column = 0; column < kGlyphWidth; ++column)
                if (glyph->rows[row] & (4u >> column))
                    fillRectangle(picture, x + column, top + row, 1, 1, colour);
    }
}

bool enlargePicture(RgbaImage& picture, uint32_t factor)
{
    if (factor <= 1)
        return true;
    // The product of two 32-bit values fits 64 bits, so the check below sees the true size.
    const uint64_t width = uint64_t{picture.width} * factor, height = uint64_t{picture.height} * factor;
    if (width > UINT32_MAX || height > UINT32_MAX)
        return false;
    // Built apart from the picture, which is replaced only at the end, so each failure return
    // leaves it as it was.
    RgbaImage enlarged;
    try {
        if (!makeRgbaImage(enlarged, static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t y = 0; y < enlarged.height; ++y) {
        uint8_t* out = pixelAt(enlarged, 0, y);
        // With factor 3, output rows 0 to 2 all read source row 0.
        const uint8_t* in = pixelAt(picture, 0, y / factor);
        for (uint32_t x = 0; x < picture.width; ++x, in += 4)
            for (uint32_t k = 0; k < factor; ++k, out += 4)
                std::memcpy(out, in, 4);
    }
    picture = std::move(enlarged);
    return true;
}
