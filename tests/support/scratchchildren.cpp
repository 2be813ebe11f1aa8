// Test cases that the support tests run in a process of their own, with a
// fresh temporary folder: each one makes TempDirs in every way a test can
// end, and the support tests check the folder is empty afterwards. They are
// not registered with CTest.
#include "testsupport.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A folder with something in it, made by the fixture before every case.
struct ScratchChildren : testing::Test {
    TempDir dir;
    void SetUp() override { writeText(dir.file("made-by-the-fixture"), "x"); }
};

using ScratchChildrenDeathTest = ScratchChildren;

// Fills a child's TempDir, which none of the ways out below destroys: only
// the test process can remove it.
void fillAbandonedFolder(const TempDir& abandoned)
{
    writeText(abandoned.file("left-by-the-child"), "x");
    mkdir(abandoned.file("locked").c_str(), 0);
}

TEST_F(ScratchChildrenDeathTest, ChildrenThatEndInEveryWay)
{
    for (const char* style : {"threadsafe", "fast"}) {
        GTEST_FLAG_SET(death_test_style, style);
        EXPECT_EXIT(
            {
                TempDir inChild;
                fillAbandonedFolder(inChild);
                std::exit(3);
            },
            testing::ExitedWithCode(3), "");
        EXPECT_EXIT(
            {
                TempDir inChild;
                fillAbandonedFolder(inChild);
                std::_Exit(4);
            },
            testing::ExitedWithCode(4), "");
        EXPECT_EXIT(
            {
                TempDir inChild;
                fillAbandonedFolder(inChild);
                raise(SIGKILL);
            },
            testing::KilledBySignal(SIGKILL), "");
    }
}

TEST_F(ScratchChildren, FailingCase)
{
    TempDir inner;
    writeText(inner.file("file"), "x");
    ADD_FAILURE() << "fails on purpose: what it made must still go";
}

}  // namespace
