// Feeds arbitrary text to the reader of tileset animations, loaded as
// spritebuild loads a tileset: it must end, store nothing outside the
// record, and either accept the document with a record the game library
// can play or refuse it with its message. Then the same with --sheet, on
// the fixture images: spacing, margin, collections and trans colours, and
// the grid laid out from them must hold every frame.
#include "spritecheck.h"
#include "tilesetanimations.h"
#include "tmxdocument.h"

#include <cstdint>
#include <string>

namespace {

void quietXmlErrors(const char*)
{
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mxmlSetErrorCallback(quietXmlErrors);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Mini-XML loses nodes of its own on some documents it rejects;
    // fuzz/lsan.supp keeps those out of the leak reports.
    const DocumentHandle root(loadDocumentString(text.c_str()));
    if (!root)
        return 0;
    SpriteFile sprite;
    if (readTilesetAnimations(root.get(), "fuzz", sprite))
        checkAcceptedSprite(sprite);
    if (!namesOnlyFixtures(text))
        return 0;
    const std::string inputName = fixtureInputName("fuzz.tsx");
    SheetSources layout;
    if (readTilesetAnimations(root.get(), inputName.c_str(), sprite, &layout))
        checkGridSheet(sprite, layout);
    return 0;
}
