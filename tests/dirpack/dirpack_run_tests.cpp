// The dirpack program run on small directories: the paths as typed, entries
// that are not regular files, names that do not fit, failed runs that must
// leave no archive, device outputs, a full disk, the archive inside its own
// source directory and the size limits.
#include "archivefilereader.h"
#include "formatcheck.h"
#include "testsupport.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RunResult runDirpack(const TempDir& dir, const std::vector<std::string>& args,
                     RunOptions options = RunOptions())
{
    options.workingDirectory = dir.path;
    return runProgram(programPath("dirpack"), args, options);
}

void makeDirectory(const std::string& path)
{
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

void makeSparseFile(const std::string& path, off_t size)
{
    writeText(path, "");
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
}

bool isCharacterDevice(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

DecodedArchive decodeArchive(const Bytes& file)
{
    return expectWellFormed(file, decodeArchiveFile);
}

// An archive from an earlier run: the header's magic words are what a run
// checks before it replaces a file.
const Bytes kOlderArchive = {0x83, 0xB3, 0x66, 0x1B, 0xBB, 0xA7, 0x7A, 0xBC, 'o', 'l', 'd'};

}  // namespace

TEST(DirpackRun, TooFewArgumentsPrintUsageAndCreateNothing)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"src"}}) {
        TempDir dir;
        makeDirectory(dir.file("src"));
        writeText(dir.file("src/a"), "abc");
        const RunResult run = runDirpack(dir, args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, "Usage: " + programPath("dirpack") + " <source directory> <output filename>\n");
        EXPECT_EQ(listedNames(dir.path), std::vector<std::string>{"src"});
    }
}

// Each file's path is the directory exactly as typed joined with the name;
// the contents land whole at their offsets, across copy chunk boundaries.
TEST(DirpackRun, PathsKeepTheDirectoryAsTypedAndContentsRoundTrip)
{
    TempDir dir;
    makeDirectory(dir.file("d"));
    const size_t sizes[] = {0, 1, 4095, 4096, 131072, 131073, 262144, 300001};
    for (size_t size : sizes) {
        Bytes contents(size);
        for (size_t i = 0; i < size; ++i)
            contents[i] = static_cast<uint8_t>((i * 31 + size) ^ (i >> 9));
        writeBytes(dir.file("d/f" + std::to_string(size)), contents);
    }
    const std::vector<std::string> order = listedNames(dir.file("d"));

    struct Case {
        const char* argument;
        const char* prefix;
    };
    const Case cases[] = {{"d", "d/"}, {"d/", "d/"}, {"./d", "./d/"}, {"d//", "d//"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const RunResult run = runDirpack(dir, {c.argument, "out.pak", "ignored extra"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const Bytes file = readBytes(dir.file("out.pak"));
        const DecodedArchive archive = decodeArchive(file);
        ASSERT_EQ(archive.entries.size(), order.size());
        EXPECT_EQ(archive.fileCount, order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(archive.entries[i].path, c.prefix + order[i]);
            EXPECT_EQ(entryContents(file, archive.entries[i]), readBytes(dir.file("d/" + order[i])))
                << order[i];
        }
    }
}

// Only regular files get entries. A subdirectory or a FIFO is reported in the
// content pass and never opened, so the run cannot block on the FIFO; hidden
// names are passed over silently; an empty file is an entry of its own.
TEST(DirpackRun, OnlyRegularFilesAreEntriesAndTheRestIsReported)
{
    TempDir dir;
    makeDirectory(dir.file("d"));
    writeText(dir.file("d/a"), "abc");
    writeText(dir.file("d/empty"), "");
    writeText(dir.file("d/z"), "xy");
    writeText(dir.file("d/.hidden"), "secret");
    makeDirectory(dir.file("d/sub"));
    writeText(dir.file("d/sub/inner"), "not descended into");
    ASSERT_EQ(mkfifo(dir.file("d/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("fifo", dir.file("d/tofifo").c_str()), 0);
    ASSERT_EQ(symlink("a", dir.file("d/toa").c_str()), 0);

    const RunResult run = runDirpack(dir, {"d", "out.pak"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;

    std::string expectedErr;
    std::vector<std::string> packed;
    for (const std::string& name : listedNames(dir.file("d"))) {
        if (name == "sub" || name == "fifo" || name == "tofifo")
            expectedErr += "Unable to open section " + name + "\n";
        else
            packed.push_back(name);
    }
    EXPECT_EQ(run.err, expectedErr);

    const Bytes file = readBytes(dir.file("out.pak"));
    const DecodedArchive archive = decodeArchive(file);
    ASSERT_EQ(archive.entries.size(), packed.size());
    for (size_t i = 0; i < packed.size(); ++i) {
        EXPECT_EQ(archive.entries[i].path, "d/" + packed[i]);
        const std::string target = packed[i] == "toa" ? "a" : packed[i];
        EXPECT_EQ(entryContents(file, archive.entries[i]), readBytes(dir.file("d/" + target)));
    }
}

// The path field holds at most 127 characters and its NUL. The check covers
// every listed name, subdirectories included, and a failed run leaves no
// archive.
TEST(DirpackRun, NamesThatDoNotFitEndTheRunWithoutAnArchive)
{
    const std::string directory(120, 'p');
    struct Case {
        std::string name;
        bool isDirectory;
        bool fits;
    };
    const Case cases[] = {
        {"sixsix", false, true},
        {"sevense", false, false},
        {"sevense", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.isDirectory ? " (directory)" : ""));
        TempDir dir;
        makeDirectory(dir.file(directory));
        writeText(dir.file(directory + "/a"), "abc");
        if (c.isDirectory)
            makeDirectory(dir.file(directory + "/" + c.name));
        else
            writeText(dir.file(directory + "/" + c.name), "data");

        const RunResult run = runDirpack(dir, {directory, "out.pak"});
        if (c.fits) {
            ASSERT_EQ(run.status, 0) << run.err;
            const DecodedArchive archive = decodeArchive(readBytes(dir.file("out.pak")));
            bool found = false;
            for (const DecodedArchiveEntry& entry : archive.entries) {
                if (entry.path == directory + "/" + c.name) {
                    found = true;
                    EXPECT_EQ(entry.path.size(), 127u);
                }
            }
            EXPECT_TRUE(found);
        } else {
            EXPECT_EQ(run.status, 255);
            EXPECT_EQ(run.err, "Path " + directory + "/" + c.name + " is too long\n");
            EXPECT_FALSE(pathExists(dir.file("out.pak")));
        }
    }
}

// A run with nothing to pack removes the output, also one that already
// existed and was truncated by this run.
TEST(DirpackRun, NothingToPackLeavesThePreviousOutput)
{
    struct Case {
        const char* name;
        void (*prepare)(const TempDir& dir);
        std::string err;
    };
    const Case cases[] = {
        {"missing directory", [](const TempDir&) {},
         "Unable to open directory src\nUnable to open directory src\n"
         "No usable data, found, aborting...\n"},
        {"empty directory", [](const TempDir& d) { makeDirectory(d.file("src")); },
         "No usable data, found, aborting...\n"},
        {"only hidden names and a subdirectory",
         [](const TempDir& d) {
             makeDirectory(d.file("src"));
             writeText(d.file("src/.hidden"), "abc");
             makeDirectory(d.file("src/sub"));
         },
         "Unable to open section sub\nNo usable data, found, aborting...\n"},
        {"source is a file", [](const TempDir& d) { writeText(d.file("src"), "abc"); },
         "Unable to open directory src\nUnable to open directory src\n"
         "No usable data, found, aborting...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.prepare(dir);
        writeBytes(dir.file("out.pak"), kOlderArchive);
        const RunResult run = runDirpack(dir, {"src", "out.pak"});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(readBytes(dir.file("out.pak")), kOlderArchive);
        EXPECT_EQ(temporaryFilesOf(dir.file("out.pak")), std::vector<std::string>{});
    }
}

TEST(DirpackRun, OutputThatCannotBeCreatedIsReportedAndLeftAlone)
{
    TempDir dir;
    makeDirectory(dir.file("src"));
    writeText(dir.file("src/a"), "abc");
    makeDirectory(dir.file("target"));
    for (const char* output : {"target", "missing/out.pak"}) {
        SCOPED_TRACE(output);
        const RunResult run = runDirpack(dir, {"src", output});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, std::string("Error: Unable to open target ") + output + " (wb+)\n");
    }
    struct stat info {};
    ASSERT_EQ(stat(dir.file("target").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// A device given as the output is written to like a file, but a failed run
// must never remove it.
TEST(DirpackRun, DeviceOutputsAreNeverRemoved)
{
    struct Case {
        const char* device;
        bool withFiles;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"/dev/null", true, 0, ""},
        {"/dev/null", false, 255, "No usable data, found, aborting...\n"},
        {"/dev/full", true, 255, "Unable to write /dev/full\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.withFiles ? " with files" : " without files"));
        ASSERT_TRUE(isCharacterDevice(c.device));
        TempDir dir;
        makeDirectory(dir.file("src"));
        if (c.withFiles)
            writeBytes(dir.file("src/a"), Bytes(600000, 0x5A));
        const RunResult run = runDirpack(dir, {"src", c.device});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(isCharacterDevice(c.device));
    }
}

// An archive's header is rewritten at the end, which a FIFO cannot do; more
// contents than the FIFO holds must not leave the run blocked on it.
TEST(DirpackRun, FifoOutputIsRefusedWithoutBlocking)
{
    TempDir dir;
    makeDirectory(dir.file("src"));
    for (char name : {'a', 'b', 'c', 'd'})
        writeBytes(dir.file(std::string("src/") + name), Bytes(100000, 0x5A));
    ASSERT_EQ(mkfifo(dir.file("out.pak").c_str(), 0644), 0);
    RunOptions options;
    options.timeoutSeconds = 10;
    const RunResult run = runDirpack(dir, {"src", "out.pak"}, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Unable to write out.pak\n");
    struct stat info {};
    ASSERT_EQ(stat(dir.file("out.pak").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A file size limit makes writes fail as on a full disk, at whichever point
// the limit falls: in the entries, in the contents of small files or of a
// large one, or only at the final flush of the trailer.
TEST(DirpackRun, FullDiskFailsTheRunAndRemovesThePartialArchive)
{
    struct Case {
        std::vector<size_t> sizes;
        long limit;  // negative: counted back from the archive's length
    };
    const Case cases[] = {
        {{3000, 2000}, 100},    {{3000, 2000}, 2000}, {{3000, 2000}, -1}, {{3000, 2000}, 0},
        {{10, 600000}, 300000}, {{10, 600000}, -1},   {{10, 600000}, 0},
    };
    for (const Case& c : cases) {
        long total = 12 + 8;
        for (size_t size : c.sizes)
            total += 140 + static_cast<long>(size);
        const long limit = c.limit > 0 ? c.limit : total + c.limit;
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(total));
        TempDir dir;
        makeDirectory(dir.file("src"));
        for (size_t i = 0; i < c.sizes.size(); ++i)
            writeBytes(dir.file("src/f" + std::to_string(i)), Bytes(c.sizes[i], uint8_t('a' + i)));
        RunOptions options;
        options.fileSizeLimit = limit;
        const RunResult run = runDirpack(dir, {"src", "out.pak"}, options);
        if (limit == total) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(readBytes(dir.file("out.pak")).size(), static_cast<size_t>(total));
        } else {
            EXPECT_EQ(run.status, 255);
            EXPECT_EQ(run.err, "Unable to write out.pak\n");
            EXPECT_FALSE(pathExists(dir.file("out.pak")));
        }
    }
}

// The archive being written is never packed into itself, whether it is new,
// left from an earlier run or reachable under a second name.
TEST(DirpackRun, ArchiveInsideItsSourceDirectoryIsLeftOut)
{
    TempDir dir;
    makeDirectory(dir.file("d"));
    writeText(dir.file("d/a"), "abc");
    writeText(dir.file("d/b"), "xy");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new output" : "output from an earlier run, hard linked");
        const RunResult run = runDirpack(dir, {"d", "d/out.pak"});
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const DecodedArchive archive = decodeArchive(readBytes(dir.file("d/out.pak")));
        ASSERT_EQ(archive.entries.size(), 2u);
        for (const DecodedArchiveEntry& entry : archive.entries)
            EXPECT_TRUE(entry.path == "d/a" || entry.path == "d/b") << entry.path;
        if (round == 0) {
            ASSERT_EQ(link(dir.file("d/out.pak").c_str(), dir.file("d/copy.pak").c_str()), 0);
        }
    }
}

// The file the archive replaces is left out even when its mode forbids
// reading it, as an empty one may (only a user other than root can be
// refused).
TEST(DirpackRun, UnreadableOutputInsideItsSourceIsLeftOut)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file whatever its mode";
    TempDir dir;
    makeDirectory(dir.file("d"));
    writeText(dir.file("d/a"), "abc");
    writeText(dir.file("d/out.pak"), "");
    ASSERT_EQ(chmod(dir.file("d/out.pak").c_str(), 0200), 0);
    const RunResult run = runDirpack(dir, {"d", "d/out.pak"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(chmod(dir.file("d/out.pak").c_str(), 0644), 0);
    const DecodedArchive archive = decodeArchive(readBytes(dir.file("d/out.pak")));
    ASSERT_EQ(archive.entries.size(), 1u);
    EXPECT_EQ(archive.entries[0].path, "d/a");
}

// Sizes and the archive length are 32-bit words that readers take as file
// positions: too large a file or archive is refused before any contents are
// copied. Sparse files keep this cheap.
TEST(DirpackRun, FilesOrArchivesBeyondTheWordSizesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<off_t> sizes;
        std::string err;
    };
    const off_t twoGiB = off_t{1} << 31;
    const Case cases[] = {
        {"a 2 GiB file", {5, twoGiB}, "File d/f1 is too large (2 GiB or more)\n"},
        {"an archive of 2 GiB",
         {twoGiB / 2, twoGiB / 2},
         "Archive out.pak would be too large (2 GiB or more)\n"},
        {"an archive of 4 GiB",
         {twoGiB - 1, twoGiB - 1},
         "Archive out.pak would be too large (2 GiB or more)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeDirectory(dir.file("d"));
        for (size_t i = 0; i < c.sizes.size(); ++i)
            makeSparseFile(dir.file("d/f" + std::to_string(i)), c.sizes[i]);
        const RunResult run = runDirpack(dir, {"d", "out.pak"});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(pathExists(dir.file("out.pak")));
    }
}

// An output path that is a symbolic link writes the archive into the link's
// target; a failed run must remove that file, so no archive-looking header
// and entries stay behind it, and leaves the link itself alone.
// Through a symbolic link the run writes beside the link's target; a failed
// run leaves the target as it was (or absent) and the link in place.
TEST(DirpackRun, FailedRunThroughASymbolicLinkLeavesTheTargetAsItWas)
{
    struct Case {
        const char* name;
        void (*prepare)(const TempDir& dir);
        bool targetExists;  // the link's target is there before the run
        long fileSizeLimit;
        std::string err;
    };
    const Case cases[] = {
        {"nothing to pack, new target", [](const TempDir&) {}, false, -1,
         "No usable data, found, aborting...\n"},
        {"nothing to pack, existing target", [](const TempDir&) {}, true, -1,
         "No usable data, found, aborting...\n"},
        {"name too long",
         [](const TempDir& d) {
             writeText(d.file("src/a"), "abc");
             writeText(d.file("src/" + std::string(125, 'n')), "x");
         },
         true, -1, "Path src/" + std::string(125, 'n') + " is too long\n"},
        {"disk full", [](const TempDir& d) { writeBytes(d.file("src/a"), Bytes(5000, 0x5A)); }, true, 1000,
         "Unable to write out.pak\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeDirectory(dir.file("src"));
        c.prepare(dir);
        ASSERT_EQ(symlink("target.pak", dir.file("out.pak").c_str()), 0);
        if (c.targetExists)
            writeBytes(dir.file("target.pak"), kOlderArchive);
        RunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        const RunResult run = runDirpack(dir, {"src", "out.pak"}, options);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        if (c.targetExists) {
            EXPECT_EQ(readBytes(dir.file("target.pak")), kOlderArchive);
        } else {
            EXPECT_FALSE(pathExists(dir.file("target.pak")));
        }
        EXPECT_EQ(temporaryFilesOf(dir.file("target.pak")), std::vector<std::string>{});
        struct stat info {};
        EXPECT_TRUE(lstat(dir.file("out.pak").c_str(), &info) == 0 && S_ISLNK(info.st_mode));
    }
}
