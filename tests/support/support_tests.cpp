// The test helpers themselves: what a test makes in its scratch folders is
// gone when it ends, however it ends.
#include "testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The inner scope ends before the checks, so they see what the TempDir destructor did to a tree
// without rights and to a link leading out of it.
TEST(SupportTempDir, RemovesWhatATestLockedAndNotWhatALinkNames)
{
    TempDir outside;
    writeText(outside.file("kept"), "kept");
    std::string removed;
    {
        TempDir dir;
        removed = dir.path;
        ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.file("locked/deeper").c_str(), 0700), 0);
        writeText(dir.file("locked/deeper/file"), "x");
        writeText(dir.file("unreadable"), "x");
        // Rights are taken from the deepest folder outwards: once locked has mode 0, an ordinary
        // user can no longer reach what lies below it.
        ASSERT_EQ(chmod(dir.file("unreadable").c_str(), 0), 0);
        ASSERT_EQ(chmod(dir.file("locked/deeper").c_str(), 0), 0);
        ASSERT_EQ(chmod(dir.file("locked").c_str(), 0), 0);
        ASSERT_EQ(symlink(outside.path.c_str(), dir.file("link").c_str()), 0);
        ASSERT_EQ(chmod(outside.path.c_str(), 0500), 0);
    }
    EXPECT_FALSE(pathExists(removed));
    ASSERT_EQ(chmod(outside.path.c_str(), 0700), 0);
    EXPECT_EQ(readText(outside.file("kept")), "kept");
    EXPECT_EQ(listedNames(outside.path), std::vector<std::string>{"kept"});
}

TEST(SupportTempDir, LiesInTheProcessScratchFolder)
{
    TempDir dir;
    ASSERT_FALSE(testScratchFolder().empty());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(dir.path.rfind(testScratchFolder() + "/wimbeltest.", 0), 0u) << dir.path;
}

// A snapshot tells apart every change a refused run might make.
TEST(SupportFilesBelow, SeesEveryKindOfChange)
{
    TempDir dir;
    writeFiles(dir.path, {{"a", "1"}, {"sub/b", "2"}});
    ASSERT_EQ(symlink("a", dir.file("link").c_str()), 0);
    const std::map<std::string, Bytes> before = filesBelow(dir.path);
    // A link is recorded by its target and a folder by a trailing slash, so neither can be
    // mistaken for a file with the same contents.
    EXPECT_EQ(before,
              (std::map<std::string, Bytes>{
                  {"a", toBytes("1")}, {"link", toBytes("-> a")}, {"sub/", {}}, {"sub/b", toBytes("2")}}));
    const struct {
        const char* what;
        void (*change)(const TempDir& dir);
    } changes[] = {
        {"a file rewritten", [](const TempDir& d) { writeText(d.file("sub/b"), "3"); }},
        {"a file added", [](const TempDir& d) { writeText(d.file("sub/.hidden"), ""); }},
        {"a folder added", [](const TempDir& d) { mkdir(d.file("new").c_str(), 0755); }},
        {"a link turned",
         [](const TempDir& d) {
             // The old link has to go first, because symlink does not replace an existing name.
             unlink(d.file("link").c_str());
             symlink("sub/b", d.file("link").c_str());
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TempDir changed;
        writeFiles(changed.path, {{"a", "1"}, {"sub/b", "2"}});
        ASSERT_EQ(symlink("a", changed.file("link").c_str()), 0);
        // Snapshot names are relative to the folder, so a fresh copy must equal the first one;
        // otherwise a difference after the change would prove nothing.
        ASSERT_EQ(filesBelow(changed.path), before);
        c.change(changed);
        EXPECT_NE(filesBelow(changed.path), before);
    }
}

// The cases of scratchchildren.cpp, run with a temporary folder of their own
// and without this process's scratch folder: however each case ended, the
// folder is as empty afterwards as before.
TEST(SupportTempDir, NothingIsLeftByDeathTestChildrenOrFailingCases)
{
    struct Case {
        const char* filter;
        int status;
    };
    // The second case fails on purpose, so the status expected of it is 1.
    const Case cases[] = {
        {"ScratchChildrenDeathTest.*", 0},
        {"ScratchChildren.FailingCase", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        TempDir temporary;
        RunOptions options;
        // An empty scratch variable counts as unset, so the child makes its scratch folder below
        // this TMPDIR, where leftovers show.
        options.environment = {"TMPDIR=" + temporary.path, "WIMBEL_TEST_SCRATCH="};
        const RunResult run =
            runProgram(SCRATCH_CHILDREN, {std::string("--gtest_filter=") + c.filter}, options);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // A filter that matches no case could also end with status 0; this line shows that a case
        // really started.
        EXPECT_NE(run.out.find("[ RUN      ]"), std::string::npos) << run.out;
        EXPECT_EQ(listedNames(temporary.path), std::vector<std::string>{});
    }
}

}  // namespace
