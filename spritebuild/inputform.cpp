#include "inputform.h"

#include "asepritedata.h"
#include "description.h"
#include "diagnostics.h"
#include "inputfile.h"
#include "tilesetanimations.h"
#include "tmxdocument.h"

#include <string>

namespace {

enum class InputForm { description, json, xml, unreadable };

// Reads the white space at the start of input and leaves its first other
// character unread. lineFeeds counts the line feeds passed, so that a
// description's line numbers still count from its first line.
InputForm peekInputForm(FILE* input, uint32_t& lineFeeds)
{
    lineFeeds = 0;
    int c = std::getc(input);
    // The white space of the description's first scan, which skips the same.
    while (isScanSpace(c)) {
        lineFeeds += c == '\n' ? 1 : 0;
        c = std::getc(input);
    }
    if (c == EOF)
        return std::ferror(input) ? InputForm::unreadable : InputForm::description;
    std::ungetc(c, input);
    if (c == '{')
        return InputForm::json;
    return c == '<' ? InputForm::xml : InputForm::description;
}

bool reportReadError(const char* inputPath)
{
    reportMessage("Unable to read %s\n", inputPath);
    return false;
}

bool readJson(FILE* input, const char* inputPath, SpriteFile& sprite, SheetSources* layout)
{
    std::string text;
    if (!readRestOfFile(input, text))
        return reportReadError(inputPath);
    return readAsepriteData(text, inputPath, sprite, layout);
}

bool readXml(FILE* input, const char* inputPath, SpriteFile& sprite, SheetSources* layout)
{
    std::string diagnostic;
    const DocumentHandle root(loadDocumentFileQuietly(input, diagnostic));
    if (std::ferror(input))
        return reportReadError(inputPath);
    if (!root) {
        reportMessage("%s: malformed XML (%s); save the tileset again in Tiled\n", inputPath,
                      diagnostic.c_str());
        return false;
    }
    return readTilesetAnimations(root.get(), inputPath, sprite, layout);
}

}  // namespace

bool readSpriteInput(FILE* input, const char* inputPath, SpriteFile& sprite, SheetSources* layout)
{
    uint32_t lineFeeds = 0;
    switch (peekInputForm(input, lineFeeds)) {
    case InputForm::unreadable:
        return reportReadError(inputPath);
    case InputForm::json:
        return readJson(input, inputPath, sprite, layout);
    case InputForm::xml:
        return readXml(input, inputPath, sprite, layout);
    case InputForm::description:
        break;
    }
    // A description names its cells itself; there is no image to cut.
    if (layout) {
        reportMessage("%s: --sheet needs Aseprite sheet data or a Tiled tileset\n", inputPath);
        return false;
    }
    if (!readDescription(input, inputPath, sprite, 1 + lineFeeds))
        return false;
    if (!definesFrame(sprite)) {
        reportMessage("%s: no frame is defined; is this a sprite description?\n", inputPath);
        return false;
    }
    return true;
}
