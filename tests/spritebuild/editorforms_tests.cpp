// spritebuild on the forms the artists' editors save: Aseprite sheet data
// in both layouts and every tag direction, tilesets the Tiled editor saved
// with and without "direction" properties, and each refusal with its
// message, its exit status and the previous output left as it was.
#include "formatcheck.h"
#include "spritebuildrun.h"
#include "spritefilereader.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One frame of a direction as the tests expect it. expectSprite holds time, in milliseconds,
// against the decoded value1, and cell, counted row by row from 0 at the sheet's top left, against
// value2.
struct Frame {
    int time;
    int cell;
};
using Directions = std::vector<std::pair<int, std::vector<Frame>>>;  // (direction, frames)

// Decodes the sprite file and compares every direction with expected; the
// others must have no frames.
void expectSprite(const std::string& path, const std::string& name, int width, int height,
                  const Directions& expected)
{
    const DecodedSprite sprite = expectWellFormed(readBytes(path), decodeSpriteFile);
    EXPECT_EQ(sprite.name, name);
    EXPECT_EQ(sprite.param1, width);
    EXPECT_EQ(sprite.param2, height);
    // Starts with an empty list for each direction, so a direction that expected leaves out is
    // still checked: it must have a frameCount of 0.
    std::vector<std::vector<Frame>> want(kSpriteDirections);
    // The direction number is used directly as an index, so it must lie from 0 to
    // kSpriteDirections - 1. Were a number listed twice, the later list would replace the earlier
    // one.
    for (const auto& direction : expected)
        want[static_cast<size_t>(direction.first)] = direction.second;
    for (size_t d = 0; d < want.size(); ++d) {
        SCOPED_TRACE("direction " + std::to_string(d));
        const DecodedSpriteDirection& got = sprite.directions[d];
        // Fatal on purpose: the loop below reads got.frames up to the expected count, which only
        // makes sense once both counts agree. It leaves this helper alone; the calling test goes
        // on.
        ASSERT_EQ(got.frameCount, want[d].size());
        for (size_t k = 0; k < want[d].size(); ++k) {
            EXPECT_EQ(got.frames[k].value1, want[d][k].time) << "frame " << k;
            EXPECT_EQ(got.frames[k].value2, want[d][k].cell) << "frame " << k;
        }
    }
}

// A frame of Aseprite's sheet data as it writes one.
struct SheetFrame {
    // The frame's rectangle on the sheet, in pixels. Its size also serves as the frame's source
    // size in the written data.
    int x, y, w, h;
    // Text, not a number, because it goes into the JSON unquoted and as it stands: the refusal
    // tests need values such as 12.5 and 2147483648, which an int cannot hold.
    std::string duration;
    // When not empty this replaces the usual "rotated" and "trimmed" lines instead of adding to
    // them, so it has to name both where both matter and end in a comma and a line break.
    std::string extra;  // further members, such as "rotated": true
};

// One entry of "frameTags". from and to are frame numbers counted from 0, both included, so 1 to 3
// is three frames. Nothing here checks them or the direction, which lets a test write a backwards
// range or an unknown direction.
struct Tag {
    std::string name;
    int from, to;
    std::string direction;
};

// How "frames" is written: hash is an object whose keys are the frames' file names, array is a
// list whose entries carry that name as "filename".
enum class Layout { hash, array };

// Sheet data in the layout and spacing of Aseprite's "JSON Data". The
// hash's keys are numbered from 8, so that their order by name ("hero 10"
// before "hero 8") is not the order of the frames.
std::string asepriteData(Layout layout, const std::vector<SheetFrame>& frames, const std::vector<Tag>& tags,
                         const std::string& image = "hero.png", const std::string& size = "96, \"h\": 128")
{
    // The bracket opened here has to match the one closed after the frames, which is chosen by the
    // same test of layout.
    std::string text = layout == Layout::hash ? "{ \"frames\": {\n" : "{ \"frames\": [\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        const SheetFrame& f = frames[i];
        const std::string name = "hero " + std::to_string(i + 8) + ".aseprite";
        const std::string w = std::to_string(f.w);
        const std::string h = std::to_string(f.h);
        // The name moves with the layout: it is the key in front of the entry's brace in a hash,
        // and the first member inside the brace in an array. The members that follow are the same
        // for both.
        text += layout == Layout::hash ? "   \"" + name + "\": {\n"
                                       : "   {\n    \"filename\": \"" + name + "\",\n";
        text += "    \"frame\": { \"x\": " + std::to_string(f.x) + ", \"y\": " + std::to_string(f.y) +
                ", \"w\": " + w + ", \"h\": " + h + " },\n";
        text += f.extra.empty() ? "    \"rotated\": false,\n    \"trimmed\": false,\n" : f.extra;
        // Both source sizes repeat the frame's own size, even for a frame whose extra says it is
        // trimmed or rotated. The refusals of such frames therefore rest on the flag alone, not on
        // sizes that differ.
        text += "    \"spriteSourceSize\": { \"x\": 0, \"y\": 0, \"w\": " + w + ", \"h\": " + h + " },\n";
        text += "    \"sourceSize\": { \"w\": " + w + ", \"h\": " + h + " },\n";
        // JSON allows no comma after the last entry, so one is written only while another frame
        // follows. The tags below do the same.
        text += "    \"duration\": " + f.duration + "\n   }" + (i + 1 < frames.size() ? ",\n" : "\n");
    }
    text += layout == Layout::hash ? " },\n" : " ],\n";
    text += " \"meta\": {\n  \"app\": \"https://www.aseprite.org/\",\n  \"version\": \"1.3.2-x64\",\n";
    text += "  \"image\": \"" + image + "\",\n  \"format\": \"RGBA8888\",\n";
    // size is pasted in after "w", so it must hold the width and also the "h" member, as the
    // default does: 96, then "h" with 128.
    text += "  \"size\": { \"w\": " + size + " },\n  \"scale\": \"1\",\n  \"frameTags\": [\n";
    // Without tags this adds nothing and "frameTags" stays an empty array, the input of the cases
    // that play all frames forward as one direction.
    for (size_t i = 0; i < tags.size(); ++i)
        text += "   { \"name\": \"" + tags[i].name + "\", \"from\": " + std::to_string(tags[i].from) +
                ", \"to\": " + std::to_string(tags[i].to) + ", \"direction\": \"" + tags[i].direction +
                "\", \"color\": \"#000000ff\" }" + (i + 1 < tags.size() ? ",\n" : "\n");
    text +=
        "  ],\n  \"layers\": [\n   { \"name\": \"Layer 1\", \"opacity\": 255, \"blendMode\": \"normal\" }\n"
        "  ],\n  \"slices\": [\n  ]\n }\n}\n";
    return text;
}

// Frames of 24 x 32 on the 96 x 128 hero sheet, laid out "By Columns" as
// Aseprite can export them: frame i stands in column i / 4, row i % 4, so
// that its cell, counted row by row, is not its number. Frame i lasts
// 100 + 10 i ms.
std::vector<SheetFrame> columnFrames(int count)
{
    std::vector<SheetFrame> frames;
    frames.reserve(static_cast<size_t>(count));
    // Frame 5, for example, is in column 5 / 4 = 1 and row 5 % 4 = 1, so it stands at 24,32 and
    // lasts 150 ms. The sheet has 4 x 4 places, so a count above 16 would run off its right edge.
    for (int i = 0; i < count; ++i)
        frames.push_back({i / 4 * 24, i % 4 * 32, 24, 32, std::to_string(100 + 10 * i), ""});
    return frames;
}

// The cell of frame i of columnFrames, and the frame itself.
Frame columnFrame(int i)
{
    // The cell is row * 4 + column, as the sheet is 96 / 24 = 4 cells wide: frame 1 in row 1,
    // column 0 is cell 4, and frame 4 in row 0, column 1 is cell 1. The time has to follow the
    // same formula as columnFrames, or every comparison built on the two fails.
    return {100 + 10 * i, i % 4 * 4 + i / 4};
}

// Turns an order of play into the frames expected for it, and may name a frame more than once. The
// list 2, 1, 0 becomes cells 8, 4 and 0 for 120, 110 and 100 ms. Since each frame has its own time
// and cell, a wrong order cannot pass by chance.
std::vector<Frame> columnFrameList(const std::vector<int>& indices)
{
    std::vector<Frame> frames;
    frames.reserve(indices.size());
    for (const int i : indices)
        frames.push_back(columnFrame(i));
    return frames;
}

// Builds the same six-frame sheet with different tags, converts it and compares the decoded sprite
// with the order of play written out by hand. Running each case in both layouts shows that the
// order of the frames comes from their place in the data and not from their names.
TEST(SpritebuildAseprite, TagsPlayTheirFramesInTheirDirectionInBothLayouts)
{
    // A ping-pong over n frames plays n forward and the n - 2 inner ones on the way back: 4 frames
    // give 6, and 5 give 8, the most a direction holds. With 2 frames there is no inner one, so
    // just the two play, and a single frame plays once. Tags take directions 0, 1, 2 in the order
    // they are listed, and may share frames.
    const struct {
        const char* label;
        std::vector<Tag> tags;
        Directions expected;
    } cases[] = {
        {"no tags: all frames forward", {}, {{0, columnFrameList({0, 1, 2, 3, 4, 5})}}},
        {"forward", {{"walk", 1, 3, "forward"}}, {{0, columnFrameList({1, 2, 3})}}},
        {"reverse", {{"back", 0, 2, "reverse"}}, {{0, columnFrameList({2, 1, 0})}}},
        {"pingpong turns without repeating either end",
         {{"bob", 0, 3, "pingpong"}},
         {{0, columnFrameList({0, 1, 2, 3, 2, 1})}}},
        {"pingpong_reverse", {{"sway", 2, 4, "pingpong_reverse"}}, {{0, columnFrameList({4, 3, 2, 3})}}},
        {"pingpong over 2 and over 1 frame",
         {{"two", 4, 5, "pingpong"},
          {"one", 5, 5, "pingpong_reverse"},
          {"two back", 4, 5, "pingpong_reverse"}},
         {{0, columnFrameList({4, 5})}, {1, columnFrameList({5})}, {2, columnFrameList({5, 4})}}},
        {"one direction per tag, in the order of the tags, overlapping",
         {{"b", 3, 5, "forward"}, {"a", 0, 3, "reverse"}, {"c", 0, 0, "forward"}},
         {{0, columnFrameList({3, 4, 5})}, {1, columnFrameList({3, 2, 1, 0})}, {2, columnFrameList({0})}}},
        {"pingpong of 5 frames plays the 8 that fit",
         {{"long", 0, 4, "pingpong"}},
         {{0, columnFrameList({0, 1, 2, 3, 4, 3, 2, 1})}}},
    };
    for (const auto& c : cases) {
        for (const Layout layout : {Layout::hash, Layout::array}) {
            SCOPED_TRACE(std::string(c.label) + (layout == Layout::hash ? ", hash" : ", array"));
            // A new folder for each run, so that a sprite file from the case before cannot be
            // taken for this one's output.
            TempDir dir;
            writeText(dir.file("hero.json"), asepriteData(layout, columnFrames(6), c.tags));
            const RunResult run = spritebuild(dir, {"hero.json", "hero.spr"});
            // Stops the test here with the program's message, as without a successful run there is
            // no output worth decoding.
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            expectSprite(dir.file("hero.spr"), "hero", 24, 32, c.expected);
        }
    }
}

// The input is always called in.json and the output out.spr, so the expected names can only have
// come from "meta.image".
TEST(SpritebuildAseprite, SheetNameIsTheImageFileNameWithoutFolderAndPng)
{
    // The folder goes and so does a final lower-case ".png", but nothing more: "hero.v2.png" keeps
    // its ".v2" and "hero.PNG" stays whole. The last name is 26 letters and 5 digits, 31 bytes;
    // the same name with one more digit is among the refusals below.
    const struct {
        std::string image;
        std::string name;
    } cases[] = {
        {"hero.png", "hero"},
        {"sheets/walk/hero.png", "hero"},
        {"/abs/hero.v2.png", "hero.v2"},
        {"hero.PNG", "hero.PNG"},  // the library adds ".png" itself
        {"abcdefghijklmnopqrstuvwxyz01234.png", "abcdefghijklmnopqrstuvwxyz01234"},  // 31 bytes fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        TempDir dir;
        writeText(dir.file("in.json"), asepriteData(Layout::array, columnFrames(1), {}, c.image));
        const RunResult run = spritebuild(dir, {"in.json", "out.spr"});
        ASSERT_EQ(run.status, 0) << run.err;
        expectSprite(dir.file("out.spr"), c.name, 24, 32, {{0, columnFrameList({0})}});
    }
}

// Runs each case on in.<suffix> over an older sprite file out.spr and
// checks the message, the status and that out.spr and its folder are as
// they were.
struct Refusal {
    std::string label;
    // The whole content of the input file.
    std::string text;
    std::string message;  // after "in.<suffix>: "
};

// Makes one good sprite file first, then gives each case a fresh folder holding the bad input and
// a copy of that file under the output's name. A run passes only if it fails with the exact
// message and leaves the folder as it found it.
void expectRefusals(const std::vector<Refusal>& cases, const std::string& suffix)
{
    const std::string input = "in." + suffix;
    // Declared outside the block so that the bytes outlive the temporary folder they are read
    // from. Each case writes them back as its earlier output.
    Bytes older;
    {
        TempDir dir;
        // If the example cannot be built, there is no earlier output to guard, so the helper
        // returns before it tries any case.
        ASSERT_EQ(spritebuild(dir, {sourcePath("examples/spritebuild/hero.txt"), "out.spr"}).status, 0);
        older = readBytes(dir.file("out.spr"));
    }
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeText(dir.file(input), c.text);
        writeBytes(dir.file("out.spr"), older);
        // Mini-XML loses nodes of its own on documents it rejects.
        RunOptions options;
        options.environment = {xmlLeakSuppression()};
        const RunResult run = spritebuild(dir, {input, "out.spr"}, options);
        EXPECT_EQ(run.status, 255);
        // Compares all of the error output, so a second message or a repeated one fails the case
        // as well as a changed wording.
        EXPECT_EQ(run.err, input + ": " + c.message + "\n");
        EXPECT_EQ(readBytes(dir.file("out.spr")), older);
        // The names are expected in alphabetical order, the input before out.spr. Any further file
        // that the run left in the folder would make the list longer.
        EXPECT_EQ(listedNames(dir.path), (std::vector<std::string>{input, "out.spr"}));
        EXPECT_EQ(temporaryFilesOf(dir.file("out.spr")), std::vector<std::string>{});
    }
}

// Each case spoils one thing in an otherwise usable sheet, so that the message expected is the one
// for that fault. The endings that several messages share are put together first; a change of
// wording in the program has to be made here too.
TEST(SpritebuildAseprite, RefusalsNameTheInputAndTheFixInTheEditor)
{
    const std::string again = "; export the sheet again with \"JSON Data\" in Aseprite";
    // These cases all use the hash layout; the test of tags above already covers both layouts for
    // input that is accepted.
    const auto sheet = [](const std::vector<SheetFrame>& frames, const std::vector<Tag>& tags) {
        return asepriteData(Layout::hash, frames, tags);
    };
    // One tag more than a sprite has directions. Each covers frame 0 alone, which is a valid
    // range, so only their number is wrong.
    std::vector<Tag> tags33;
    tags33.reserve(33);
    for (int d = 0; d < 33; ++d)
        tags33.push_back({"t" + std::to_string(d), 0, 0, "forward"});
    // Swaps one of three good frames, index 0 to 2, for the given one. The message then has to
    // name that index, which shows that frames are counted from 0.
    const auto withFrame = [](int index, const SheetFrame& frame) {
        std::vector<SheetFrame> frames = columnFrames(3);
        frames[static_cast<size_t>(index)] = frame;
        return frames;
    };
    const std::string orSheet = "; or convert with --sheet FILE.png to lay the frames out on a grid";
    // The grid takes its cell size from the first frame, and a frame must start on a multiple of
    // it inside the sheet. x = 25 is no multiple of 24; x = 96 is one, but would be column 4 where
    // a 96 pixel sheet ends with column 3.
    const std::string offGrid =
        "is not a cell of the 24x32 grid on the 96x128 sheet; export it without padding and "
        "in a layout other than \"Packed\" in Aseprite" +
        orSheet;
    const std::string otherSize =
        "not 24x32 as the first frame; export the sheet without \"Trim\" and in a layout "
        "other than \"Packed\" in Aseprite" +
        orSheet;
    // The upper bound is the largest signed 32-bit number, so the case 2147483648 is the first
    // value above it.
    const std::string duration = " ms, outside 1 to 2147483647; set its duration in Aseprite";
    // The ping-pong over frames 0 to 5 counts 6 forward and 4 back, 10 in all, so the limit of 8
    // applies to what is played, not to the tag's length. Inputs lacking a member are written out
    // by hand, since asepriteData writes all of them. Columns in the messages count from 1: the
    // text cut short has 25 characters, so the fault is at column 26, just past its end, and the
    // stray x after the object is character 30.
    const std::vector<Refusal> cases = {
        {"33 tags", sheet(columnFrames(1), tags33),
         "33 frame tags, more than the 32 directions of a sprite; export at most 32 tags in Aseprite"},
        {"a tag of 9 frames", sheet(columnFrames(9), {{"run", 0, 8, "forward"}}),
         "tag \"run\" plays 9 frames, more than the 8 of a direction; make it a tag of at most 8 frames in "
         "Aseprite"},
        {"a ping-pong over 6 frames plays 10", sheet(columnFrames(6), {{"bob", 0, 5, "pingpong"}}),
         "tag \"bob\" plays 10 frames, more than the 8 of a direction; make it a tag of at most 8 frames in "
         "Aseprite"},
        {"9 frames without tags", sheet(columnFrames(9), {}),
         "tag \"(all frames, no tag)\" plays 9 frames, more than the 8 of a direction; make it a tag of at most "
         "8 frames in Aseprite"},
        {"shape padding", sheet(withFrame(1, {25, 0, 24, 32, "100", ""}), {}), "frame 1 at 25,0 " + offGrid},
        {"border padding", sheet(withFrame(0, {1, 1, 24, 32, "100", ""}), {}), "frame 0 at 1,1 " + offGrid},
        {"beyond the sheet", sheet(withFrame(2, {96, 0, 24, 32, "100", ""}), {}),
         "frame 2 at 96,0 " + offGrid},
        {"packed: another size", sheet(withFrame(2, {48, 0, 16, 32, "100", ""}), {}),
         "frame 2 is 16x32, " + otherSize},
        {"trimmed",
         sheet(withFrame(1, {24, 0, 24, 32, "100", "    \"rotated\": false,\n    \"trimmed\": true,\n"}), {}),
         "frame 1 is trimmed; export the sheet without \"Trim\" in Aseprite" + orSheet},
        {"rotated",
         sheet(withFrame(1, {24, 0, 24, 32, "100", "    \"rotated\": true,\n    \"trimmed\": false,\n"}), {}),
         "frame 1 is rotated; export the sheet without \"Rotate\" in Aseprite" + orSheet},
        {"duration 0", sheet(withFrame(1, {24, 0, 24, 32, "0", ""}), {}),
         "frame 1 has a duration of 0" + duration},
        {"negative duration", sheet(withFrame(1, {24, 0, 24, 32, "-40", ""}), {}),
         "frame 1 has a duration of -40" + duration},
        {"duration beyond 32 bits", sheet(withFrame(2, {48, 0, 24, 32, "2147483648", ""}), {}),
         "frame 2 has a duration of 2147483648" + duration},
        {"fractional duration", sheet(withFrame(0, {0, 0, 24, 32, "12.5", ""}), {}),
         "frame 0 has a duration of 12.5" + duration},
        {"a sheet name of 32 bytes",
         asepriteData(Layout::array, columnFrames(1), {}, "dir/abcdefghijklmnopqrstuvwxyz012345.png"),
         "the sheet name \"abcdefghijklmnopqrstuvwxyz012345\" is 32 bytes long, more than 31; give the image a "
         "shorter file name"},
        {"an image without a name", asepriteData(Layout::array, columnFrames(1), {}, "dir/.png"),
         "the image \"dir/.png\" gives no sheet name; give the image a file name"},
        {"a tag beyond the frames", sheet(columnFrames(3), {{"walk", 1, 3, "forward"}}),
         "tag \"walk\" runs from frame 1 to 3, which is no range of the sheet's frames 0 to 2; set the tag's "
         "frames again in Aseprite"},
        {"a tag that runs backwards", sheet(columnFrames(3), {{"walk", 2, 1, "forward"}}),
         "tag \"walk\" runs from frame 2 to 1, which is no range of the sheet's frames 0 to 2; set the tag's "
         "frames again in Aseprite"},
        {"an unknown direction", sheet(columnFrames(3), {{"walk", 0, 1, "sideways"}}),
         "tag \"walk\" has the direction \"sideways\", not forward, reverse, pingpong or pingpong_reverse; choose "
         "one of those in Aseprite"},
        {"no frames", sheet({}, {}), "the sheet data hold no frame; export at least one frame in Aseprite"},
        {"a frame without its rectangle", "{ \"frames\": [ { \"duration\": 100 } ], \"meta\": {} }",
         "the \"frame\" of frame 0 is missing or not a rectangle of whole numbers" + again},
        {"a rectangle of no width",
         "{ \"frames\": [ { \"frame\": { \"x\": 0, \"y\": 0, \"w\": 0, \"h\": 32 }, \"duration\": 100 } ], "
         "\"meta\": {} }",
         "the \"frame\" of frame 0 is missing or not a rectangle of whole numbers" + again},
        {"no image",
         "{ \"frames\": [ { \"frame\": { \"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4 }, \"duration\": 100 } ], "
         "\"meta\": { \"size\": { \"w\": 4, \"h\": 4 } } }",
         "\"meta.image\" is missing or not a string" + again},
        {"no size",
         "{ \"frames\": [ { \"frame\": { \"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4 }, \"duration\": 100 } ], "
         "\"meta\": { \"image\": \"a.png\", \"size\": { \"w\": \"4\", \"h\": 4 } } }",
         "\"meta.size\" is missing or not a width and height of whole numbers" + again},
        {"a frame name twice", "{ \"frames\": { \"a\": {}, \"a\": {} }, \"meta\": {} }",
         "a frame name stands twice in \"frames\"" + again},
        {"frames neither hash nor array", "{ \"frames\": 3, \"meta\": {} }",
         "\"frames\" is missing or not a hash or an array" + again},
        {"JSON of another kind", "{ \"frames\": [] }",
         "JSON without \"frames\" and \"meta\" is no Aseprite sheet data; export the sheet with \"JSON Data\" in "
         "Aseprite"},
        {"JSON cut short", "{ \"frames\": [ { \"frame\": ", "malformed JSON at line 1, column 26" + again},
        {"a stray comma", "{\n \"frames\": [\n  ,\n ]\n}", "malformed JSON at line 3, column 3" + again},
        {"text after the object", "{ \"frames\": [], \"meta\": {} } x",
         "malformed JSON at line 1, column 30" + again},
    };
    expectRefusals(cases, "json");
}

// The walk's four rows as hero.txt describes them.
Directions heroWalk()
{
    Directions walk;
    // Row d of the sheet is direction d, and its four cells follow one another: direction 2 plays
    // cells 8, 9, 10 and 11, each for 150 ms.
    for (int d = 0; d < 4; ++d) {
        std::vector<Frame> frames;
        frames.reserve(4);
        for (int k = 0; k < 4; ++k)
            frames.push_back({150, 4 * d + k});
        walk.push_back({d, frames});
    }
    return walk;
}

// Reads tilesets from the fixtures folder and checks both the sprite and the dependency file
// written beside it.
TEST(SpritebuildTileset, EditorSavedTilesetsGiveOneDirectionPerAnimatedTile)
{
    // Claimed directions are kept free first; the other animated tiles then take the lowest free
    // numbers in order of tile id. In the second file 0 and 5 are claimed, so tile 4 gets 1 and
    // tile 12 gets 2, while 3 and 4 stay without frames.
    const struct {
        const char* fixture;
        Directions expected;
    } cases[] = {
        // Tiles 12, 0, 8 and 4 in the file: directions in tile id order.
        {"walk.tsx", heroWalk()},
        // Tile 8 claims 0 and tile 0 claims 5; 4 and 12 fill 1 and 2.
        {"claimed.tsx",
         {{0, {{250, 8}, {250, 10}, {250, 11}}},
          {1, {{70, 5}, {70, 9}}},
          {2, {{40, 15}}},
          {5, {{100, 0}, {100, 1}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        const std::string input = sourcePath(std::string("tests/spritebuild/fixtures/editor/") + c.fixture);
        const RunResult run = spritebuild(dir, {"--depfile", "out.d", input, "out.spr"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        expectSprite(dir.file("out.spr"), "hero", 24, 32, c.expected);
        // The dependency file is a make rule: the output as named on the command line, then the
        // input as its only prerequisite. The comparison covers the line continuation and the
        // spaces too.
        EXPECT_EQ(readText(dir.file("out.d")), "out.spr: \\\n  " + input + "\n");
    }
}

// The example's three forms of the walk give one file, byte for byte.
TEST(SpritebuildTileset, HeroInEveryFormGivesTheSameFile)
{
    // Shared by the three runs, whose outputs carry different names, so that all of them are still
    // there to compare at the end.
    TempDir dir;
    for (const char* form : {"txt", "json", "tsx"}) {
        SCOPED_TRACE(form);
        const RunResult run = spritebuild(dir, {sourcePath(std::string("examples/spritebuild/hero.") + form),
                                                dir.file(std::string(form) + ".spr")});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // Only the text form's output is decoded and checked against the walk. The two byte
    // comparisons below then carry that result over to the other forms.
    expectSprite(dir.file("txt.spr"), "hero", 24, 32, heroWalk());
    EXPECT_EQ(readBytes(dir.file("json.spr")), readBytes(dir.file("txt.spr")));
    EXPECT_EQ(readBytes(dir.file("tsx.spr")), readBytes(dir.file("txt.spr")));
}

// The form is told by the content after any white space, never by the
// file's name.
TEST(SpritebuildForms, FormIsToldByContentNotByName)
{
    const std::string json = readText(sourcePath("examples/spritebuild/hero.json"));
    const std::string tsx = readText(sourcePath("examples/spritebuild/hero.tsx"));
    const std::string txt = readText(sourcePath("examples/spritebuild/hero.txt"));
    // The first three give each form the extension of another, so a choice made by extension would
    // send the text to the wrong reader. The last two put blanks, tabs and line breaks in front of
    // the first character that tells the form.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"hero.txt", json},
        {"hero.json", tsx},
        {"hero.tsx", txt},
        {"spaced.json", "\n \t\r\n" + json},
        {"spaced.tsx", "\n\n  " + tsx},
    };
    TempDir dir;
    // The reference that every case must match byte for byte, made from the text form under its
    // own name.
    ASSERT_EQ(spritebuild(dir, {sourcePath("examples/spritebuild/hero.txt"), "hero.spr"}).status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(dir.file(c.name), c.text);
        const RunResult run = spritebuild(dir, {c.name, "out.spr"});
        // The cases share out.spr, and a refused run leaves the earlier one in place. Without this
        // check a failed run would pass the comparison below on the output of the case before.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readBytes(dir.file("out.spr")), readBytes(dir.file("hero.spr")));
    }
}

// A sheet of many frames, or a tileset of many tiles, is read in time that
// grows with its length: 100000 frames of a hash take well under a second,
// where work per frame that grows with the frames read so far takes
// minutes.
TEST(SpritebuildForms, LargeInputsAreReadInTimeThatGrowsWithTheirLength)
{
    // Frames and tiles are 1 x 1 pixel in a single row, so the number of a frame or tile is also
    // its cell.
    constexpr int kCount = 100000;
    std::string json = "{\"frames\":{";
    std::string tsx = "<?xml version=\"1.0\"?>\n<tileset tilewidth=\"1\" tileheight=\"1\" tilecount=\"" +
                      std::to_string(kCount) + "\"><image source=\"a.png\"/>";
    for (int i = 0; i < kCount; ++i) {
        json += (i ? ",\"f" : "\"f") + std::to_string(i) + "\":{\"frame\":{\"x\":" + std::to_string(i) +
                ",\"y\":0,\"w\":1,\"h\":1},\"duration\":10}";
        tsx += "<tile id=\"" + std::to_string(i) + "\"/>";
    }
    // The tag is needed because 100000 frames without one would be far over the 8 of a direction.
    // It plays the last two in reverse, so the first frame expected is number 99999, and finding
    // it takes the whole hash.
    json += "},\"meta\":{\"image\":\"a.png\",\"size\":{\"w\":" + std::to_string(kCount) +
            ",\"h\":1},\"frameTags\":[{\"name\":\"t\",\"from\":" + std::to_string(kCount - 2) +
            ",\"to\":" + std::to_string(kCount - 1) + ",\"direction\":\"reverse\"}]}}";
    // The one animated tile comes after all the plain ones and shows the last tile, so the reader
    // has to get through the whole list. It claims no direction and so takes direction 0.
    tsx += "<tile id=\"7\"><animation><frame tileid=\"" + std::to_string(kCount - 1) +
           "\" duration=\"5\"/></animation></tile></tileset>";
    const struct {
        const char* name;
        // A reference, so the large texts are not copied into the table; json and tsx live until
        // the test ends.
        const std::string& text;
        Frame frame;  // the first frame of direction 0
    } cases[] = {
        {"big.json", json, {10, kCount - 1}},
        {"big.tsx", tsx, {5, kCount - 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeText(dir.file(c.name), c.text);
        RunOptions options;
        // This limit is what makes slow reading fail. It is generous next to the expected time, so
        // a busy machine does not trip it, yet far below the minutes that work growing with the
        // square of the length would take.
        options.timeoutSeconds = 20;
        const RunResult run = spritebuild(dir, {c.name, "out.spr"}, options);
        // Checked before the status, so that a run that was too slow is reported as that and not
        // as a wrong exit status.
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.status, 0) << run.err;
        const DecodedSprite sprite = expectWellFormed(readBytes(dir.file("out.spr")), decodeSpriteFile);
        EXPECT_EQ(sprite.directions[0].frames[0].value1, c.frame.time);
        EXPECT_EQ(sprite.directions[0].frames[0].value2, c.frame.cell);
    }
}

// A tileset in the editor's form on the hero sheet, with attributes added
// to the tileset element and the given tiles.
std::string tileset(const std::string& tiles, const std::string& attributes = "",
                    const std::string& image = " <image source=\"hero.png\" width=\"96\" height=\"128\"/>\n")
{
    // The attributes are pasted straight after the tile height, so they must begin with a space.
    // The image is a whole element, and an empty string leaves the tileset without one. 96 / 24 =
    // 4 columns and 128 / 32 = 4 rows give the 16 tiles, numbered 0 to 15.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"hero\" tilewidth=\"24\" tileheight=\"32\"" +
           attributes + " tilecount=\"16\" columns=\"4\">\n" + image + tiles + "</tileset>\n";
}

// An animated tile in the editor's form; direction, when given, is its
// "direction" property as type and value.
std::string animatedTile(int id, const std::vector<std::string>& frames, const std::string& direction = "")
{
    std::string text = " <tile id=\"" + std::to_string(id) + "\">\n";
    // Without a direction the tile gets no properties at all, so it is one of those that fill the
    // free directions.
    if (!direction.empty())
        text += "  <properties>\n   <property name=\"direction\" " + direction + "/>\n  </properties>\n";
    text += "  <animation>\n";
    // Each entry is the attribute text of one frame, not numbers, so that a test can write a value
    // out of range or leave out the duration.
    for (const std::string& frame : frames)
        text += "   <frame " + frame + "/>\n";
    return text + "  </animation>\n </tile>\n";
}

// The counterpart of the Aseprite refusals for tilesets: one fault per case, with the endings that
// several messages share put together first.
TEST(SpritebuildTileset, RefusalsNameTheInputAndTheFixInTheEditor)
{
    const std::string frame = "tileid=\"1\" duration=\"100\"";
    std::string tiles33;
    // One animated tile more than there are directions. Ids 16 to 32 are also beyond the 16 tiles
    // of the sheet, but every frame shows tile 1, and the message expected is the one about the
    // number of animations.
    for (int id = 0; id < 33; ++id)
        tiles33 += animatedTile(id, {frame});
    const std::vector<std::string> nineFrames(9, frame);
    const std::string claim = "both claim direction 3; give each its own \"direction\" in Tiled";
    const std::string direction =
        "which is no int from 0 to 31; make it an int property from 0 to 31 in Tiled";
    // The range follows from the tile count of 16 that tileset writes, so tile 16 is the first one
    // refused.
    const std::string notOnImage =
        "which is not on the tileset's image (tiles 0 to 15); choose another in Tiled's "
        "Tile Animation Editor";
    const std::string duration = " ms, outside 1 to 2147483647; set it in Tiled's Tile Animation Editor";
    const std::string orSheet = "; or convert with --sheet FILE.png to lay the frames out on a grid";
    const std::string edge = " pixels, but a sprite's cells lie edge to edge; set it to 0 in the tileset's "
                             "properties in Tiled" +
                             orSheet;
    // Messages quote an attribute as the file has it, and one that is absent as an empty string:
    // the direction "north" has no type and is shown with type "". A float of 1 is refused
    // although 1 is in range, because the type must be int. Of the tiles 1, 0 and 6, only 1 and 6
    // claim direction 3, so the tile between them must not appear in the message.
    const std::vector<Refusal> cases = {
        {"33 animated tiles", tileset(tiles33),
         "33 tiles have an animation, more than the 32 directions of a sprite; remove animations in Tiled"},
        {"9 frames", tileset(animatedTile(2, nineFrames)),
         "tile 2 plays 9 frames, more than the 8 of a direction; shorten its animation in Tiled's Tile Animation "
         "Editor"},
        {"two tiles claim one direction",
         tileset(animatedTile(1, {frame}, "type=\"int\" value=\"3\"") + animatedTile(0, {frame}) +
                 animatedTile(6, {frame}, "type=\"int\" value=\"3\"")),
         "tiles 1 and 6 " + claim},
        {"direction 32", tileset(animatedTile(5, {frame}, "type=\"int\" value=\"32\"")),
         "tile 5 has the \"direction\" \"32\" (type \"int\"), " + direction},
        {"direction -1", tileset(animatedTile(5, {frame}, "type=\"int\" value=\"-1\"")),
         "tile 5 has the \"direction\" \"-1\" (type \"int\"), " + direction},
        {"a direction of text", tileset(animatedTile(5, {frame}, "value=\"north\"")),
         "tile 5 has the \"direction\" \"north\" (type \"\"), " + direction},
        {"a float direction", tileset(animatedTile(5, {frame}, "type=\"float\" value=\"1\"")),
         "tile 5 has the \"direction\" \"1\" (type \"float\"), " + direction},
        {"a frame beyond the tiles", tileset(animatedTile(3, {frame, "tileid=\"16\" duration=\"100\""})),
         "frame 1 of tile 3 shows the tile \"16\", " + notOnImage},
        {"a negative frame tile", tileset(animatedTile(3, {"tileid=\"-1\" duration=\"100\""})),
         "frame 0 of tile 3 shows the tile \"-1\", " + notOnImage},
        {"duration 0", tileset(animatedTile(3, {frame, "tileid=\"2\" duration=\"0\""})),
         "frame 1 of tile 3 has a duration of \"0\"" + duration},
        {"duration beyond 32 bits", tileset(animatedTile(3, {"tileid=\"2\" duration=\"2147483648\""})),
         "frame 0 of tile 3 has a duration of \"2147483648\"" + duration},
        {"no duration", tileset(animatedTile(3, {"tileid=\"2\""})),
         "frame 0 of tile 3 has a duration of \"\"" + duration},
        {"spacing", tileset(animatedTile(0, {frame}), " spacing=\"2\""),
         "the tileset has a spacing of \"2\"" + edge},
        {"margin", tileset(animatedTile(0, {frame}), " margin=\"1\""),
         "the tileset has a margin of \"1\"" + edge},
        {"a collection of images",
         tileset(" <tile id=\"0\">\n  <image width=\"24\" height=\"32\" source=\"a.png\"/>\n  <animation>\n"
                 "   <frame tileid=\"0\" duration=\"100\"/>\n  </animation>\n </tile>\n",
                 "", ""),
         "the tileset has no image of its own; base it on one tileset image in Tiled" + orSheet},
        {"no animation", tileset(" <tile id=\"0\"/>\n"),
         "no tile has an animation; animate a tile in Tiled's Tile Animation Editor"},
        {"a sheet name of 32 bytes",
         tileset(animatedTile(0, {frame}), "",
                 " <image source=\"abcdefghijklmnopqrstuvwxyz012345.png\" width=\"96\" height=\"128\"/>\n"),
         "the sheet name \"abcdefghijklmnopqrstuvwxyz012345\" is 32 bytes long, more than 31; give the image a "
         "shorter file name"},
        {"a map", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\"/>\n",
         "XML whose root is not \"tileset\" is no Tiled tileset; export the tileset as a .tsx file in Tiled"},
        {"malformed XML", "<tileset tilewidth=\"24\">\n <image source=\"a.png\">\n</tileset>\n",
         "malformed XML (Mismatched close tag </tileset> under parent <image> on line 3.); save the tileset again "
         "in Tiled"},
        {"no tile width", "<tileset tileheight=\"32\" tilecount=\"1\"/>\n",
         "the tileset's \"tilewidth\" is missing or not a whole number above 0; save the tileset again in Tiled"},
    };
    // The case of malformed XML expects the parser's own error text in the brackets, so a parser
    // that words it differently would fail that case alone.
    expectRefusals(cases, "tsx");
}

}  // namespace
