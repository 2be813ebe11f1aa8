// spritebuild run as a program: the hero description pinned byte for byte,
// the command line, refused descriptions and output faults, each with its
// exact message, its exit status and what is left on disk.
#include "spritebuildrun.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kHero = "hero 24 32\nD\nT 100 0\nT 100 1\nE\nD\nT 70 3\nE\n";

void put32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The hero's sprite file, worked out by hand from the layout.
Bytes heroFile()
{
    Bytes file(4292, 0);
    file[0] = 0xEF;  // magic 0x00FF20EF, least significant byte first
    file[1] = 0x20;
    file[2] = 0xFF;
    file[3] = 0x00;
    put32(file, 24, 1);  // the last header word
    for (size_t direction = 28; direction < 4252; direction += 132)
        for (size_t frame = direction; frame < direction + 128; frame += 16)
            put32(file, frame, 50);  // every frame's value1 defaults to 50
    put32(file, 28, 100);            // direction 0, frame 0: (100, 0)
    put32(file, 44, 100);            // direction 0, frame 1: (100, 1)
    put32(file, 48, 1);
    put32(file, 156, 2);   // direction 0 has 2 frames
    put32(file, 160, 70);  // direction 1, frame 0: (70, 3)
    put32(file, 164, 3);
    put32(file, 288, 1);  // direction 1 has 1 frame
    const char name[] = "hero";
    std::copy(name, name + 4, file.begin() + 4252);
    put32(file, 4284, 24);
    put32(file, 4288, 32);
    return file;
}

bool hostIsLittleEndian()
{
    const uint32_t word = 1;
    return *reinterpret_cast<const uint8_t*>(&word) == 1;
}

TEST(Spritebuild, HeroDescriptionGivesTheHandComputedFile)
{
    if (!hostIsLittleEndian())
        GTEST_SKIP() << "the fixture is the little-endian image";
    TempDir dir;
    writeText(dir.file("hero.txt"), kHero);
    const RunResult run = spritebuild(dir, {"hero.txt", "hero.spr", "ignored", "arguments"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    const Bytes file = readBytes(dir.file("hero.spr"));
    EXPECT_EQ(file, heroFile());
    // The same description always gives the same file, also over an older
    // sprite file.
    Bytes older = file;
    older[4284] = 7;
    writeBytes(dir.file("old.spr"), older);
    EXPECT_EQ(spritebuild(dir, {"hero.txt", "old.spr"}).status, 0);
    EXPECT_EQ(readBytes(dir.file("old.spr")), file);
}

TEST(Spritebuild, CommandLineAndOpenFailures)
{
    TempDir dir;
    writeText(dir.file("hero.txt"), kHero);
    const std::string program = programPath("spritebuild");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Usage: " + program + " <input> <output>\n"},
        {{"hero.txt"}, "Usage: " + program + " <input> <output>\n"},
        {{"missing.txt", "out.spr"}, "Unable to open missing.txt\n"},
        {{"hero.txt", "no/such/dir/out.spr"}, "Unable to open no/such/dir/out.spr\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult run = spritebuild(dir, c.args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(pathExists(dir.file("out.spr")));
    }
}

TEST(Spritebuild, RefusedDescriptionsNameTheLineAndLimitAndLeaveThePreviousOutput)
{
    std::string nineFrames = "s 1 1\nD\n";
    for (int k = 0; k < 9; ++k)
        nineFrames += "T 1 1\n";
    std::string directions33 = "s 1 1\n";
    for (int d = 0; d < 33; ++d)
        directions33 += "E\n";
    std::string frameAfter32 = "s 1 1\n";
    for (int d = 0; d < 32; ++d)
        frameAfter32 += "E\n";
    frameAfter32 += "T 1 1\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxyz012345 1 1\n", "in.txt:1: name longer than 31 characters\n"},
        {"\n\n  abcdefghijklmnopqrstuvwxyz0123456789\n", "in.txt:3: name longer than 31 characters\n"},
        {nineFrames, "in.txt:11: more than 8 frames in a direction\n"},
        {directions33, "in.txt:34: more than 32 directions\n"},
        {frameAfter32, "in.txt:34: more than 32 directions\n"},
        {"s 0x80000000 1\n", "in.txt:1: integer outside -2147483648 to 2147483647\n"},
        {"s 1 1\nT -2147483649 1\n", "in.txt:2: integer outside -2147483648 to 2147483647\n"},
        {"s 1 1\nT 1\n\n 4294967296\n", "in.txt:4: integer outside -2147483648 to 2147483647\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        writeText(dir.file("in.txt"), c.text);
        writeText(dir.file("out.spr"), "an older file");
        const RunResult run = spritebuild(dir, {"in.txt", "out.spr"});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(readText(dir.file("out.spr")), "an older file");
        EXPECT_EQ(temporaryFilesOf(dir.file("out.spr")), std::vector<std::string>{});
    }
}

TEST(Spritebuild, OutputFaults)
{
    TempDir dir;
    writeText(dir.file("hero.txt"), kHero);
    const std::string heroText = readText(dir.file("hero.txt"));

    // Disk full: the write or the close fails, the partial file goes.
    RunOptions full;
    full.fileSizeLimit = 100;
    RunResult run = spritebuild(dir, {"hero.txt", "out.spr"}, full);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Unable to write out.spr\n");
    EXPECT_FALSE(pathExists(dir.file("out.spr")));

    // A directory cannot be opened as the output and stays.
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    run = spritebuild(dir, {"hero.txt", "sub"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Unable to open sub\n");
    struct stat info {};
    EXPECT_TRUE(stat(dir.file("sub").c_str(), &info) == 0 && S_ISDIR(info.st_mode));

    // A device takes the record and is never removed.
    run = spritebuild(dir, {"hero.txt", "/dev/null"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(stat("/dev/null", &info) == 0 && S_ISCHR(info.st_mode));

    // A read error, as distinct from the end of the input: a directory
    // opens for reading but cannot be read.
    run = spritebuild(dir, {"sub", "out.spr"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Unable to read sub\n");
    EXPECT_FALSE(pathExists(dir.file("out.spr")));
    EXPECT_EQ(readText(dir.file("hero.txt")), heroText);
}

TEST(Spritebuild, RefusesAnOutputThatIsTheInput)
{
    TempDir dir;
    writeText(dir.file("hero.txt"), kHero);
    ASSERT_EQ(symlink("hero.txt", dir.file("link.spr").c_str()), 0);
    ASSERT_EQ(link(dir.file("hero.txt").c_str(), dir.file("hard.spr").c_str()), 0);
    for (const std::string output : {"hero.txt", "./hero.txt", "link.spr", "hard.spr"}) {
        SCOPED_TRACE(output);
        const RunResult run = spritebuild(dir, {"hero.txt", output});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, "Output " + output + " is the input hero.txt\n");
        EXPECT_EQ(readText(dir.file("hero.txt")), kHero);
    }
}

}  // namespace
