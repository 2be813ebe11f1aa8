// kvpack in everyday use: slips on the command line, interruptions and
// concurrent builds never destroy a file, and a section that cannot be read
// never passes as success.
#include "formatcheck.h"
#include "tablefilereader.h"
#include "testsupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kNothingUsable = "No usable data, found, aborting...\n";

RunResult runKvpack(const TempDir& dir, const std::vector<std::string>& args,
                    RunOptions options = RunOptions())
{
    options.workingDirectory = dir.path;
    return runProgram(programPath("kvpack"), args, options);
}

// A section of about size bytes of varied lines, slow to compress.
std::string bigSection(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        text += "key" + std::to_string(random() % 100000) + "\t";
        for (int i = 0; i < 60; ++i)
            text.push_back(static_cast<char>('!' + random() % 90));
        text += "\n";
    }
    return text;
}

}  // namespace

// What a glob or a swapped pair of arguments names is never destroyed: the
// source is listed before the output is looked at, and only a table file (or
// an empty file) is ever replaced.
TEST(KvpackSafety, MistakenCommandLinesLeaveEveryFileAsItWas)
{
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        // kvpack sections/*
        {{"sections/a", "sections/b", "sections/c"},
         "Unable to open directory sections/a\n" + kNothingUsable},
        // the two arguments swapped
        {{"good.table", "sections"}, "Unable to open directory good.table\n" + kNothingUsable},
        // a source directory that does not exist
        {{"nosuchdir", "good.table"}, "Unable to open directory nosuchdir\n" + kNothingUsable},
        // a section named as the output
        {{"sections", "sections/b"},
         "sections/b exists and is not a table file; it is left alone (remove it first if it is "
         "yours)\n"},
        {{"sections", "notes.txt"},
         "notes.txt exists and is not a table file; it is left alone (remove it first if it is "
         "yours)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TempDir dir;
        writeFiles(dir.path, {{"sections/a", "a\tvalue\n"},
                              {"sections/b", "b\tvalue\n"},
                              {"sections/c", "c\tvalue\n"},
                              {"notes.txt", "x"}});
        ASSERT_EQ(runKvpack(dir, {"sections", "good.table"}).status, 0);
        const auto before = filesBelow(dir.path);

        const RunResult run = runKvpack(dir, c.args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(filesBelow(dir.path), before);
    }
}

TEST(KvpackSafety, EmptyFileOrTableIsReplacedAndALinkStays)
{
    TempDir dir;
    writeFiles(dir.path, {{"s/items", "sword\t12\n"}});
    for (const Bytes& written :
         expectEmptyFileAndLinkReplaced(programPath("kvpack"), {"s"}, dir.path, ".table")) {
        const DecodedTable table = expectWellFormed(written, decodeTableFile);
        ASSERT_EQ(table.sectionCount, 1u);
        EXPECT_EQ(table.sections[0].name, "items");
    }
}

// Ctrl-C or a build tool stopping the job while the table is being written
// leaves the previous table as it was and no temporary file.
TEST(KvpackSafety, SignalDuringTheRunLeavesThePreviousTable)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("small").c_str(), 0755), 0);
    writeText(dir.file("small/items"), "sword\t12\n");
    ASSERT_EQ(mkdir(dir.file("big").c_str(), 0755), 0);
    writeText(dir.file("big/huge"), bigSection(24 << 20, 5));
    ASSERT_EQ(runKvpack(dir, {"small", "out.table"}).status, 0);
    RunOptions options;
    options.workingDirectory = dir.path;
    expectStoppedRunsLeaveOutput(programPath("kvpack"), {"big", "out.table"}, dir.file("out.table"), options);
}

// Sixteen builds writing one table at once leave one whole table: exactly
// the one one of them made.
TEST(KvpackSafety, ConcurrentRunsOntoOneOutputLeaveOneWholeTable)
{
    TempDir dir;
    std::vector<std::string> sources;
    for (int i = 0; i < 16; ++i) {
        sources.push_back("s" + std::to_string(i));
        writeFiles(dir.path, {{sources.back() + "/part", bigSection(256 << 10, static_cast<unsigned>(i))}});
    }
    RunOptions options;
    options.workingDirectory = dir.path;
    expectWellFormed(expectConcurrentRunsLeaveOneOutput(programPath("kvpack"), sources, "out.table", options),
                     decodeTableFile);
}

// A regular file that cannot be read fails the run: the table would lack a
// section while the build went green.
TEST(KvpackSafety, UnreadableSectionFailsTheRun)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("s").c_str(), 0755), 0);
    writeText(dir.file("s/good"), "k\tv\n");
    std::string why;
    if (!makeUnreadableFile(dir.file("s/locked"), why))
        GTEST_SKIP() << why;
    writeText(dir.file("out.table"), "");
    const RunResult run = runKvpack(dir, {"s", "out.table"});
    EXPECT_EQ(run.status, 255);
    std::string err;
    for (const std::string& name : listedNames(dir.file("s"))) {
        if (name == "locked") {
            err += "Unable to open section locked\n";
            break;
        }
        err += "Wrote section " + name + "\n";
    }
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(readBytes(dir.file("out.table")), Bytes());
    EXPECT_EQ(temporaryFilesOf(dir.file("out.table")), std::vector<std::string>{});
}
