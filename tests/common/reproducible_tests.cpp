// The four writers give the same bytes for the same input: run twice from
// different working directories, on different file systems where the
// machine has a second one (/dev/shm), with the packers' directories filled
// in opposite orders, so that the file systems deliver their entries in
// different orders.
#include "archivefilereader.h"
#include "tablefilereader.h"
#include "testsupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Copies the tree at from to to, creating each directory's entries in byte
// order of their names, or in the opposite order.
void copyTree(const fs::path& from, const fs::path& to, bool reversed)
{
    fs::create_directories(to);
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    if (reversed)
        std::reverse(names.begin(), names.end());
    for (const fs::path& name : names) {
        if (fs::is_directory(from / name))
            copyTree(from / name, to / name, reversed);
        else
            fs::copy_file(from / name, to / name);
    }
}

// A second scratch place, on another file system when /dev/shm is one.
std::string secondBase()
{
    struct stat shm {};
    struct stat tmp {};
    TempDir probe;
    if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0 &&
        stat(probe.path.c_str(), &tmp) == 0 && shm.st_dev != tmp.st_dev)
        return "/dev/shm";
    return fs::path(probe.path).parent_path().string();
}

struct Writer {
    std::string program;
    std::string example;            // the folder below examples/ copied into each place
    std::vector<std::string> args;  // relative to the copy, which is the working directory
    std::string output;
};

const std::vector<Writer> kWriters = {
    {"mapbake", "mapbake", {"harbor.tmx", "out.wmap"}, "out.wmap"},
    {"mapbake", "mapbake", {"castle.tmx", "out.wmap"}, "out.wmap"},
    {"kvpack", "kvpack", {"sections", "out.table"}, "out.table"},
    {"dirpack", "dirpack", {"assets", "out.pak"}, "out.pak"},
    {"spritebuild", "spritebuild", {"hero.txt", "out.spr"}, "out.spr"},
};

// Names whose byte order differs from both creation orders and from
// case-insensitive order.
const std::vector<std::string> kExtraNames = {"b", "B", "_", "a1", "a", "Z"};
const std::vector<std::string> kExtraNamesSorted = {"B", "Z", "_", "a", "a1", "b"};

TEST(Reproducible, SameInputGivesTheSameBytesAnywhere)
{
    const std::string base = secondBase();
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.program + " " + writer.args[0]);
        TempDir first;
        TempDir second(base);
        Bytes outputs[2];
        int index = 0;
        for (const TempDir* place : {&first, &second}) {
            const bool reversed = place == &second;
            copyTree(sourcePath("examples/" + writer.example), place->path, reversed);
            if (writer.program == "kvpack" || writer.program == "dirpack") {
                std::vector<std::string> names = kExtraNames;
                if (reversed)
                    std::reverse(names.begin(), names.end());
                for (const std::string& name : names)
                    writeText(place->file(writer.args[0] + "/" + name), "key\t" + name + "\n");
            }
            RunOptions options;
            options.workingDirectory = place->path;
            const RunResult run = runProgram(programPath(writer.program), writer.args, options);
            EXPECT_EQ(run.status, 0) << run.err;
            outputs[index++] = readBytes(place->file(writer.output));
        }
        EXPECT_FALSE(outputs[0].empty());
        EXPECT_TRUE(outputs[0] == outputs[1]) << "the two runs' outputs differ";
    }
}

std::vector<std::string> sortedNames(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

TEST(Reproducible, PackersTakeEntriesInByteOrderOfTheirNames)
{
    for (const char* packer : {"kvpack", "dirpack"}) {
        SCOPED_TRACE(packer);
        TempDir dir;
        const std::string source = dir.file("src");
        copyTree(sourcePath("examples/kvpack/sections"), source, true);
        for (const std::string& name : kExtraNames)
            writeText(source + "/" + name, "key\t" + name + "\n");
        RunOptions options;
        options.workingDirectory = dir.path;
        const RunResult run = runProgram(programPath(packer), {"src", "out"}, options);
        ASSERT_EQ(run.status, 0) << run.err;

        std::vector<std::string> expected = kExtraNamesSorted;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(sourcePath("examples/kvpack/sections")))
            expected.push_back(entry.path().filename().string());
        expected = sortedNames(expected);

        const Bytes bytes = readBytes(dir.file("out"));
        FormatReport report;
        std::vector<std::string> packed;
        if (std::string(packer) == "kvpack") {
            DecodedTable table;
            EXPECT_TRUE(decodeTableFile(viewOf(bytes), table, report));
            for (const DecodedSection& section : table.sections)
                packed.push_back(section.name);
            std::string wrote;
            for (const std::string& name : expected)
                wrote += "Wrote section " + name + "\n";
            EXPECT_EQ(run.err, wrote);
        } else {
            DecodedArchive archive;
            EXPECT_TRUE(decodeArchiveFile(viewOf(bytes), archive, report));
            for (const DecodedArchiveEntry& entry : archive.entries)
                packed.push_back(entry.path.substr(std::strlen("src/")));
        }
        EXPECT_TRUE(wellFormed(report));
        EXPECT_EQ(packed, expected);
    }
}

}  // namespace
