// The packer's passes called directly: the archive format byte for byte, a
// directory that changes between the passes, the copy loop's faults and the
// size limits.
#include "archivefilereader.h"
#include "formatcheck.h"
#include "packer.h"
#include "testsupport.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a test body inside a directory, so relative source paths can be used
// as the format stores them.
struct WorkingDirectory {
    std::string previous;
    explicit WorkingDirectory(const std::string& path)
    {
        char buffer[4096];
        previous = getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~WorkingDirectory() { EXPECT_EQ(chdir(previous.c_str()), 0); }
};

void appendWord(Bytes& bytes, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

void appendEntry(Bytes& bytes, const std::string& path, uint32_t offset, uint32_t size)
{
    Bytes field(128, 0);
    std::copy(path.begin(), path.end(), field.begin());
    bytes.insert(bytes.end(), field.begin(), field.end());
    appendWord(bytes, offset);
    appendWord(bytes, size);
    appendWord(bytes, 0);
}

// Lists the directory, sorted by name so the entry order is fixed whatever
// order the file system lists in.
SourceListing sortedListing(const char* directory)
{
    SourceListing source = listSource(directory);
    std::sort(source.entries.begin(), source.entries.end(),
              [](const DirEntry& x, const DirEntry& y) { return x.name < y.name; });
    return source;
}

// Runs the three passes over source into a new archive at path; copied
// counts the files copied.
void packPasses(const SourceListing& source, const char* path, uint32_t& copied)
{
    OutputFile archive;
    ASSERT_TRUE(startArchive(archive, path));
    ArchivePlan plan;
    ASSERT_TRUE(writeDirectoryPass(source, archive, plan));
    copied = 0;
    ASSERT_TRUE(copyContentPass(source, archive, plan, copied));
    ASSERT_TRUE(finishArchive(archive, plan, copied));
}

}  // namespace

TEST(DirpackArchiveFormat, TwoFilesGiveTheHandComputed305ByteArchive)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
    writeText(dir.file("d/a"), "abc");
    writeText(dir.file("d/b"), "xy");
    WorkingDirectory inside(dir.path);

    uint32_t copied = 0;
    ASSERT_NO_FATAL_FAILURE(packPasses(sortedListing("d"), "out.pak", copied));
    EXPECT_EQ(copied, 2u);

    Bytes expected = {0x83, 0xB3, 0x66, 0x1B, 0xBB, 0xA7, 0x7A, 0xBC, 0, 0, 0, 2};
    appendEntry(expected, "d/a", 0, 3);
    appendEntry(expected, "d/b", 3, 2);
    const std::string data = "abcxy";
    expected.insert(expected.end(), data.begin(), data.end());
    const Bytes trailer = {0x00, 0x00, 0x01, 0x29, 0x83, 0xB3, 0x66, 0x1B};
    expected.insert(expected.end(), trailer.begin(), trailer.end());
    ASSERT_EQ(expected.size(), 305u);
    ASSERT_EQ(expected[292], 'a');

    const Bytes written = readBytes(dir.file("out.pak"));
    EXPECT_EQ(written, expected);

    const DecodedArchive decoded = expectWellFormed(written, decodeArchiveFile);
    ASSERT_EQ(decoded.entries.size(), 2u);
    EXPECT_EQ(decoded.entries[1].path, "d/b");
    EXPECT_EQ(entryContents(written, decoded.entries[1]), toBytes("xy"));
}

// The entries are written before any contents are copied; a file that is not
// the one they describe must fail the run rather than give an archive whose
// offsets and sizes do not match its data.
TEST(DirpackPackerPasses, FileChangedBetweenThePassesFailsTheRun)
{
    struct Case {
        const char* name;
        void (*change)(const TempDir& dir);
    };
    const Case cases[] = {
        {"shrunk", [](const TempDir& d) { writeText(d.file("src/b"), "wor"); }},
        {"grown", [](const TempDir& d) { writeText(d.file("src/b"), "world!!"); }},
        {"removed", [](const TempDir& d) { ASSERT_EQ(unlink(d.file("src/b").c_str()), 0); }},
        {"became a FIFO",
         [](const TempDir& d) {
             ASSERT_EQ(unlink(d.file("src/b").c_str()), 0);
             ASSERT_EQ(mkfifo(d.file("src/b").c_str(), 0644), 0);
         }},
        {"replaced by another file",
         [](const TempDir& d) {
             writeText(d.file("other"), "WORLD!");
             ASSERT_EQ(rename(d.file("other").c_str(), d.file("src/b").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(mkdir(dir.file("src").c_str(), 0755), 0);
        writeText(dir.file("src/a"), "hello");
        writeText(dir.file("src/b"), "world!");
        const std::string directory = dir.file("src");
        {
            OutputFile archive;
            ASSERT_TRUE(startArchive(archive, dir.file("out.pak").c_str()));
            const SourceListing source = sortedListing(directory.c_str());
            ArchivePlan plan;
            ASSERT_TRUE(writeDirectoryPass(source, archive, plan));
            ASSERT_EQ(plan.files.size(), 2u);
            c.change(dir);

            uint32_t copied = 0;
            testing::internal::CaptureStderr();
            EXPECT_FALSE(copyContentPass(source, archive, plan, copied));
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "File " + directory + "/b changed while packing\n");
        }
        EXPECT_FALSE(pathExists(dir.file("out.pak"))) << "a failed run leaves no archive";
    }
}

// The passes read the directory that was listed: renamed between them, it
// is still packed whole, under the paths as typed.
TEST(DirpackPackerPasses, SourceRenamedBetweenThePassesIsStillPacked)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("src").c_str(), 0755), 0);
    writeText(dir.file("src/a"), "hello");
    writeText(dir.file("src/b"), "world!");
    WorkingDirectory inside(dir.path);
    const SourceListing source = sortedListing("src");
    ASSERT_EQ(rename("src", "moved"), 0);
    uint32_t copied = 0;
    ASSERT_NO_FATAL_FAILURE(packPasses(source, "out.pak", copied));

    const Bytes written = readBytes(dir.file("out.pak"));
    const DecodedArchive decoded = expectWellFormed(written, decodeArchiveFile);
    ASSERT_EQ(decoded.entries.size(), 2u);
    EXPECT_EQ(decoded.entries[0].path, "src/a");
    EXPECT_EQ(entryContents(written, decoded.entries[0]), toBytes("hello"));
    EXPECT_EQ(decoded.entries[1].path, "src/b");
    EXPECT_EQ(entryContents(written, decoded.entries[1]), toBytes("world!"));
}

// Files are gathered into chunks: small ones share a chunk, large ones span
// several. Whatever the chunk holds at a fault, the outcome is told apart.
TEST(DirpackCopyBytes, CopiesExactlyTheSizeAcrossChunksAndTellsEachFault)
{
    TempDir dir;
    Bytes large(300000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i * 7 + i / 251);
    writeBytes(dir.file("large"), large);
    writeText(dir.file("small"), "small file");
    const std::string largePath = dir.file("large");
    ChunkWriter chunk;

    {
        // More bytes than recorded: exactly the recorded size is copied. A
        // large file lands after what the chunk held before it, and the
        // chunk goes on filling behind it.
        OutputFile out;
        ASSERT_TRUE(openOutput(out, dir.file("copy").c_str()));
        startChunk(chunk, 4096, 0);
        const int big = open(largePath.c_str(), O_RDONLY);
        ASSERT_GE(big, 0);
        for (uint64_t size : {5u, 0u, 299999u, 10u}) {
            const int input = size == 299999 ? big : open(dir.file("small").c_str(), O_RDONLY);
            ASSERT_GE(input, 0);
            EXPECT_EQ(copyBytes(input, out, size, chunk), CopyResult::ok) << size;
            close(input);
        }
        ASSERT_TRUE(flushChunk(chunk, out));
        ASSERT_TRUE(closeOutput(out));
        Bytes expected = toBytes("small");
        expected.insert(expected.end(), large.begin(), large.end() - 1);
        const Bytes tail = toBytes("small file");
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(readBytes(dir.file("copy")), expected);
    }
    {
        // Fewer bytes than recorded.
        OutputFile out;
        ASSERT_TRUE(openOutput(out, dir.file("short").c_str()));
        startChunk(chunk, 4096, 0);
        const int input = open(largePath.c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        EXPECT_EQ(copyBytes(input, out, large.size() + 1, chunk), CopyResult::endedEarly);
        close(input);
        startChunk(chunk, 4096, 0);
        const int small = open(dir.file("small").c_str(), O_RDONLY);
        ASSERT_GE(small, 0);
        EXPECT_EQ(copyBytes(small, out, 11, chunk), CopyResult::endedEarly);
        close(small);
    }
    {
        // Reads that fail (here on a directory) end the loop as a read error,
        // not as the end of the file.
        OutputFile out;
        ASSERT_TRUE(openOutput(out, dir.file("unread").c_str()));
        startChunk(chunk, 4096, 0);
        const int input = open(dir.path.c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        EXPECT_EQ(copyBytes(input, out, 10, chunk), CopyResult::readFailed);
        close(input);
    }
    {
        // A device that is always full.
        OutputFile out;
        ASSERT_TRUE(openOutput(out, "/dev/full"));
        startChunk(chunk, 4096, 0);
        const int input = open(largePath.c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        EXPECT_EQ(copyBytes(input, out, large.size(), chunk), CopyResult::writeFailed);
        close(input);
        discardOutput(out);
    }
}

TEST(DirpackArchiveLimits, WholeArchiveStaysBelowTwoGiB)
{
    const uint64_t limit = uint64_t{1} << 31;
    struct Case {
        uint64_t fileCount;
        uint64_t dataSize;
        bool fits;
    };
    const Case cases[] = {
        {1, 0, true},
        {1, limit - 12 - 140 - 8 - 1, true},  // total one byte below 2 GiB
        {1, limit - 12 - 140 - 8, false},     // exactly 2 GiB
        {3, limit - 12 - 420 - 8 - 1, true},
        {3, limit - 12 - 420 - 8, false},
        {15339168, 107, true},  // almost all of it entries
        {15339168, 108, false},
        {15339169, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(archiveFits(c.fileCount, c.dataSize), c.fits)
            << c.fileCount << " files, " << c.dataSize << " bytes";
    }
}
