#include "asepritedata.h"

#include "description.h"
#include "diagnostics.h"
#include "gridsheet.h"
#include "linetext.h"
#include "sheetcells.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// The first pass over the text, as the library's event interface walks
// it: the library keeps an object's members ordered by key, but a frames
// hash numbers its frames in the order the keys stand, so those keys are
// taken here as they pass. Also where the syntax breaks, if it does. The
// member functions are the events the library calls, named as it names them.
struct FrameNameRecorder {
    std::vector<std::string> frameNames;
    size_t depth = 0;        // containers open around the next item
    bool inFrames = false;   // the top-level member being read is "frames"
    size_t errorOffset = 0;  // bytes read when the syntax broke
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(size_t)
    {
        ++depth;
        return true;
    }
    bool key(Json::string_t& name)
    {
        if (depth == 1) {
            inFrames = name == "frames";
            // A repeated member replaces the earlier one.
            if (inFrames)
                frameNames.clear();
        } else if (depth == 2 && inFrames) {
            frameNames.push_back(name);
        }
        return true;
    }
    bool end_object()
    {
        --depth;
        return true;
    }
    bool start_array(size_t)
    {
        ++depth;
        return true;
    }
    bool end_array()
    {
        --depth;
        return true;
    }
    bool parse_error(size_t position, const std::string&, const Json::exception&)
    {
        errorOffset = position;
        return false;
    }
};

// The line and column, from 1, of the byte that offset bytes read end at.
void textPlace(const std::string& text, size_t offset, size_t& line, size_t& column)
{
    const size_t end = std::min(offset == 0 ? 0 : offset - 1, text.size());
    line = 1;
    column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// One frame of the sheet data as the file gives it: its rectangle on the
// sheet ("frame"), the part of the sprite it holds ("spriteSourceSize"),
// the sprite's whole size ("sourceSize") and its duration.
struct SheetFrame {
    int64_t x = 0;
    int64_t y = 0;
    int64_t w = 0;
    int64_t h = 0;
    int32_t time = 0;
    bool rotated = false;
    int64_t sourceX = 0;
    int64_t sourceY = 0;
    int64_t sourceW = 0;  // the pixels the rectangle holds in its middle
    int64_t sourceH = 0;
    int64_t spriteW = 0;  // the untrimmed sprite
    int64_t spriteH = 0;
};

// One frame tag: the frames from "from" to "to" in its direction.
struct FrameTag {
    std::string name;
    int64_t from = 0;
    int64_t to = 0;
    std::string direction;
};

struct SheetData {
    std::vector<SheetFrame> frames;
    std::vector<FrameTag> tags;
    std::string image;
    int64_t width = 0;
    int64_t height = 0;
};

bool reportMissing(const char* inputName, const std::string& where, const char* kind)
{
    reportMessage("%s: %s is missing or not %s; export the sheet again with \"JSON Data\" in Aseprite\n",
                  inputName, where.c_str(), kind);
    return false;
}

// A whole-number member of object from low to high.
bool wholeMember(const Json& object, const char* key, int64_t low, int64_t high, int64_t& value)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return false;
    if (found->is_number_unsigned()) {
        const uint64_t number = found->get<uint64_t>();
        if (number > static_cast<uint64_t>(high))
            return false;
        value = static_cast<int64_t>(number);
    } else {
        value = found->get<int64_t>();
    }
    return value >= low && value <= high;
}

bool stringMember(const Json& object, const char* key, std::string& value)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return false;
    value = found->get<std::string>();
    return true;
}

bool trueMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// The frame's place in the sprite: "spriteSourceSize" and "sourceSize",
// each the whole rectangle where the file leaves it out.
bool readFramePlace(const Json& entry, const std::string& which, const char* inputName, SheetFrame& frame)
{
    frame.sourceW = frame.w;
    frame.sourceH = frame.h;
    const auto part = entry.find("spriteSourceSize");
    if (part != entry.end() && (!wholeMember(*part, "x", 0, INT32_MAX, frame.sourceX) ||
                                !wholeMember(*part, "y", 0, INT32_MAX, frame.sourceY) ||
                                !wholeMember(*part, "w", 0, INT32_MAX, frame.sourceW) ||
                                !wholeMember(*part, "h", 0, INT32_MAX, frame.sourceH)))
        return reportMissing(inputName, "the \"spriteSourceSize\" of " + which,
                             "a rectangle of whole numbers");
    frame.spriteW = frame.sourceX + frame.sourceW;
    frame.spriteH = frame.sourceY + frame.sourceH;
    const auto whole = entry.find("sourceSize");
    if (whole != entry.end() && (!wholeMember(*whole, "w", 1, INT32_MAX, frame.spriteW) ||
                                 !wholeMember(*whole, "h", 1, INT32_MAX, frame.spriteH)))
        return reportMissing(inputName, "the \"sourceSize\" of " + which, "a size of whole numbers above 0");
    return true;
}

// The frame's rectangle, its duration, and the options that move a frame
// off its cell, which only a run that lays the frames out anew takes.
bool readFrame(const Json& entry, size_t index, const char* inputName, bool layingOut, SheetFrame& frame)
{
    const std::string which = "frame " + std::to_string(index);
    const auto rectangle = entry.find("frame");
    if (rectangle == entry.end() || !wholeMember(*rectangle, "x", 0, INT32_MAX, frame.x) ||
        !wholeMember(*rectangle, "y", 0, INT32_MAX, frame.y) ||
        !wholeMember(*rectangle, "w", 1, INT32_MAX, frame.w) ||
        !wholeMember(*rectangle, "h", 1, INT32_MAX, frame.h))
        return reportMissing(inputName, "the \"frame\" of " + which, "a rectangle of whole numbers");
    frame.rotated = trueMember(entry, "rotated");
    if (frame.rotated && !layingOut) {
        reportMessage("%s: frame %zu is rotated; export the sheet without \"Rotate\" in Aseprite; or convert "
                      "with --sheet FILE.png to lay the frames out on a grid\n",
                      inputName, index);
        return false;
    }
    // A trimmed frame is smaller than the sprite it was cut from.
    const auto source = entry.find("sourceSize");
    int64_t sourceW = 0;
    int64_t sourceH = 0;
    const bool cut = source != entry.end() && wholeMember(*source, "w", 0, INT64_MAX, sourceW) &&
                     wholeMember(*source, "h", 0, INT64_MAX, sourceH) &&
                     (sourceW != frame.w || sourceH != frame.h);
    if (layingOut && !readFramePlace(entry, which, inputName, frame))
        return false;
    if ((trueMember(entry, "trimmed") || cut) && !layingOut) {
        reportMessage("%s: frame %zu is trimmed; export the sheet without \"Trim\" in Aseprite; or convert "
                      "with --sheet FILE.png to lay the frames out on a grid\n",
                      inputName, index);
        return false;
    }
    const auto duration = entry.find("duration");
    if (duration == entry.end() || !duration->is_number())
        return reportMissing(inputName, "the \"duration\" of " + which, "a number");
    int64_t time = 0;
    if (!wholeMember(entry, "duration", 1, kLongestFrameTime, time)) {
        reportMessage(
            "%s: frame %zu has a duration of %s ms, outside 1 to %lld; set its duration in Aseprite\n",
            inputName, index, duration->dump().c_str(), static_cast<long long>(kLongestFrameTime));
        return false;
    }
    frame.time = static_cast<int32_t>(time);
    return true;
}

bool readTag(const Json& entry, size_t index, const char* inputName, FrameTag& tag)
{
    const std::string which = "tag " + std::to_string(index);
    if (!stringMember(entry, "name", tag.name))
        return reportMissing(inputName, "the \"name\" of " + which, "a string");
    if (!wholeMember(entry, "from", INT64_MIN, INT64_MAX, tag.from))
        return reportMissing(inputName, "the \"from\" of " + which, "a whole number");
    if (!wholeMember(entry, "to", INT64_MIN, INT64_MAX, tag.to))
        return reportMissing(inputName, "the \"to\" of " + which, "a whole number");
    if (!stringMember(entry, "direction", tag.direction))
        return reportMissing(inputName, "the \"direction\" of " + which, "a string");
    return true;
}

bool readMeta(const Json& meta, const char* inputName, SheetData& sheet)
{
    if (!stringMember(meta, "image", sheet.image))
        return reportMissing(inputName, "\"meta.image\"", "a string");
    const auto size = meta.find("size");
    if (size == meta.end() || !wholeMember(*size, "w", 1, INT32_MAX, sheet.width) ||
        !wholeMember(*size, "h", 1, INT32_MAX, sheet.height))
        return reportMissing(inputName, "\"meta.size\"", "a width and height of whole numbers");
    const auto tags = meta.find("frameTags");
    if (tags == meta.end())
        return true;
    if (!tags->is_array())
        return reportMissing(inputName, "\"meta.frameTags\"", "an array");
    sheet.tags.resize(tags->size());
    for (size_t i = 0; i < tags->size(); ++i)
        if (!readTag((*tags)[i], i, inputName, sheet.tags[i]))
            return false;
    return true;
}

// The frames in the order of the file: an array's elements, or a hash's
// members in the order the keys stand (names records them while parsing).
bool readFrames(const Json& frames, const std::vector<std::string>& names, const char* inputName,
                bool layingOut, SheetData& sheet)
{
    if (frames.is_object() && names.size() != frames.size()) {
        reportMessage(
            "%s: a frame name stands twice in \"frames\"; export the sheet again with \"JSON Data\" "
            "in Aseprite\n",
            inputName);
        return false;
    }
    if (!frames.is_object() && !frames.is_array())
        return reportMissing(inputName, "\"frames\"", "a hash or an array");
    sheet.frames.resize(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const Json& entry = frames.is_array() ? frames[i] : frames.find(names[i]).value();
        if (!readFrame(entry, i, inputName, layingOut, sheet.frames[i]))
            return false;
    }
    if (sheet.frames.empty()) {
        reportMessage("%s: the sheet data hold no frame; export at least one frame in Aseprite\n", inputName);
        return false;
    }
    return true;
}

// Every frame must be a cell of the grid that the first frame's size lays
// over the sheet, edge to edge.
bool placeCells(const SheetData& sheet, const char* inputName, std::vector<int32_t>& cells)
{
    const SheetFrame& first = sheet.frames.front();
    const int64_t columns = sheet.width / first.w;
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
        const SheetFrame& frame = sheet.frames[i];
        if (frame.w != first.w || frame.h != first.h) {
            reportMessage("%s: frame %zu is %lldx%lld, not %lldx%lld as the first frame; export the sheet "
                          "without \"Trim\" and in a layout other than \"Packed\" in Aseprite; or convert "
                          "with --sheet FILE.png to lay the frames out on a grid\n",
                          inputName, i, static_cast<long long>(frame.w), static_cast<long long>(frame.h),
                          static_cast<long long>(first.w), static_cast<long long>(first.h));
            return false;
        }
        const int64_t cell = frame.y / frame.h * columns + frame.x / frame.w;
        if (frame.x % frame.w != 0 || frame.y % frame.h != 0 || frame.x + frame.w > sheet.width ||
            frame.y + frame.h > sheet.height || cell > INT32_MAX) {
            reportMessage(
                "%s: frame %zu at %lld,%lld is not a cell of the %lldx%lld grid on the %lldx%lld "
                "sheet; export it without padding and in a layout other than \"Packed\" in Aseprite; or "
                "convert with --sheet FILE.png to lay the frames out on a grid\n",
                inputName, i, static_cast<long long>(frame.x), static_cast<long long>(frame.y),
                static_cast<long long>(first.w), static_cast<long long>(first.h),
                static_cast<long long>(sheet.width), static_cast<long long>(sheet.height));
            return false;
        }
        cells.push_back(static_cast<int32_t>(cell));
    }
    return true;
}

// The frame indices a tag plays, from "from" to "to" in its direction: a
// ping-pong turns at both ends without playing either twice.
bool playedIndices(const FrameTag& tag, size_t frameCount, const char* inputName,
                   std::vector<int64_t>& played)
{
    if (tag.from < 0 || tag.from > tag.to || tag.to >= static_cast<int64_t>(frameCount)) {
        reportMessage(
            "%s: tag \"%s\" runs from frame %lld to %lld, which is no range of the sheet's frames 0 "
            "to %zu; set the tag's frames again in Aseprite\n",
            inputName, escapedText(tag.name).c_str(), static_cast<long long>(tag.from),
            static_cast<long long>(tag.to), frameCount - 1);
        return false;
    }
    const bool pingpong = tag.direction == "pingpong" || tag.direction == "pingpong_reverse";
    if (tag.direction != "forward" && tag.direction != "reverse" && !pingpong) {
        reportMessage("%s: tag \"%s\" has the direction \"%s\", not forward, reverse, pingpong or "
                      "pingpong_reverse; choose one of those in Aseprite\n",
                      inputName, escapedText(tag.name).c_str(), escapedText(tag.direction).c_str());
        return false;
    }
    const int64_t span = tag.to - tag.from + 1;
    const int64_t count = pingpong && span > 2 ? 2 * span - 2 : span;
    if (count > kSpriteFrames) {
        reportMessage(
            "%s: tag \"%s\" plays %lld frames, more than the %d of a direction; make it a tag of at "
            "most %d frames in Aseprite\n",
            inputName, escapedText(tag.name).c_str(), static_cast<long long>(count), kSpriteFrames,
            kSpriteFrames);
        return false;
    }
    const bool backwards = tag.direction == "reverse" || tag.direction == "pingpong_reverse";
    for (int64_t k = 0; k < count; ++k) {
        const int64_t step = k < span ? k : 2 * span - 2 - k;  // the way back after the far end
        played.push_back(backwards ? tag.to - step : tag.from + step);
    }
    return true;
}

bool storeDirections(const SheetData& sheet, const std::vector<int32_t>& cells, const char* inputName,
                     SpriteFile& sprite)
{
    std::vector<FrameTag> tags = sheet.tags;
    if (tags.size() > kSpriteDirections) {
        reportMessage("%s: %zu frame tags, more than the %d directions of a sprite; export at most %d tags "
                      "in Aseprite\n",
                      inputName, tags.size(), kSpriteDirections, kSpriteDirections);
        return false;
    }
    // Without tags the whole sheet plays forwards, under a name for the
    // messages.
    if (tags.empty()) {
        FrameTag all;
        all.name = "(all frames, no tag)";
        all.to = static_cast<int64_t>(sheet.frames.size()) - 1;
        all.direction = "forward";
        tags.push_back(all);
    }
    for (size_t d = 0; d < tags.size(); ++d) {
        std::vector<int64_t> played;
        if (!playedIndices(tags[d], sheet.frames.size(), inputName, played))
            return false;
        std::vector<PlayedFrame> frames;
        for (const int64_t index : played) {
            PlayedFrame frame;
            frame.time = sheet.frames[static_cast<size_t>(index)].time;
            frame.cell = cells[static_cast<size_t>(index)];
            frames.push_back(frame);
        }
        storeDirection(sprite, static_cast<int>(d), frames);
    }
    return true;
}

// Where each frame's pixels lie on the sheet image, checked against the
// image's real size: the spriteSourceSize.w x h pixels in the middle of
// the frame's rectangle (inner padding widens it equally on each side),
// drawn at spriteSourceSize.x, y in the cell.
bool frameSources(const SheetData& sheet, const char* inputName, SheetSources& sources)
{
    size_t image = 0;
    if (!loadSheetImage(sources, inputName, besideInput(inputName, sheet.image), image))
        return false;
    const RgbaImage& pixels = sources.images[image].pixels;
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
        const SheetFrame& frame = sheet.frames[i];
        if (frame.sourceW > frame.w || frame.sourceH > frame.h ||
            frame.sourceX + frame.sourceW > frame.spriteW || frame.sourceY + frame.sourceH > frame.spriteH) {
            reportMessage(
                "%s: frame %zu holds %lldx%lld pixels at %lld,%lld, which do not fit in its \"frame\" "
                "%lldx%lld and its \"sourceSize\" %lldx%lld; export the sheet again with \"JSON "
                "Data\" in Aseprite\n",
                inputName, i, static_cast<long long>(frame.sourceW), static_cast<long long>(frame.sourceH),
                static_cast<long long>(frame.sourceX), static_cast<long long>(frame.sourceY),
                static_cast<long long>(frame.w), static_cast<long long>(frame.h),
                static_cast<long long>(frame.spriteW), static_cast<long long>(frame.spriteH));
            return false;
        }
        // A rotated frame lies h wide and w high.
        const int64_t lyingW = frame.rotated ? frame.h : frame.w;
        const int64_t lyingH = frame.rotated ? frame.w : frame.h;
        if (frame.x + lyingW > pixels.width || frame.y + lyingH > pixels.height) {
            reportMessage(
                "%s: frame %zu at %lld,%lld (%lldx%lld) lies outside the %ux%u image %s; export the "
                "sheet again with \"JSON Data\" in Aseprite\n",
                inputName, i, static_cast<long long>(frame.x), static_cast<long long>(frame.y),
                static_cast<long long>(lyingW), static_cast<long long>(lyingH), pixels.width, pixels.height,
                sources.images[image].path.c_str());
            return false;
        }
        const int64_t padX = (frame.w - frame.sourceW) / 2;
        const int64_t padY = (frame.h - frame.sourceH) / 2;
        FrameSource source;
        source.image = image;
        source.x = frame.x + (frame.rotated ? padY : padX);
        source.y = frame.y + (frame.rotated ? padX : padY);
        source.w = frame.sourceW;
        source.h = frame.sourceH;
        source.rotated = frame.rotated;
        source.frameWidth = frame.spriteW;
        source.frameHeight = frame.spriteH;
        source.atX = frame.sourceX;
        source.atY = frame.sourceY;
        sources.frames.push_back(source);
    }
    return true;
}

}  // namespace

bool readAsepriteData(const std::string& text, const char* inputName, SpriteFile& sprite,
                      SheetSources* layout)
{
    fillDefaults(sprite);
    // A first pass checks the syntax and takes the frame names in their
    // order; the second builds the document, which cannot fail then. The
    // library's parse with a callback would do both in one pass, but at the
    // end of every object it looks through all members of the one around
    // it, which is quadratic in the frames of a hash.
    FrameNameRecorder recorder;
    if (!Json::sax_parse(text.begin(), text.end(), &recorder)) {
        size_t line = 1;
        size_t column = 1;
        textPlace(text, recorder.errorOffset, line, column);
        reportMessage(
            "%s: malformed JSON at line %zu, column %zu; export the sheet again with \"JSON Data\" in "
            "Aseprite\n",
            inputName, line, column);
        return false;
    }
    const Json data = Json::parse(text.begin(), text.end(), nullptr, false);
    const auto frames = data.find("frames");
    const auto meta = data.find("meta");
    if (!data.is_object() || frames == data.end() || meta == data.end()) {
        reportMessage("%s: JSON without \"frames\" and \"meta\" is no Aseprite sheet data; export the sheet "
                      "with \"JSON Data\" in Aseprite\n",
                      inputName);
        return false;
    }
    SheetData sheet;
    if (!readFrames(*frames, recorder.frameNames, inputName, layout != nullptr, sheet) ||
        !readMeta(*meta, inputName, sheet))
        return false;
    std::vector<int32_t> cells;
    if (layout) {
        // Each frame number is its own source, even where two frames share
        // a rectangle; the grid numbers the cells afterwards.
        for (size_t i = 0; i < sheet.frames.size(); ++i)
            cells.push_back(static_cast<int32_t>(i));
        return storeDirections(sheet, cells, inputName, sprite) && frameSources(sheet, inputName, *layout);
    }
    if (!placeCells(sheet, inputName, cells) || !storeDirections(sheet, cells, inputName, sprite))
        return false;
    if (!storeSheetName(sprite, inputName, sheet.image))
        return false;
    sprite.param1 = static_cast<int32_t>(sheet.frames.front().w);
    sprite.param2 = static_cast<int32_t>(sheet.frames.front().h);
    return true;
}
