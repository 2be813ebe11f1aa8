// Decodes arbitrary bytes as a PNG image. A decoded image must hold exactly
// its width times height pixels and survive being written and read back
// unchanged; the mark check must never read past the bytes either way.
#include "pngimage.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past it is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    (void)pngWrittenBy(bytes.data(), bytes.size(), "mapbake");
    RgbaImage image;
    std::string why;
    if (!decodePng(bytes.data(), bytes.size(), image, why)) {
        check(!why.empty() && image.pixels.empty());
        return 0;
    }
    check(image.width > 0 && image.height > 0);
    check(image.pixels.size() == size_t{image.width} * image.height * 4);
    if (image.pixels.size() > (size_t{1} << 22))
        return 0;
    std::vector<uint8_t> png;
    check(encodePng(image, "mapbake", png, why));
    check(pngWrittenBy(png.data(), png.size(), "mapbake"));
    RgbaImage again;
    check(decodePng(png.data(), png.size(), again, why));
    check(again.width == image.width && again.height == image.height && again.pixels == image.pixels);
    return 0;
}
