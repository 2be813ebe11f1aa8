// The viewer's calls into the game library, recorded by a stand-in: their
// order and arguments, the messages and their streams, and the exit status.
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
    if (pathExists(dir.file("calls.log")))
        viewer.calls = readText(dir.file("calls.log"));
    return viewer;
}

const std::string kStart =
    "w_init(\"libWimbel posebox\", \"posebox\", 0)\n";
const std::string kSetUp =
    "w_sprite_move(sprite, 0, 0)\n"
    "w_sprite_animate_start(sprite)\n"
    "w_render_blend_enable()\n";
const std::string kPass =
    "w_render_begin()\n"
    "w_sprite_draw(sprite)\n"
    "w_render_end()\n"
    "w_loop()\n";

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

TEST(ViewerCalls, DirectionIsConvertedAsAtoiDoesAndPassedUnchanged)
{
    const struct {
        const char* argument;
        const char* passed;
    } cases[] = {
        {"3", "3"}, {"-3", "-3"}, {"  +12", "12"}, {"7abc", "7"}, {"abc", "0"}, {"", "0"},
        {"2147483647", "2147483647"}, {"-2147483648", "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const ViewerRun viewer = runViewer({"hero.spr", c.argument}, {"WIMBEL_RECORD_LOAD=null"});
        EXPECT_EQ(viewer.calls,
                  kStart + "w_sprite_load(\"hero.spr\", " + c.passed + ", 2)\nw_quit()\n");
    }
}

TEST(ViewerCalls, FrameLoopRepeatsTheSameFourCalls)
{
    const ViewerRun viewer = runViewer({"hero.spr", "1", "ignored"}, {"WIMBEL_RECORD_PASSES=4"});
    EXPECT_EQ(viewer.run.status, 0);  // the stand-in's w_loop ended the process
    EXPECT_EQ(viewer.run.err, "");
    EXPECT_EQ(viewer.run.out, "");
    EXPECT_EQ(viewer.calls, kStart + "w_sprite_load(\"hero.spr\", 1, 2)\n" + kSetUp + kPass + kPass + kPass + kPass);
}

}  // namespace
