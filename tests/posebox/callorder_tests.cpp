// The viewer's calls into the game library, recorded by a stand-in: what
// it starts and loads with which arguments, that a failed load shuts the
// library down once, that every pass draws the loaded sprite, the messages
// and their streams, and the exit status.
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

struct ViewerRun {
    RunResult run;
    std::string calls;
};

ViewerRun runViewer(const std::vector<std::string>& args, const std::vector<std::string>& settings)
{
    TempDir dir;
    RunOptions options;
    options.environment = settings;
    options.environment.push_back("WIMBEL_RECORD=" + dir.file("calls.log"));
    options.timeoutSeconds = 20;
    ViewerRun viewer;
    viewer.run = runProgram(RECORDED_VIEWER, args, options);
    // A viewer that refuses its arguments before w_init creates no log, which is a valid result
    // here and not an error.
    if (pathExists(dir.file("calls.log")))
        viewer.calls = readText(dir.file("calls.log"));
    return viewer;
}

// Ends in a newline because the tests join it directly with the log lines that follow it.
const std::string kStart = "w_init(\"libWimbel posebox\", \"posebox\", 0)\n";

// The recorded calls, one a line.
std::vector<std::string> lines(const std::string& calls)
{
    std::vector<std::string> result;
    for (size_t start = 0; start < calls.size();) {
        const size_t end = calls.find('\n', start);
        // For a last line without a newline, end is npos; the count is then huge and substr stops
        // at the end of the text.
        result.push_back(calls.substr(start, end - start));
        start = end == std::string::npos ? calls.size() : end + 1;
    }
    return result;
}

TEST(ViewerCalls, UsageWithoutStartingTheLibrary)
{
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"hero.spr"}}) {
        const ViewerRun viewer = runViewer(args, {});
        EXPECT_EQ(viewer.run.status, 255);
        EXPECT_EQ(viewer.run.out, std::string("Usage: ") + RECORDED_VIEWER + " <sprite> <direction>\n");
        EXPECT_EQ(viewer.run.err, "");
        EXPECT_EQ(viewer.calls, "");
    }
}

// The start is the only call allowed here: a w_quit after a failed w_init would show up as a
// second line in the log.
TEST(ViewerCalls, FailedStartIsReportedWithoutShutDown)
{
    const ViewerRun viewer = runViewer({"hero.spr", "0"}, {"WIMBEL_RECORD_INIT=null"});
    EXPECT_EQ(viewer.run.status, 255);
    EXPECT_EQ(viewer.run.err, "libWimbel failed to init\n");
    EXPECT_EQ(viewer.run.out, "");
    EXPECT_EQ(viewer.calls, kStart);
}

TEST(ViewerCalls, FailedLoadShutsTheLibraryDownOnce)
{
    const ViewerRun viewer = runViewer({"sprites/hero.spr", "5"}, {"WIMBEL_RECORD_LOAD=null"});
    EXPECT_EQ(viewer.run.status, 255);
    EXPECT_EQ(viewer.run.err, "Unable to open sprite sprites/hero.spr\n");
    EXPECT_EQ(viewer.run.out, "");
    EXPECT_EQ(viewer.calls, kStart + "w_sprite_load(\"sprites/hero.spr\", 5, 2)\nw_quit()\n");
}

// Loading is made to fail so that accepted directions end at once too. Both outcomes give status
// 255, so the log and the message tell them apart: "07" must reach the library as 7, while "32"
// must leave the log empty.
TEST(ViewerCalls, DirectionFrom0To31IsPassedUnchangedAnyOtherRefusedBeforeTheLibraryStarts)
{
    const struct {
        const char* argument;
        const char* passed;  // null: refused
    } cases[] = {
        {"0", "0"},
        {"3", "3"},
        {"07", "7"},
        {"31", "31"},
        {"32", nullptr},
        {"-3", nullptr},
        {"  +12", nullptr},
        {"7abc", nullptr},
        {"abc", nullptr},
        {"", nullptr},
        {"2147483648", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const ViewerRun viewer = runViewer({"hero.spr", c.argument}, {"WIMBEL_RECORD_LOAD=null"});
        EXPECT_EQ(viewer.run.status, 255);
        EXPECT_EQ(viewer.run.out, "");
        if (c.passed) {
            EXPECT_EQ(viewer.calls, kStart + "w_sprite_load(\"hero.spr\", " + c.passed + ", 2)\nw_quit()\n");
            EXPECT_EQ(viewer.run.err, "Unable to open sprite hero.spr\n");
        } else {
            EXPECT_EQ(viewer.calls, "");
            EXPECT_EQ(viewer.run.err, std::string("posebox: direction \"") + c.argument +
                                          "\" is not a number from 0 to 31\n");
        }
    }
}

// The log is split into passes at the w_loop lines. Blending has to be matched before the
// w_render_ prefix, or it would count as drawing and spoil the first pass's comparison. Calls that
// are not matched, such as w_sprite_move, are allowed anywhere.
TEST(ViewerCalls, EveryPassDrawsTheStartedSpriteBetweenBeginAndEnd)
{
    const ViewerRun viewer = runViewer({"hero.spr", "1", "ignored"}, {"WIMBEL_RECORD_PASSES=4"});
    EXPECT_EQ(viewer.run.status, 0);  // the stand-in's w_loop ended the process
    EXPECT_EQ(viewer.run.err, "");
    EXPECT_EQ(viewer.run.out, "");
    const std::vector<std::string> calls = lines(viewer.calls);
    // Guards the two indexed reads below; a viewer that died early would otherwise be read past
    // the end.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0] + "\n", kStart);
    EXPECT_EQ(calls[1], "w_sprite_load(\"hero.spr\", 1, 2)");
    // Between two w_loop calls the drawing of one frame; before the first,
    // the animation is started and blending enabled.
    std::vector<std::string> drawing;
    bool started = false;
    bool blending = false;
    int passes = 0;
    for (const std::string& call : calls) {
        if (call == "w_sprite_animate_start(sprite)")
            started = true;
        else if (call == "w_render_blend_enable()")
            blending = true;
        else if (call.rfind("w_render_", 0) == 0 || call.rfind("w_sprite_draw", 0) == 0)
            drawing.push_back(call);
        EXPECT_NE(call, "w_quit()");
        EXPECT_EQ(call.find("other"), std::string::npos) << call;  // only the loaded sprite is handled
        if (call != "w_loop()")
            continue;
        SCOPED_TRACE("pass " + std::to_string(passes));
        EXPECT_TRUE(started);
        EXPECT_TRUE(blending);
        EXPECT_EQ(drawing,
                  (std::vector<std::string>{"w_render_begin()", "w_sprite_draw(sprite)", "w_render_end()"}));
        // Without this the next pass would be compared with the drawing of both passes.
        drawing.clear();
        ++passes;
    }
    EXPECT_EQ(passes, 4);
}

}  // namespace
