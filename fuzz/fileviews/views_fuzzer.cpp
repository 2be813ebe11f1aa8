// The four format readers and their views on arbitrary bytes: every input
// is decoded as each format in turn, as a summary and as JSON, so a damaged
// file of any kind reaches every check and every printer. The sanitizers
// catch any read out of bounds; a view must also never call a file well
// formed while listing violations for it, nor the other way round. A well
// formed map file is also drawn, its images taken from the harness's image
// folder (terrain.png, which the seeds name), with and without the
// collision colours; a sprite file is drawn from hero.png.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mapfilereader.h"
#include "maprender.h"
#include "render.h"
#include "spritefilereader.h"
#include "views.h"

namespace {

using Inspect = bool (*)(ByteView, const ViewOptions&, std::FILE*, FormatReport&);

std::FILE* sink()
{
    static std::FILE* devNull = std::fopen("/dev/null", "w");
    return devNull;
}

// Pictures stay small, so that a map file claiming a vast one is refused
// quickly rather than drawn.
constexpr uint64_t kPixelLimit = uint64_t{1} << 20;

void drawMap(ByteView file)
{
    DecodedMap map;
    FormatReport report;
    if (!decodeMapFile(file, map, report))
        return;
    for (bool collision : {false, true}) {
        RenderOptions options;
        options.collision = collision;
        options.pixelLimit = kPixelLimit;
        MapPicture result;
        std::string message;
        const bool drawn = renderMap(map, "fuzz.wmap", FUZZ_IMAGE_FOLDER "/", options, result, message);
        // A picture is whole, or there is none and one line says why.
        if (drawn != message.empty() || drawn != !result.picture.pixels.empty())
            std::abort();
        if (drawn && result.picture.pixels.size() != size_t{result.picture.width} * result.picture.height * 4)
            std::abort();
    }
}

void drawSpriteFile(ByteView file)
{
    DecodedSprite sprite;
    FormatReport report;
    if (!decodeSpriteFile(file, sprite, report))
        return;
    static RgbaImage sheet;
    static bool read = false;
    std::string why;
    if (!read && !readPngFile(FUZZ_IMAGE_FOLDER "/hero.png", sheet, why))
        std::abort();
    read = true;
    RgbaImage picture;
    std::string message;
    if (drawSprite(sprite, "fuzz.spr", sheet, kPixelLimit, picture, message) != message.empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteView file{data, size};
    drawMap(file);
    drawSpriteFile(file);
    for (Inspect inspect : {inspectMapFile, inspectTableFile, inspectArchiveFile, inspectSpriteFile}) {
        for (bool json : {false, true}) {
            ViewOptions options;
            options.json = json;
            FormatReport report;
            const bool verdict = inspect(file, options, sink(), report);
            if (verdict != wellFormed(report))
                std::abort();
            for (const Violation& violation : report.violations) {
                // Offsets name a byte of the file, or its end.
                if (violation.offset > size || violation.what.empty())
                    std::abort();
            }
        }
    }
    return 0;
}
