// The floor of a --sheet run: decoding the source sheet and encoding the
// grid, with the tools' own PNG module, and nothing else. Takes the source
// PNG and the grid PNG a run wrote (read and decoded before the clock
// starts), and prints the seconds the two steps take.
#include "pngimage.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: floor <source.png> <grid.png>\n");
        return 1;
    }
    RgbaImage grid;
    std::string why;
    if (!readPngFile(argv[2], grid, why)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], why.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    RgbaImage source;
    std::vector<uint8_t> png;
    if (!readPngFile(argv[1], source, why) || !encodePng(grid, "spritebuild", png, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %zu\n", seconds.count(), png.size());
    return 0;
}
