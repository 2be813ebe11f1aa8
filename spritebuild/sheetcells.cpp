/*
 * Fills parts of the caller's sprite record in place: one direction's frames with their count, and
 * a sheet name cut from an image path. Only the name is checked here.
 */
#include "sheetcells.h"

#include "diagnostics.h"
#include "linetext.h"

#include <cstring>

void storeDirection(SpriteFile& sprite, int direction, const std::vector<PlayedFrame>& frames)
{
    SpriteDirection& stored = sprite.directions[direction];
    // Entries past the last given frame keep what they held.
    for (size_t k = 0; k < frames.size(); ++k) {
        stored.frames[k].value1 = frames[k].time;
        stored.frames[k].value2 = frames[k].cell;
    }
    stored.frameCount = static_cast<uint32_t>(frames.size());
}

bool storeSheetName(SpriteFile& sprite, const char* inputName, const std::string& imagePath)
{
    const size_t slash = imagePath.rfind('/');
    std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
    const std::string png = ".png";
    // The comparison is case-sensitive: "art/walk.png" gives "walk", "walk.PNG" stays whole, and
    // "art/.png" leaves nothing and is refused below.
    if (name.size() >= png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0)
        name.resize(name.size() - png.size());
    if (name.empty()) {
        reportMessage("%s: the image \"%s\" gives no sheet name; give the image a file name\n", inputName,
                      escapedText(imagePath).c_str());
        return false;
    }
    if (name.size() >= kSpriteNameSize) {
        reportMessage("%s: the sheet name \"%s\" is %zu bytes long, more than %d; give the image a shorter "
                      "file name\n",
                      inputName, escapedText(name).c_str(), name.size(), kSpriteNameSize - 1);
        return false;
    }
    // Clearing the whole field supplies the closing NUL and removes the tail of a longer earlier
    // name.
    std::memset(sprite.name, 0, sizeof sprite.name);
    std::memcpy(sprite.name, name.data(), name.size());
    return true;
}
