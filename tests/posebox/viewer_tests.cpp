// posebox on the real library under SDL's dummy driver: what each present
// shows (title, the sprite's box, its cell) at which scripted time as keys
// are pressed and the window is resized, and the direction on the command
// line.
#include "testsprite.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Plays direction of dir's test.spr with the script in the scripted viewer,
// which must end without a message; the log of presents.
std::string play(const TempDir& dir, const std::string& direction, const std::string& script)
{
    writeText(dir.file("script"), script);
    RunOptions options;
    options.environment = {"SDL_VIDEODRIVER=dummy"};
    options.timeoutSeconds = 20;
    const RunResult run = runProgram(
        SCRIPTED_VIEWER, {dir.file("script"), dir.file("log"), dir.file("test.spr"), direction}, options);
    EXPECT_EQ(run.status, 0) << run.err;  // Escape ended the viewer
    EXPECT_EQ(run.err, "");
    return pathExists(dir.file("log")) ? readText(dir.file("log")) : "";
}

class PoseboxViewer : public testing::Test {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(writeSheet(dir.file("sheet.png"), problem)) << problem;
        // Opaque cells only, so that the centre of the box names its cell,
        // and directions with frames that are not next to each other: 0,
        // 1, 2 and 5.
        SpriteFile sprite = testSprite();
        sprite.directions[2].frames[0].value2 = 3;
        sprite.directions[5].frames[0] = SpriteFrame{40, 1, 0, 0};
        sprite.directions[5].frames[1] = SpriteFrame{60, 3, 0, 0};
        sprite.directions[5].frameCount = 2;
        writeSprite(dir.file("test.spr"), sprite);
    }

    TempDir dir;
};

// Every expected line of a log, the title written once per run of lines.
std::string presents(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups)
{
    std::ostringstream text;
    for (const auto& group : groups)
        for (const std::string& line : group.second) {
            const size_t space = line.find(' ');
            text << line.substr(0, space) << " " << group.first << " |" << line.substr(space) << "\n";
        }
    return text.str();
}

TEST_F(PoseboxViewer, ShowsEachCellAtItsTimeThroughPausesAndDirectionSwitches)
{
    // 640 x 480 window, 4 x 4 cells: the largest zoom that fits is 120, a
    // 480 x 480 box centred at 80, 0.
    const std::string script = "1120 key space\n"  // held 20 ms into cell 2, which has 30 ms left
                               "1620 key space\n"
                               "1700 key right\n"  // to direction 2
                               "1800 key right\n"  // past 3 and 4, which have no frames, to 5
                               "1850 key space\n"  // held 10 ms into its cell 3
                               "1900 key left\n"   // to 2, still held
                               "2000 key 1\n"      // to 1, still held on its first cell
                               "2100 key 3\n"      // no frames: nothing changes
                               "2150 key a\n"      // not a key of the viewer
                               "2200 key space\n"
                               "2390 key escape\n";
    const std::string d1 = "test.spr - direction 1 of 4 - 3 frames";
    const std::string d2 = "test.spr - direction 2 of 4 - 1 frame";
    const std::string d5 = "test.spr - direction 5 of 4 - 2 frames";
    EXPECT_EQ(play(dir, "1", script), presents({
                                          {d1,
                                           {"1000 80,0 480x480 cell 4", "1100 80,0 480x480 cell 2",
                                            "1650 80,0 480x480 cell 0", "1680 80,0 480x480 cell 4"}},
                                          {d2, {"1700 80,0 480x480 cell 3"}},
                                          {d5, {"1800 80,0 480x480 cell 1", "1840 80,0 480x480 cell 3"}},
                                          {d2, {"1900 80,0 480x480 cell 3"}},
                                          {d1,
                                           {"2000 80,0 480x480 cell 4", "2300 80,0 480x480 cell 2",
                                            "2350 80,0 480x480 cell 0", "2380 80,0 480x480 cell 4"}},
                                      }));
}

TEST_F(PoseboxViewer, DirectionKeysGoRoundTheDirectionsWithFrames)
{
    const std::string script = "1100 key left\n"   // from 0 round to 5, whose cells last 40 and 60 ms
                               "1170 key right\n"  // round to 0
                               "1270 key right\n"
                               "1300 key kp2\n"
                               "1400 key 5\n"
                               "1420 key 0\n"
                               "1500 key 0\n"  // the one shown: nothing changes
                               "1600 key escape\n";
    const auto title = [](int direction, const char* frames) {
        return "test.spr - direction " + std::to_string(direction) + " of 4 - " + frames;
    };
    EXPECT_EQ(play(dir, "0", script),
              presents({
                  {title(0, "1 frame"), {"1000 80,0 480x480 cell 1"}},
                  {title(5, "2 frames"), {"1100 80,0 480x480 cell 1", "1140 80,0 480x480 cell 3"}},
                  {title(0, "1 frame"), {"1170 80,0 480x480 cell 1"}},
                  {title(1, "3 frames"), {"1270 80,0 480x480 cell 4"}},
                  {title(2, "1 frame"), {"1300 80,0 480x480 cell 3"}},
                  {title(5, "2 frames"), {"1400 80,0 480x480 cell 1"}},
                  {title(0, "1 frame"), {"1420 80,0 480x480 cell 1"}},
              }));
}

TEST_F(PoseboxViewer, SpriteStaysCentredAtTheLargestWholeZoomThatFitsUntilZoomed)
{
    // Direction 0 shows cell 1 only; the box is clipped to the window.
    const std::string script = "1050 size 3 3\n"      // smaller than a cell: 1x, at least
                               "1060 key minus\n"     // below 1x: refused, nothing changes
                               "1100 size 300 200\n"  // 50x
                               "1200 key plus\n"      // 51x, larger than the window
                               "1300 key minus\n"
                               "1400 key minus\n"     // 49x
                               "1500 size 640 480\n"  // zoomed by hand: stays 49x
                               "1600 key equals\n"    // 50x
                               "1700 key escape\n";
    EXPECT_EQ(play(dir, "0", script),
              presents({{"test.spr - direction 0 of 4 - 1 frame",
                         {"1000 80,0 480x480 cell 1", "1050 0,0 3x3 cell 1", "1100 50,0 200x200 cell 1",
                          "1200 48,0 204x200 cell 1", "1300 50,0 200x200 cell 1", "1400 52,2 196x196 cell 1",
                          "1500 222,142 196x196 cell 1", "1600 220,140 200x200 cell 1"}}}));
}

TEST_F(PoseboxViewer, NothingIsPresentedWhileNothingChanges)
{
    // A second of direction 1 (cells of 100, 50 and 30 ms): one present at
    // the start and one per change of cell, then a paused second without
    // any.
    std::string expected;
    const struct {
        int at;
        int cell;
    } changes[] = {{0, 4},   {100, 2}, {150, 0}, {180, 4}, {280, 2}, {330, 0}, {360, 4}, {460, 2}, {510, 0},
                   {540, 4}, {640, 2}, {690, 0}, {720, 4}, {820, 2}, {870, 0}, {900, 4}, {1000, 2}};
    for (const auto& change : changes)
        expected += std::to_string(1000 + change.at) +
                    " test.spr - direction 1 of 4 - 3 frames | 80,0 480x480 cell " +
                    std::to_string(change.cell) + "\n";
    EXPECT_EQ(play(dir, "1", "2010 key space\n3010 key escape\n"), expected);
}

// Sprites that spritebuild makes from the editors' forms play as their
// editors animate them: Aseprite sheet data with a ping-pong tag and a
// tileset whose animated tile claims direction 1, both on the test sheet,
// and the same animation exported trimmed and packed, laid out on a grid
// sheet of its own with --sheet, which posebox finds beside the sprite.
TEST(PoseboxEditorForms, SpritesBuiltFromAsepriteDataAndATilesetPlayTheirFirstFrames)
{
    const std::string aseprite =
        "{ \"frames\": [\n"
        "  { \"filename\": \"s 0\", \"frame\": { \"x\": 4, \"y\": 0, \"w\": 4, \"h\": 4 }, \"duration\": 100 },\n"
        "  { \"filename\": \"s 1\", \"frame\": { \"x\": 8, \"y\": 4, \"w\": 4, \"h\": 4 }, \"duration\": 50 },\n"
        "  { \"filename\": \"s 2\", \"frame\": { \"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4 }, \"duration\": 30 }\n"
        " ],\n"
        " \"meta\": { \"image\": \"sheet.png\", \"size\": { \"w\": 12, \"h\": 8 },\n"
        "  \"frameTags\": [ { \"name\": \"bob\", \"from\": 0, \"to\": 2, \"direction\": \"pingpong\" } ] }\n"
        "}\n";
    const std::string tileset =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"s\" tilewidth=\"4\" tileheight=\"4\" "
        "tilecount=\"6\" columns=\"3\">\n"
        " <image source=\"sheet.png\" width=\"12\" height=\"8\"/>\n"
        " <tile id=\"2\">\n  <properties>\n   <property name=\"direction\" type=\"int\" value=\"1\"/>\n"
        "  </properties>\n  <animation>\n   <frame tileid=\"3\" duration=\"40\"/>\n"
        "   <frame tileid=\"2\" duration=\"60\"/>\n  </animation>\n </tile>\n"
        "</tileset>\n";
    // Frame 0 trimmed to the 2 x 2 middle of cell 1, frame 2 rotated.
    const std::string packed =
        "{ \"frames\": [\n"
        "  { \"filename\": \"s 0\", \"frame\": { \"x\": 5, \"y\": 1, \"w\": 2, \"h\": 2 }, \"trimmed\": true,\n"
        "    \"spriteSourceSize\": { \"x\": 1, \"y\": 1, \"w\": 2, \"h\": 2 }, \"sourceSize\": { \"w\": 4, \"h\": 4 },\n"
        "    \"duration\": 100 },\n"
        "  { \"filename\": \"s 1\", \"frame\": { \"x\": 8, \"y\": 4, \"w\": 4, \"h\": 4 }, \"duration\": 50 },\n"
        "  { \"filename\": \"s 2\", \"frame\": { \"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4 }, \"rotated\": true,\n"
        "    \"duration\": 30 }\n"
        " ],\n"
        " \"meta\": { \"image\": \"sheet.png\", \"size\": { \"w\": 12, \"h\": 8 },\n"
        "  \"frameTags\": [ { \"name\": \"bob\", \"from\": 0, \"to\": 2, \"direction\": \"pingpong\" } ] }\n"
        "}\n";
    const std::string bob = "1000 test.spr - direction 0 of 1 - 4 frames | 80,0 480x480 cell 1\n"
                            "1100 test.spr - direction 0 of 1 - 4 frames | 80,0 480x480 cell -1\n"
                            "1150 test.spr - direction 0 of 1 - 4 frames | 80,0 480x480 cell 0\n"
                            "1180 test.spr - direction 0 of 1 - 4 frames | 80,0 480x480 cell -1\n"
                            "1230 test.spr - direction 0 of 1 - 4 frames | 80,0 480x480 cell 1\n";
    const struct {
        const char* input;
        std::string text;
        const char* direction;
        std::string expected;
        bool sheet;  // built with --sheet grid.png
    } cases[] = {
        // Cells 1, 5 (half transparent: no cell at its centre), 0, then 5
        // again on the way back, and round to 1.
        {"s.json", aseprite, "0", bob, false},
        // The trimmed frame shows its 2 x 2 pixels in the middle of its cell.
        {"packed.json", packed, "0",
         "1000 test.spr - direction 0 of 1 - 4 frames | 200,120 240x240 cell 1\n"
         "1100 test.spr - direction 0 of 1 - 4 frames | 80,0 480x480 cell -1\n"
         "1150 test.spr - direction 0 of 1 - 4 frames | 80,0 480x480 cell 0\n"
         "1180 test.spr - direction 0 of 1 - 4 frames | 80,0 480x480 cell -1\n"
         "1230 test.spr - direction 0 of 1 - 4 frames | 200,120 240x240 cell 1\n",
         true},
        {"s.tsx", tileset, "1",
         "1000 test.spr - direction 1 of 1 - 2 frames | 80,0 480x480 cell 3\n"
         "1040 test.spr - direction 1 of 1 - 2 frames | 80,0 480x480 cell 2\n"
         "1100 test.spr - direction 1 of 1 - 2 frames | 80,0 480x480 cell 3\n"
         "1140 test.spr - direction 1 of 1 - 2 frames | 80,0 480x480 cell 2\n"
         "1200 test.spr - direction 1 of 1 - 2 frames | 80,0 480x480 cell 3\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        std::string problem;
        ASSERT_TRUE(writeSheet(dir.file("sheet.png"), problem)) << problem;
        writeText(dir.file(c.input), c.text);
        std::vector<std::string> args = {dir.file(c.input), dir.file("test.spr")};
        if (c.sheet)
            args.insert(args.begin(), {"--sheet", dir.file("grid.png")});
        const RunResult build = runProgram(programPath("spritebuild"), args);
        ASSERT_EQ(build.status, 0) << build.err;
        EXPECT_EQ(play(dir, c.direction, "1235 key escape\n"), c.expected);
    }
}

TEST(PoseboxCommandLine, DirectionIsAWholeNumberFrom0To31)
{
    TempDir dir;
    const std::string missing = dir.file("missing.spr");
    const struct {
        const char* direction;
        bool accepted;
    } cases[] = {
        {"0", true},     {"31", true},   {"07", true},   {"9", true},    {"left", false},
        {"32", false},   {"-1", false},  {"", false},    {" 3", false},  {"3 ", false},
        {"+3", false},   {"3.0", false}, {"0x1", false}, {"100", false}, {"99999999999999999999", false},
        {"1\n2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.direction + "\"");
        RunOptions options;
        options.environment = {"SDL_VIDEODRIVER=dummy"};
        options.timeoutSeconds = 20;
        const RunResult run = runProgram(programPath("posebox"), {missing, c.direction}, options);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "");
        if (c.accepted) {
            EXPECT_EQ(run.err, "libwimbel: " + missing +
                                   ": cannot open: No such file or directory\n"
                                   "Unable to open sprite " +
                                   missing + "\n");
        } else {
            // Refused before the library starts: no line of the library's.
            std::string shown = c.direction;
            if (shown == "1\n2")
                shown = "1\\n2";
            EXPECT_EQ(run.err, "posebox: direction \"" + shown + "\" is not a number from 0 to 31\n");
        }
    }
}

}  // namespace
