// Feeds arbitrary text to the reader of Aseprite sheet data: it must end,
// store nothing outside the record, and either accept the text with a
// record the game library can play or refuse it with its message. Then
// the same with --sheet, on the fixture images: the frames may lie
// anywhere, and the grid laid out from them must hold every frame.
#include "asepritedata.h"
#include "spritecheck.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SpriteFile sprite;
    if (readAsepriteData(text, "fuzz", sprite))
        checkAcceptedSprite(sprite);
    if (!namesOnlyFixtures(text))
        return 0;
    const std::string inputName = fixtureInputName("fuzz.json");
    SheetSources layout;
    if (readAsepriteData(text, inputName.c_str(), sprite, &layout))
        checkGridSheet(sprite, layout);
    return 0;
}
