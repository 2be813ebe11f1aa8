/*
 * Shows a sprite file as text, either a short summary or one JSON document. inspectSpriteFile
 * decodes the file once and hands the result to one of the two printers, whatever the verdict, so
 * both must cope with a sprite from a malformed file.
 */
#include "views.h"

#include "json.h"
#include "spritefilereader.h"

namespace {

// The directions that hold frames, each with its frames as (value1,
// value2); value3 and value4 only where they are not 0.
void printSummary(const DecodedSprite& sprite, std::FILE* out)
{
    std::fprintf(out, "sprite file: name \"%s\", param1 %d, param2 %d\n", escapedText(sprite.name).c_str(),
                 sprite.param1, sprite.param2);
    int empty = 0;
    for (int d = 0; d < kSpriteDirections; ++d) {
        const DecodedSpriteDirection& direction = sprite.directions[d];
        if (direction.frameCount == 0) {
            ++empty;
            continue;
        }
        // The number printed is the stored frameCount, while the loop below stops at
        // heldFrameCount, so a line may list fewer frames than it announces.
        std::fprintf(out, "direction %d: %u frame%s:", d, direction.frameCount,
                     direction.frameCount == 1 ? "" : "s");
        const auto shown = static_cast<int>(heldFrameCount(direction));
        // If either of the last two values is set, both are printed, so their places stay clear:
        // frames 5, 0, 0, 0 and 5, 1, 0, 3 give " (5, 0) (5, 1, 0, 3)".
        for (int k = 0; k < shown; ++k) {
            const DecodedSpriteFrame& frame = direction.frames[k];
            if (frame.value3 != 0 || frame.value4 != 0)
                std::fprintf(out, " (%d, %d, %d, %d)", frame.value1, frame.value2, frame.value3,
                             frame.value4);
            else
                std::fprintf(out, " (%d, %d)", frame.value1, frame.value2);
        }
        std::fputc('\n', out);
    }
    std::fprintf(out, "%d direction%s without frames\n", empty, empty == 1 ? "" : "s");
}

// The calls must nest as the document does: one value after each key, an end for each begin, and
// jsonFinish last.
void printJson(const DecodedSprite& sprite, std::FILE* out)
{
    JsonWriter json = makeJsonWriter(out);
    jsonBeginObject(json);
    jsonMember(json, "format", "sprite");
    jsonMember(json, "magic", sprite.magic);
    jsonKey(json, "headerWords");
    jsonBeginArray(json);
    for (const uint32_t word : sprite.headerWords)
        jsonNumber(json, word);
    jsonEndArray(json);
    jsonKey(json, "directions");
    jsonBeginArray(json);
    // Directions without frames are written too, so an element's index in the array is its
    // direction number.
    for (const DecodedSpriteDirection& direction : sprite.directions) {
        jsonBeginObject(json);
        jsonMember(json, "frameCount", direction.frameCount);
        jsonKey(json, "frames");
        jsonBeginArray(json);
        for (const DecodedSpriteFrame& frame : direction.frames) {
            jsonBeginObject(json);
            jsonMember(json, "value1", frame.value1);
            jsonMember(json, "value2", frame.value2);
            jsonMember(json, "value3", frame.value3);
            jsonMember(json, "value4", frame.value4);
            jsonEndObject(json);
        }
        jsonEndArray(json);
        jsonEndObject(json);
    }
    jsonEndArray(json);
    jsonMember(json, "name", sprite.name);
    jsonMember(json, "param1", sprite.param1);
    jsonMember(json, "param2", sprite.param2);
    jsonEndObject(json);
    jsonFinish(json);
}

}  // namespace

bool inspectSpriteFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report)
{
    DecodedSprite sprite;
    // Kept until after printing, so a malformed file still shows what was decoded from it.
    const bool verdict = decodeSpriteFile(file, sprite, report);
    if (options.json)
        printJson(sprite, out);
    else
        printSummary(sprite, out);
    return verdict;
}
