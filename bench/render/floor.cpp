// The floor of wimbel-inspect --render: what any renderer of the map must do
// with the project's PNG code, decode the tileset images and encode the
// picture and write it, timed from inside so that preparing the picture
// (decoding a reference copy of it) is not counted.
// floor <picture.png> <out.png> <image.png>...: prints the seconds taken.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pngimage.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: floor <picture.png> <out.png> <image.png>...\n");
        return 1;
    }
    std::string why;
    RgbaImage picture;
    if (!readPngFile(argv[1], picture, why)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 3; i < argc; ++i) {
        RgbaImage image;
        if (!readPngFile(argv[i], image, why)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], why.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> png;
    if (!encodePng(picture, "wimbel-inspect", png, why)) {
        std::fprintf(stderr, "encode: %s\n", why.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", taken.count());
    return 0;
}
