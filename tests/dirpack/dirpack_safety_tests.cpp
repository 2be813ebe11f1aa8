// dirpack in everyday use: slips on the command line, interruptions and
// concurrent builds never destroy a file, and a file that cannot be read
// never passes as success.
#include "archivefilereader.h"
#include "formatcheck.h"
#include "testsupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kNothingUsable = "No usable data, found, aborting...\n";

RunResult runDirpack(const TempDir& dir, const std::vector<std::string>& args,
                     RunOptions options = RunOptions())
{
    options.workingDirectory = dir.path;
    return runProgram(programPath("dirpack"), args, options);
}

Bytes randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

}  // namespace

// What a glob or a swapped pair of arguments names is never destroyed: the
// source is listed before the output is looked at, and only an archive (or
// an empty file) is ever replaced.
TEST(DirpackSafety, MistakenCommandLinesLeaveEveryFileAsItWas)
{
    const auto twice = [](const std::string& directory) {
        return "Unable to open directory " + directory + "\nUnable to open directory " + directory + "\n" +
               kNothingUsable;
    };
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        // dirpack assets/*
        {{"assets/a.png", "assets/b.png", "assets/c.png"}, twice("assets/a.png")},
        // the two arguments swapped
        {{"good.pak", "assets"}, twice("good.pak")},
        // a source directory that does not exist
        {{"nosuchdir", "good.pak"}, twice("nosuchdir")},
        // a file of the source named as the output
        {{"assets", "assets/b.png"},
         "assets/b.png exists and is not an archive; it is left alone (remove it first if it is "
         "yours)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TempDir dir;
        writeFiles(dir.path,
                   {{"assets/a.png", "a.png"}, {"assets/b.png", "b.png"}, {"assets/c.png", "c.png"}});
        ASSERT_EQ(runDirpack(dir, {"assets", "good.pak"}).status, 0);
        const auto before = filesBelow(dir.path);

        const RunResult run = runDirpack(dir, c.args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(filesBelow(dir.path), before);
    }
}

TEST(DirpackSafety, EmptyFileOrArchiveIsReplacedAndALinkStays)
{
    TempDir dir;
    writeFiles(dir.path, {{"s/a", "abc"}});
    for (const Bytes& written :
         expectEmptyFileAndLinkReplaced(programPath("dirpack"), {"s"}, dir.path, ".pak")) {
        const DecodedArchive archive = expectWellFormed(written, decodeArchiveFile);
        ASSERT_EQ(archive.entries.size(), 1u);
        EXPECT_EQ(archive.entries[0].path, "s/a");
    }
}

// Ctrl-C or a build tool stopping the job while the archive is being written
// leaves the previous archive as it was and no temporary file.
TEST(DirpackSafety, SignalDuringTheRunLeavesThePreviousArchive)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("small").c_str(), 0755), 0);
    writeText(dir.file("small/a"), "abc");
    ASSERT_EQ(mkdir(dir.file("big").c_str(), 0755), 0);
    for (int i = 0; i < 8; ++i)
        writeBytes(dir.file("big/part" + std::to_string(i)), randomBytes(16 << 20, static_cast<unsigned>(i)));
    ASSERT_EQ(runDirpack(dir, {"small", "out.pak"}).status, 0);
    RunOptions options;
    options.workingDirectory = dir.path;
    expectStoppedRunsLeaveOutput(programPath("dirpack"), {"big", "out.pak"}, dir.file("out.pak"), options);
}

// Sixteen builds writing one archive at once leave one whole archive:
// exactly the one one of them made.
TEST(DirpackSafety, ConcurrentRunsOntoOneOutputLeaveOneWholeArchive)
{
    TempDir dir;
    std::vector<std::string> sources;
    for (int i = 0; i < 16; ++i) {
        sources.push_back("s" + std::to_string(i));
        ASSERT_EQ(mkdir(dir.file(sources.back()).c_str(), 0755), 0);
        for (int f = 0; f < 3; ++f)
            writeBytes(dir.file(sources.back() + "/f" + std::to_string(f)),
                       randomBytes(size_t{200000} + 1000 * static_cast<size_t>(i),
                                   static_cast<unsigned>(i * 3 + f)));
    }
    RunOptions options;
    options.workingDirectory = dir.path;
    expectWellFormed(expectConcurrentRunsLeaveOneOutput(programPath("dirpack"), sources, "out.pak", options),
                     decodeArchiveFile);
}

// A regular file that cannot be read fails the run: the archive would lack
// it while the build went green. What is not a regular file is still left
// out with its message.
TEST(DirpackSafety, UnreadableFileFailsTheRun)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("s").c_str(), 0755), 0);
    writeText(dir.file("s/good"), "abc");
    ASSERT_EQ(mkdir(dir.file("s/sub").c_str(), 0755), 0);
    std::string why;
    if (!makeUnreadableFile(dir.file("s/locked"), why))
        GTEST_SKIP() << why;
    writeText(dir.file("out.pak"), "");
    const RunResult run = runDirpack(dir, {"s", "out.pak"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Unable to open section locked\n");
    EXPECT_EQ(readBytes(dir.file("out.pak")), Bytes());
    EXPECT_EQ(temporaryFilesOf(dir.file("out.pak")), std::vector<std::string>{});
}
