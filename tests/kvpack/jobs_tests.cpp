// kvpack --jobs: sections compressed on several threads give exactly the
// table and the messages that one thread gives, also when a section in the
// middle fails; a bad count is refused before anything is read.
#include "formatcheck.h"
#include "tablefilereader.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace {

using namespace std::string_literals;

RunResult kvpack(const std::vector<std::string>& args)
{
    return runProgram(programPath("kvpack"), args);
}

// Packs source with each --jobs count and expects one outcome for all: the
// same exit status and messages and, where it packs, the same bytes. Returns
// the outcome of --jobs 1.
RunResult expectSameForEveryJobCount(const std::string& source, const TempDir& dir)
{
    SCOPED_TRACE(source);
    RunResult single = kvpack({"--jobs", "1", source, dir.file("one.table")});
    const Bytes expected = single.status == 0 ? readBytes(dir.file("one.table")) : Bytes();
    for (const char* jobs : {"2", "3", "8"}) {
        SCOPED_TRACE(jobs);
        const RunResult r = kvpack({"--jobs", jobs, source, dir.file("many.table")});
        EXPECT_EQ(r.status, single.status);
        EXPECT_EQ(r.err, single.err);
        if (single.status == 0)
            EXPECT_EQ(readBytes(dir.file("many.table")), expected);
        else
            EXPECT_FALSE(pathExists(dir.file("many.table")));
    }
    return single;
}

// Entries of about entryLength bytes each up to size bytes: many entries
// make a large index block, the one whose compression takes longest.
std::string generatedSection(size_t size, size_t entryLength, unsigned seed)
{
    std::mt19937 random(seed);
    std::string text = "# generated " + std::to_string(seed) + "\n";
    while (text.size() < size) {
        std::string key;
        for (size_t i = 0; i < entryLength / 2; ++i)
            key.push_back(static_cast<char>('a' + random() % 26));
        text += key + "\t" + std::to_string(random() % 100000) + "\n";
    }
    return text;
}

// A directory of many small sections, a few large ones, and entries that
// are left out with a message (a subdirectory, a FIFO) among them.
std::string generatedDirectory(const TempDir& dir, const std::string& name)
{
    std::string source = dir.file(name);
    EXPECT_EQ(mkdir(source.c_str(), 0755), 0);
    for (unsigned i = 0; i < 120; ++i)
        writeText(source + "/small" + std::to_string(i), generatedSection(200 + 37 * i, 12, i));
    for (unsigned i = 0; i < 3; ++i)
        writeText(source + "/large" + std::to_string(i), generatedSection(600000, 10 + 4 * i, 1000 + i));
    EXPECT_EQ(mkdir((source + "/subdirectory").c_str(), 0755), 0);
    EXPECT_EQ(mkfifo((source + "/fifo").c_str(), 0644), 0);
    writeText(source + "/empty", "");
    return source;
}

}  // namespace

TEST(KvpackJobs, TheExampleSectionsGiveTheSameTableOnAnyNumberOfThreads)
{
    TempDir dir;
    const RunResult single = expectSameForEveryJobCount(sourcePath("examples/kvpack/sections"), dir);
    EXPECT_EQ(single.status, 0);
    expectWellFormed(readBytes(dir.file("many.table")), decodeTableFile);
}

TEST(KvpackJobs, GeneratedDirectoriesGiveTheSameTableAndMessagesOnAnyNumberOfThreads)
{
    TempDir dir;
    const std::string source = generatedDirectory(dir, "sections");
    const RunResult single = expectSameForEveryJobCount(source, dir);
    EXPECT_EQ(single.status, 0);
    EXPECT_NE(single.err.find("Unable to open section fifo\n"), std::string::npos);
    EXPECT_NE(single.err.find("Wrote section large2\n"), std::string::npos);
    const DecodedTable table = expectWellFormed(readBytes(dir.file("many.table")), decodeTableFile);
    EXPECT_EQ(table.sections.size(), 124u);
}

TEST(KvpackJobs, AFailingSectionEndsEveryRunAlikeWithoutOutput)
{
    // A section that cannot be compiled stops the walk wherever the listing
    // puts it: the sections before it are reported as written, nothing
    // after it is reported, and no table is left.
    const struct {
        const char* label;
        std::string text;
        std::string message;
    } cases[] = {
        {"mark byte in a small section", "k\tv\x01\n"s,
         "Unable to compile section bad: it holds a byte 0x00 or 0x01\n"},
        {"NUL at the end of a large section", generatedSection(300000, 10, 7) + "\0"s,
         "Unable to compile section bad: it holds a byte 0x00 or 0x01\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string source = generatedDirectory(dir, "sections");
        writeText(source + "/bad", c.text);
        const RunResult single = expectSameForEveryJobCount(source, dir);
        EXPECT_EQ(single.status, 255);
        ASSERT_GE(single.err.size(), c.message.size());
        EXPECT_EQ(single.err.substr(single.err.size() - c.message.size()), c.message);
        EXPECT_FALSE(pathExists(dir.file("one.table")));
        EXPECT_TRUE(temporaryFilesOf(dir.file("many.table")).empty());
    }
}

TEST(KvpackJobs, ACountThatIsNoWholeNumberFromOneIsRefusedBeforeAnythingIsRead)
{
    TempDir dir;
    for (const char* jobs : {"0", "-1", "x", "2x", "1025", "99999999999999999999", " 2"}) {
        SCOPED_TRACE(jobs);
        const RunResult r = kvpack({"--jobs", jobs, dir.file("missing"), dir.file("out.table")});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err,
                  "Option --jobs takes a whole number from 1 to 1024, not \"" + std::string(jobs) + "\"\n");
        EXPECT_FALSE(pathExists(dir.file("out.table")));
    }
}
