// spritebuild in everyday use: slips on the command line and interruptions
// never destroy a file, and a file that is no sprite description never
// passes as one.
#include "formatcheck.h"
#include "spritebuildrun.h"
#include "spritefilereader.h"
#include "testsupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kHero = "hero 24 32\nD\nT 100 0\nT 100 1\nE\nD\nT 70 3\nE\n";

std::string leftAlone(const std::string& path)
{
    return path + " exists and is not a sprite file; it is left alone (remove it first if it is "
                  "yours)\n";
}

}  // namespace

// A glob or a swapped pair of arguments never replaces a description: only
// a sprite file (its magic and its exact size) or an empty file is replaced.
TEST(SpritebuildSafety, MistakenCommandLinesLeaveEveryFileAsItWas)
{
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        // spritebuild *.txt
        {{"a.txt", "b.txt", "c.txt"}, leftAlone("b.txt")},
        // spritebuild slime.spr slime.txt: the sprite file read as a
        // description defines no frame
        {{"hero.spr", "a.txt"}, "hero.spr: no frame is defined; is this a sprite description?\n"},
        {{"a.txt", "a.txt"}, "Output a.txt is the input a.txt\n"},
        // a description that does not exist
        {{"nosuch.txt", "hero.spr"}, "Unable to open nosuch.txt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TempDir dir;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            writeText(dir.file(name), kHero);
        ASSERT_EQ(spritebuild(dir, {"a.txt", "hero.spr"}).status, 0);
        const Bytes sprite = readBytes(dir.file("hero.spr"));

        const RunResult run = spritebuild(dir, c.args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            EXPECT_EQ(readText(dir.file(name)), kHero);
        EXPECT_EQ(readBytes(dir.file("hero.spr")), sprite);
    }
}

TEST(SpritebuildSafety, OnlyAnEmptyFileOrASpriteFileIsReplaced)
{
    TempDir dir;
    writeText(dir.file("hero.txt"), kHero);
    ASSERT_EQ(spritebuild(dir, {"hero.txt", "hero.spr"}).status, 0);
    const Bytes hero = readBytes(dir.file("hero.spr"));
    Bytes olderSprite = hero;
    olderSprite[4284] = 7;
    Bytes noMagic = hero;
    noMagic[0] ^= 0xFF;
    Bytes shortSprite = hero;
    shortSprite.resize(100);
    Bytes longSprite = hero;
    longSprite.push_back(0);
    const struct {
        const char* label;
        Bytes before;
        bool replaced;
    } cases[] = {
        {"empty file", {}, true},
        {"an older sprite file", olderSprite, true},
        {"4292 bytes without the magic", noMagic, false},
        {"the magic, but too short", shortSprite, false},
        {"the magic, but too long", longSprite, false},
        {"a description", toBytes(kHero), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeBytes(dir.file("out.spr"), c.before);
        const RunResult run = spritebuild(dir, {"hero.txt", "out.spr"});
        if (c.replaced) {
            EXPECT_EQ(run.status, 0) << run.err;
            expectWellFormed(readBytes(dir.file("out.spr")), decodeSpriteFile);
            EXPECT_EQ(readBytes(dir.file("out.spr")), hero);
        } else {
            EXPECT_EQ(run.status, 255);
            EXPECT_EQ(run.err, leftAlone("out.spr"));
            EXPECT_EQ(readBytes(dir.file("out.spr")), c.before);
        }
        EXPECT_EQ(temporaryFilesOf(dir.file("out.spr")), std::vector<std::string>{});
    }

    // Through a symbolic link the sprite file it points to is replaced.
    ASSERT_EQ(symlink("out.spr", dir.file("link.spr").c_str()), 0);
    writeBytes(dir.file("out.spr"), olderSprite);
    EXPECT_EQ(spritebuild(dir, {"hero.txt", "link.spr"}).status, 0);
    EXPECT_EQ(readBytes(dir.file("out.spr")), hero);
    struct stat info {};
    ASSERT_EQ(lstat(dir.file("link.spr").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// A description in which no direction closes with a frame is no sprite
// description: an empty file, a text that never reaches an "E" line. A map
// is XML, and so refused as no tileset.
TEST(SpritebuildSafety, DescriptionWithoutAFrameIsRefused)
{
    const std::string noFrame = "in.txt: no frame is defined; is this a sprite description?\n";
    const struct {
        const char* label;
        std::string text;
        std::string message;  // empty: accepted
    } cases[] = {
        {"empty file", "", noFrame},
        {"blank lines only", "\n \n\t\n", noFrame},
        {"first line only", "hero 24 32\n", noFrame},
        {"a TMX map", "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\">\n</map>\n",
         "in.txt: XML whose root is not \"tileset\" is no Tiled tileset; export the tileset as a .tsx file in "
         "Tiled\n"},
        {"directions closed without frames", "hero 24 32\nD\nE\nD\nE\n", noFrame},
        {"frames never closed by an E line", "hero 24 32\nD\nT 100 0\n", noFrame},
        {"one frame in a later direction", "hero 24 32\nE\nD\nT 100 0\nE\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeText(dir.file("in.txt"), c.text);
        const RunResult run = spritebuild(dir, {"in.txt", "out.spr"});
        if (!c.message.empty()) {
            EXPECT_EQ(run.status, 255);
            EXPECT_EQ(run.err, c.message);
            EXPECT_FALSE(pathExists(dir.file("out.spr")));
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            expectWellFormed(readBytes(dir.file("out.spr")), decodeSpriteFile);
        }
        EXPECT_EQ(temporaryFilesOf(dir.file("out.spr")), std::vector<std::string>{});
    }
}

// The description is read whole before the output is looked at, so a run
// stopped while it reads a long description leaves the previous sprite file
// as it was.
TEST(SpritebuildSafety, SignalDuringTheRunLeavesThePreviousSpriteFile)
{
    TempDir dir;
    writeText(dir.file("hero.txt"), kHero);
    ASSERT_EQ(spritebuild(dir, {"hero.txt", "out.spr"}).status, 0);
    const Bytes previous = readBytes(dir.file("out.spr"));
    std::string longText = "slime 16 16\n";
    const std::string comment = "# " + std::string(500, 'c') + "\n";
    while (longText.size() < (64u << 20))
        longText += comment;
    writeText(dir.file("long.txt"), longText + "D\nT 10 0\nE\n");
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        RunOptions options;
        options.workingDirectory = dir.path;
        const RunResult run =
            runSignalledAfter(programPath("spritebuild"), {"long.txt", "out.spr"}, 50, signalNumber, options);
        EXPECT_EQ(run.status, -signalNumber) << "the run ended before the signal";
        EXPECT_EQ(readBytes(dir.file("out.spr")), previous);
        EXPECT_EQ(temporaryFilesOf(dir.file("out.spr")), std::vector<std::string>{});
    }
}

// Sixteen builds writing one sprite file at once leave one whole file: the
// one one of them made.
TEST(SpritebuildSafety, ConcurrentRunsOntoOneOutputLeaveOneWholeSpriteFile)
{
    TempDir dir;
    std::vector<std::string> inputs;
    for (int i = 0; i < 16; ++i) {
        inputs.push_back("d" + std::to_string(i) + ".txt");
        writeText(dir.file(inputs.back()),
                  "s" + std::to_string(i) + " 16 16\nD\nT " + std::to_string(i) + " 0\nE\n");
    }
    RunOptions options;
    options.workingDirectory = dir.path;
    expectWellFormed(
        expectConcurrentRunsLeaveOneOutput(programPath("spritebuild"), inputs, "out.spr", options),
        decodeSpriteFile);
}
