// The shared helpers: word order, zlib blocks, checked output files and
// directory listings.
#include "bigendian.h"
#include "dirlist.h"
#include "inputfile.h"
#include "outputfile.h"
#include "testsupport.h"
#include "zblock.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(BigEndian, WordsAreStoredMostSignificantByteFirst)
{
    uint8_t bytes[4];
    storeBigEndian32(bytes, 0xFF00E00E);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0xFF, 0x00, 0xE0, 0x0E}));
    EXPECT_EQ(loadBigEndian32(bytes), 0xFF00E00Eu);

    uint32_t words[2] = {0x01020304, 0xFFFFFFFF};
    toBigEndian(words, 2);
    const auto* raw = reinterpret_cast<const uint8_t*>(words);
    EXPECT_EQ(Bytes(raw, raw + 8), (Bytes{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    toBigEndian(words, 2);
    EXPECT_EQ(words[0], 0x01020304u);
    toBigEndian(words, 0);
    toBigEndian(words, -3);
    EXPECT_EQ(words[0], 0x01020304u);
}

TEST(ZlibBlock, EmptyInputGivesTheEightByteStreamOfNoData)
{
    Bytes stream;
    ASSERT_EQ(deflateWhole(nullptr, 0, stream), DeflateResult::ok);
    EXPECT_EQ(stream, (Bytes{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(ZlibBlock, IncompressibleAndLargeDataGiveCompleteStreams)
{
    std::mt19937 random(7);
    for (size_t size : {size_t{1}, size_t{1000}, size_t{300000}}) {
        Bytes data(size);
        for (auto& b : data)
            b = static_cast<uint8_t>(random());
        Bytes stream, back;
        ASSERT_EQ(deflateWhole(data.data(), data.size(), stream), DeflateResult::ok);
        EXPECT_GT(stream.size(), data.size() + 0) << "random data does not shrink";
        ASSERT_TRUE(inflateStream(stream.data(), stream.size(), back));
        EXPECT_EQ(back, data);
    }
}

TEST(OutputFile, ClosedOutputIsKeptAndUnclosedOutputIsRemoved)
{
    TempDir dir;
    {
        OutputFile out;
        ASSERT_TRUE(openOutput(out, dir.file("kept").c_str()));
        ASSERT_TRUE(writeOutput(out, "abc", 3));
        ASSERT_TRUE(seekOutput(out, 0, SEEK_SET));
        ASSERT_TRUE(writeOutput(out, "x", 1));
        int64_t at = -1;
        ASSERT_TRUE(seekOutput(out, 0, SEEK_END));
        ASSERT_TRUE(tellOutput(out, at));
        EXPECT_EQ(at, 3);
        ASSERT_TRUE(closeOutput(out));
    }
    EXPECT_EQ(readText(dir.file("kept")), "xbc");
    {
        OutputFile out;
        ASSERT_TRUE(openOutput(out, dir.file("dropped").c_str()));
        writeOutput(out, "abc", 3);
    }
    EXPECT_FALSE(pathExists(dir.file("dropped")));
}

TEST(OutputFile, DiscardLeavesDevicesAndReplacedFilesAlone)
{
    TempDir dir;
    {
        OutputFile out;
        ASSERT_TRUE(openOutput(out, "/dev/null"));
        discardOutput(out);
    }
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // The path was replaced by another file after the run opened it.
    OutputFile out;
    ASSERT_TRUE(openOutput(out, dir.file("out").c_str()));
    ASSERT_EQ(rename(dir.file("out").c_str(), dir.file("moved").c_str()), 0);
    writeText(dir.file("out"), "someone else's");
    discardOutput(out);
    EXPECT_EQ(readText(dir.file("out")), "someone else's");
    EXPECT_TRUE(pathExists(dir.file("moved")));
}

TEST(OutputFile, DirectoryIsNotAnOutput)
{
    TempDir dir;
    OutputFile out;
    EXPECT_FALSE(openOutput(out, dir.path.c_str()));
    EXPECT_TRUE(pathExists(dir.path));
}

TEST(OutputFile, WriteBeyondTheFileSizeLimitFailsAndRemovesTheOutput)
{
    TempDir dir;
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    Bytes block(4096, 'x');
    bool closed;
    {
        OutputFile out;
        ASSERT_TRUE(openOutput(out, dir.file("full").c_str()));
        writeOutput(out, block.data(), block.size());
        closed = closeOutput(out);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(pathExists(dir.file("full")));
}

TEST(DirList, SkipsDotNamesAndTellsRegularFilesFromTheRest)
{
    TempDir dir;
    writeText(dir.file("a"), "12345");
    writeText(dir.file(".hidden"), "x");
    mkdir(dir.file("sub").c_str(), 0755);
    mkfifo(dir.file("fifo").c_str(), 0644);
    symlink("a", dir.file("link").c_str());
    symlink("missing", dir.file("dangling").c_str());
    std::vector<DirEntry> entries;
    ASSERT_TRUE(listDirectory(dir.path.c_str(), entries));
    std::vector<std::string> regular, other;
    for (const auto& e : entries) {
        (e.isRegular ? regular : other).push_back(e.name);
        if (e.name == "a") {
            EXPECT_EQ(e.size, 5);
        }
    }
    std::sort(regular.begin(), regular.end());
    std::sort(other.begin(), other.end());
    EXPECT_EQ(regular, (std::vector<std::string>{"a", "link"}));
    EXPECT_EQ(other, (std::vector<std::string>{"dangling", "fifo", "sub"}));
    EXPECT_FALSE(listDirectory(dir.file("missing").c_str(), entries));
}

TEST(DirList, JoinsPathsAsTyped)
{
    EXPECT_EQ(joinPath("assets", "x"), "assets/x");
    EXPECT_EQ(joinPath("assets/", "x"), "assets/x");
    EXPECT_EQ(joinPath("./assets", "x"), "./assets/x");
}

TEST(InputFile, OpensOnlyRegularFilesAndNeverBlocks)
{
    TempDir dir;
    writeText(dir.file("a"), "abc");
    mkfifo(dir.file("fifo").c_str(), 0644);
    mkdir(dir.file("sub").c_str(), 0755);
    struct stat info;
    FILE* file = openRegularFile(dir.file("a").c_str(), info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.st_size, 3);
    fclose(file);
    EXPECT_EQ(openRegularFile(dir.file("fifo").c_str(), info), nullptr);
    EXPECT_EQ(openRegularFile(dir.file("sub").c_str(), info), nullptr);
    EXPECT_EQ(openRegularFile("/dev/zero", info), nullptr);
    EXPECT_EQ(openRegularFile(dir.file("none").c_str(), info), nullptr);
}
