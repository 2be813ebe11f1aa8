// wimbel-inspect as a program on table files, archives and sprite files:
// what the packers make from the bundled examples, damaged copies of them,
// the JSON documents, the command line's failures, and extraction under a
// directory with every way an entry could leave it.
#include "fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RunResult inspect(const std::vector<std::string>& args, const RunOptions& options = RunOptions())
{
    return runProgram(programPath("wimbel-inspect"), args, options);
}

// The three packed files that the bundled examples give, made by the
// packers exactly as the examples' demo scripts run them.
struct ExampleFiles {
    std::string table;
    std::string archive;
    std::string sprite;
};

ExampleFiles makeExampleFiles(const TempDir& dir)
{
    ExampleFiles files{dir.file("sections.table"), dir.file("assets.pak"), dir.file("hero.spr")};
    EXPECT_EQ(runProgram(programPath("kvpack"), {sourcePath("examples/kvpack/sections"), files.table}).status,
              0);
    RunOptions inExamples;
    inExamples.workingDirectory = sourcePath("examples/dirpack");
    EXPECT_EQ(runProgram(programPath("dirpack"), {"assets", files.archive}, inExamples).status, 0);
    EXPECT_EQ(
        runProgram(programPath("spritebuild"), {sourcePath("examples/spritebuild/hero.txt"), files.sprite})
            .status,
        0);
    return files;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Every line on the standard error stream is a violation of path or the
// unknown-format message, each naming the file as given.
void expectOnlyViolationLines(const std::string& err, const std::string& path)
{
    std::istringstream lines(err);
    std::string text;
    int count = 0;
    while (std::getline(lines, text)) {
        ++count;
        ASSERT_EQ(text.compare(0, path.size() + 2, path + ": "), 0) << text;
        const std::string rest = text.substr(path.size() + 2);
        const size_t digits = rest.find_first_not_of("0123456789", 7);
        const bool violation = rest.compare(0, 7, "offset ") == 0 && digits > 7 &&
                               digits != std::string::npos && rest.compare(digits, 2, ": ") == 0 &&
                               rest.size() > digits + 2;
        EXPECT_TRUE(violation || rest.compare(0, 16, "unknown format: ") == 0) << text;
    }
    EXPECT_GT(count, 0);
}

}  // namespace

TEST(InspectPacked, WhatThePackersMakeOfTheExamplesIsWellFormed)
{
    TempDir dir;
    const ExampleFiles files = makeExampleFiles(dir);
    const struct {
        std::string path;
        std::vector<std::string> lines;
    } cases[] = {
        {files.table,
         {"table file: 3 sections\n", "\"sword\" = \"12\"\n", "\"\\nscroll\" = \"Read me\\naloud\"\n",
          "\"start_map\" = \"village.wmap\"\n"}},
        {files.archive,
         {"archive: 4 files, 147 bytes of data, archive length 719\n", "        26",
          "  assets/credits.txt\n"}},
        {files.sprite,
         {"sprite file: name \"hero\", param1 24, param2 32\n",
          "direction 1: 4 frames: (150, 4) (150, 5) (150, 6) (150, 7)\n", "28 directions without frames\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const RunResult run = inspect({c.path});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        for (const std::string& line : c.lines)
            EXPECT_TRUE(contains(run.out, line)) << line << " not in:\n" << run.out;
    }
    const RunResult all = inspect({files.table, files.archive, files.sprite});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.out.compare(0, files.table.size() + 9, "==> " + files.table + " <==\n"), 0) << all.out;
    EXPECT_TRUE(contains(all.out, "\n\n==> " + files.sprite + " <==\nsprite file:")) << all.out;
}

TEST(InspectPacked, JsonDocumentsParseAndHoldTheDecodedContent)
{
    TempDir dir;
    const ExampleFiles files = makeExampleFiles(dir);
    const RunResult run = inspect({"--json", files.table, files.archive, files.sprite});
    ASSERT_EQ(run.status, 0) << run.err;
    writeText(dir.file("documents"), run.out);
    // One document per line, in the order of the arguments.
    writeText(
        dir.file("check.py"),
        "import json, sys\n"
        "docs = [json.loads(line) for line in open(sys.argv[1])]\n"
        "t, a, s = docs\n"
        "print(len(docs), t['format'], a['format'], s['format'])\n"
        "items = [x for x in t['sections'] if x['name'] == 'items.txt'][0]\n"
        "print(items['entryCount'], items['entries'][0]['key'], items['entries'][0]['value'],\n"
        "      items['entries'][0]['keyHash'], items['entries'][0]['keyOffset'])\n"
        "print(a['fileCount'], a['archiveLength'], a['dataStart'],\n"
        "      sorted(e['path'] for e in a['entries'])[0], sum(e['size'] for e in a['entries']))\n"
        "print(s['name'], s['param1'], s['headerWords'], len(s['directions']),\n"
        "      s['directions'][1]['frameCount'], s['directions'][1]['frames'][3], len(s['directions'][0]['frames']))\n");
    const RunResult check =
        runProgram("/usr/bin/env", {"python3", dir.file("check.py"), dir.file("documents")});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out,
              "3 table archive sprite\n"
              "4 sword 12 559 0\n"
              "4 719 572 assets/credits.txt 147\n"
              "hero 24 [0, 0, 0, 0, 0, 1] 32 4 {'value1': 150, 'value2': 7, 'value3': 0, 'value4': 0} 8\n");
}

// A file that cannot be read or decoded still has its line, so documents
// and arguments stay paired.
TEST(InspectPacked, JsonKeepsOneLinePerFileWhenOneCannotBeDecoded)
{
    TempDir dir;
    const ExampleFiles files = makeExampleFiles(dir);
    writeText(dir.file("notes.txt"), "no magic here");
    writeBytes(dir.file("short.wmap"), Bytes{0xFF, 0x00, 0xE0, 0x0E, 0, 0});
    const RunResult run = inspect({"--json", files.sprite, dir.file("missing"), dir.file("notes.txt"),
                                   dir.file("short.wmap"), files.table});
    EXPECT_EQ(run.status, 255);
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0].rfind("{\"format\":\"sprite\"", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "{\"format\":null}");
    EXPECT_EQ(lines[2], "{\"format\":null}");
    EXPECT_EQ(lines[3], "{\"format\":\"map\",\"header\":null}");
    EXPECT_EQ(lines[4].rfind("{\"format\":\"table\"", 0), 0u) << lines[4];
}

// Damage in every part of each packed file: cut at many lengths and a byte
// flipped in each header, record, block and trailer. Each is reported with
// exit status -1 and violation lines only, never a crash.
TEST(InspectPacked, DamagedPackedFilesAreReportedNeverCrash)
{
    TempDir dir;
    const ExampleFiles files = makeExampleFiles(dir);
    const Bytes table = readBytes(files.table);
    const Bytes archive = readBytes(files.archive);
    const Bytes sprite = readBytes(files.sprite);
    const uint32_t packedStrings = be32(table, 8 + 4);
    const struct {
        const char* label;
        const Bytes* original;
        std::vector<size_t> flips;
    } cases[] = {
        // magic, count, section header words, name padding, strings block,
        // index block, the second record's header, the last byte.
        {"table",
         &table,
         {0, 5, 8 + 3, 8 + 7, 8 + 11, 8 + 15, 8 + 46, 8 + 48 + 2, 8 + 48 + packedStrings + 2,
          8 + 48 + packedStrings + 9, table.size() - 1}},
        // magics, count, a path's padding, an offset, a size, the trailer.
        {"archive",
         &archive,
         {1, 6, 11, 12 + 100, 152 + 131, 292 + 134, archive.size() - 6, archive.size() - 2}},
        // magic, header words, frame counts of the first and last direction.
        {"sprite", &sprite, {0, 3, 4, 24, 156, 156 + 132 * 31 + 1}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string("damaged-") + c.label);
        std::vector<Bytes> damaged;
        const size_t size = c.original->size();
        for (size_t length :
             {size_t{0}, size_t{3}, size_t{4}, size_t{7}, size_t{8}, size_t{12}, size_t{19}, size_t{30},
              size_t{56}, size_t{151}, size / 2, size - 9, size - 8, size - 5, size - 1})
            if (length < size)
                damaged.emplace_back(c.original->begin(),
                                     c.original->begin() + static_cast<std::ptrdiff_t>(length));
        for (size_t at : c.flips) {
            damaged.push_back(*c.original);
            damaged.back()[at] ^= 0x20;
        }
        for (size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(std::string(c.label) + " case " + std::to_string(i));
            writeBytes(path, damaged[i]);
            const RunResult run = inspect({path});
            EXPECT_EQ(run.status, 255);
            expectOnlyViolationLines(run.err, path);
        }
    }
}

TEST(InspectPacked, ViolationsFollowTheSummaryWithTheirOffsets)
{
    TempDir dir;
    Bytes table = itemsTable();
    putBe32(table, 4, 2);
    writeBytes(dir.file("t"), table);
    Bytes archive = twoFileArchive();
    putBe32(archive, 297, 296);
    archive[304] = 0;
    writeBytes(dir.file("a"), archive);
    writeBytes(dir.file("good"), heroSprite());

    const RunResult run = inspect({dir.file("good"), dir.file("t"), dir.file("a")});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err,
              dir.file("t") + ": offset " + std::to_string(table.size()) +
                  ": sectionCount is 2, but the file ends after 1 section records\n" + dir.file("a") +
                  ": offset 297: the trailer's archiveLength 296 is not 297, the number of bytes before "
                  "the trailer\n" +
                  dir.file("a") +
                  ": offset 301: the trailer's magic 0x83B36600 is not the archive's 0x83B3661B\n");
    // What could be read is still shown.
    EXPECT_TRUE(contains(run.out, "\"shield\" = \"7\"\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "         2          3  d/b\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "sprite file: name \"hero\"")) << run.out;
}

TEST(InspectPacked, CommandLineFailuresExitWithMinusOne)
{
    TempDir dir;
    writeText(dir.file("text"), "not a packed file\n");
    writeBytes(dir.file("empty"), {});
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    mkdir(dir.file("sub").c_str(), 0755);
    writeBytes(dir.file("good"), heroSprite());
    const std::string usage = "Usage: " + programPath("wimbel-inspect") + " [--json] FILE... | " +
                              programPath("wimbel-inspect") + " --extract DIR ARCHIVE | " +
                              programPath("wimbel-inspect") + " --render OUT.png FILE [SHEET]\n";
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"no arguments", {}, usage},
        {"only an option", {"--json"}, usage},
        {"unknown option", {"--jsn", dir.file("good")}, "Unknown option --jsn\n" + usage},
        {"extract without its archive", {"--extract", dir.file("out")}, usage},
        {"extract with a third argument",
         {"--extract", dir.file("out"), dir.file("good"), dir.file("good")},
         usage},
        {"missing file",
         {dir.file("missing")},
         dir.file("missing") + ": cannot open: No such file or directory\n"},
        {"unknown format",
         {dir.file("text")},
         dir.file("text") + ": unknown format: no map, table, archive or sprite file magic at offset 0\n"},
        {"empty file",
         {dir.file("empty")},
         dir.file("empty") + ": unknown format: no map, table, archive or sprite file magic at offset 0\n"},
        {"FIFO", {dir.file("fifo")}, dir.file("fifo") + ": not a regular file\n"},
        {"directory", {dir.file("sub")}, dir.file("sub") + ": not a regular file\n"},
    };
    RunOptions quick;
    quick.timeoutSeconds = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult run = inspect(c.args, quick);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // A failing file does not stop the others from being shown.
    const RunResult mixed = inspect({dir.file("missing"), dir.file("good")});
    EXPECT_EQ(mixed.status, 255);
    EXPECT_TRUE(contains(mixed.out, "sprite file: name \"hero\"")) << mixed.out;
    // "--" ends the options, so a file may begin with "-".
    writeBytes(dir.file("-x"), heroSprite());
    RunOptions inDir;
    inDir.workingDirectory = dir.path;
    EXPECT_EQ(inspect({"--", "-x"}, inDir).status, 0);
}

TEST(InspectExtract, ArchiveFromTheExampleRoundTrips)
{
    TempDir dir;
    const ExampleFiles files = makeExampleFiles(dir);
    const RunResult run = inspect({"--extract", dir.file("out"), files.archive});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> names = listedNames(sourcePath("examples/dirpack/assets"));
    ASSERT_EQ(names.size(), 4u);
    for (const std::string& name : names)
        EXPECT_EQ(readBytes(dir.file("out/assets/" + name)),
                  readBytes(sourcePath("examples/dirpack/assets/" + name)))
            << name;
    EXPECT_EQ(listedNames(dir.file("out")), std::vector<std::string>{"assets"});
}

// Where an entry lands: its stored path under DIR, with "." and empty
// components dropped; a regular file already there is replaced.
TEST(InspectExtract, EntriesLandOnTheirPathUnderTheDirectory)
{
    const struct {
        const char* stored;
        const char* lands;
    } cases[] = {
        {"d/a", "d/a"}, {"./d/a", "d/a"}, {"d//a", "d/a"}, {"a", "a"}, {"x/y/z/a", "x/y/z/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        writeBytes(dir.file("a.pak"), archiveOf({{c.stored, "contents"}, {"other", ""}}));
        mkdir(dir.file("out").c_str(), 0755);
        writeText(dir.file("out/other"), "old contents");
        const RunResult run = inspect({"--extract", dir.file("out"), dir.file("a.pak")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readText(dir.file(std::string("out/") + c.lands)), "contents");
        EXPECT_EQ(readText(dir.file("out/other")), "");
    }
}

// An archive packed from an absolute directory stores absolute paths; they
// land under DIR without their leading "/", as a notice says.
TEST(InspectExtract, AbsolutePathsLandUnderTheDirectory)
{
    TempDir dir;
    TempDir outside;
    const std::string absolute = outside.file("x");
    writeBytes(dir.file("a.pak"), archiveOf({{absolute, "contents"}, {"//twice", "2"}}));
    const RunResult run = inspect({"--extract", dir.file("out"), dir.file("a.pak")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, dir.file("a.pak") +
                           ": leading \"/\" removed from the paths of the entries, "
                           "which land under " +
                           dir.file("out") + "\n");
    EXPECT_EQ(readText(dir.file("out") + absolute), "contents");
    EXPECT_EQ(readText(dir.file("out/twice")), "2");
    EXPECT_FALSE(pathExists(absolute));
}

TEST(InspectExtract, PathsThatLeaveTheDirectoryAreRefusedBeforeAnyWrite)
{
    TempDir outside;
    const struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;
        const char* phrase;
    } cases[] = {
        {"parent", {{"ok", "1"}, {"../x", "2"}}, "holds a \"..\" component"},
        {"parent deeper", {{"d/../../x", "2"}}, "holds a \"..\" component"},
        {"parent alone", {{"..", "2"}}, "holds a \"..\" component"},
        {"no file name", {{"d/", "2"}}, "ends in no file name"},
        {"dot", {{"d/.", "2"}}, "ends in no file name"},
        {"twice the same path", {{"d/a", "1"}, {"./d/a", "2"}}, "lands where an earlier entry's"},
        {"a file where a directory goes", {{"d", "1"}, {"d/a", "2"}}, "lands where an earlier entry's"},
        {"a directory where a file goes", {{"d/a", "1"}, {"d", "2"}}, "lands where an earlier entry's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeBytes(dir.file("a.pak"), archiveOf(c.files));
        const RunResult run = inspect({"--extract", dir.file("out"), dir.file("a.pak")});
        EXPECT_EQ(run.status, 255);
        EXPECT_TRUE(contains(run.err, c.phrase)) << run.err;
        EXPECT_TRUE(contains(run.err, "nothing extracted\n")) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(pathExists(dir.file("out")));
        EXPECT_FALSE(pathExists(outside.file("x")));
        EXPECT_FALSE(pathExists(dir.file("x")));
    }
}

// A symbolic link already inside DIR is never followed: not as a directory
// on an entry's way, nor as the entry's own name. What the run wrote before
// it met the link is removed again.
TEST(InspectExtract, SymbolicLinksInsideTheDirectoryAreNotFollowed)
{
    const struct {
        const char* label;
        const char* link;
        bool toDirectory;
        const char* entry;
    } cases[] = {
        {"directory on the way", "d", true, "d/x"},
        {"the file itself", "x", false, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        mkdir(dir.file("outside").c_str(), 0755);
        writeText(dir.file("outside/x"), "untouched");
        mkdir(dir.file("out").c_str(), 0755);
        const std::string target = c.toDirectory ? dir.file("outside") : dir.file("outside/x");
        ASSERT_EQ(symlink(target.c_str(), dir.file(std::string("out/") + c.link).c_str()), 0);
        writeBytes(dir.file("a.pak"),
                   archiveOf({{"first", "1"}, {"made/second", "2"}, {c.entry, "changed"}}));
        const RunResult run = inspect({"--extract", dir.file("out"), dir.file("a.pak")});
        EXPECT_EQ(run.status, 255);
        EXPECT_TRUE(contains(run.err, "symbolic link")) << run.err;
        EXPECT_EQ(readText(dir.file("outside/x")), "untouched");
        EXPECT_EQ(listedNames(dir.file("outside")), std::vector<std::string>{"x"});
        EXPECT_EQ(listedNames(dir.file("out")), std::vector<std::string>{c.link});
    }
}

TEST(InspectExtract, DamagedArchiveIsRefusedWithNothingWritten)
{
    TempDir dir;
    Bytes archive = twoFileArchive();
    putBe32(archive, 152 + 128, 4);
    writeBytes(dir.file("a.pak"), archive);
    const RunResult run = inspect({"--extract", dir.file("out"), dir.file("a.pak")});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, dir.file("a.pak") +
                           ": offset 280: entry 1 (\"d/b\"): offset 4 is not 3, the sum of the sizes "
                           "before it\n" +
                           dir.file("a.pak") + ": not a well-formed archive; nothing extracted\n");
    EXPECT_FALSE(pathExists(dir.file("out")));

    writeBytes(dir.file("sprite"), heroSprite());
    const RunResult notArchive = inspect({"--extract", dir.file("out"), dir.file("sprite")});
    EXPECT_EQ(notArchive.status, 255);
    EXPECT_EQ(notArchive.err,
              dir.file("sprite") + ": not an archive (no archive magic at offset 0); nothing extracted\n");
    EXPECT_FALSE(pathExists(dir.file("out")));
}

// A write that fails part way (here at the file size limit) removes every
// file and directory the run made, and the directory itself when the run
// made it; a directory that was there before stays with what it held.
TEST(InspectExtract, FailedWriteRemovesEverythingTheRunMade)
{
    TempDir dir;
    writeBytes(dir.file("a.pak"),
               archiveOf({{"small", "1234"}, {"sub/dir/mid", "5678"}, {"big", std::string(5000, 'b')}}));
    RunOptions limited;
    limited.fileSizeLimit = 4096;
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "existing directory" : "new directory");
        if (existed) {
            mkdir(dir.file("out").c_str(), 0755);
            writeText(dir.file("out/kept"), "kept");
        }
        const RunResult run = inspect({"--extract", dir.file("out"), dir.file("a.pak")}, limited);
        EXPECT_EQ(run.status, 255);
        EXPECT_TRUE(contains(run.err, "cannot write " + dir.file("out") + "/big: ")) << run.err;
        if (existed)
            EXPECT_EQ(listedNames(dir.file("out")), std::vector<std::string>{"kept"});
        else
            EXPECT_FALSE(pathExists(dir.file("out")));
    }
}

// Files already under DIR are replaced only when the whole archive has
// been written: a failed run leaves each of them as it was, and a hard link
// is replaced, never written through to the file it shares.
TEST(InspectExtract, FilesAlreadyThereSurviveAFailedRunAndHardLinksAreNotWrittenThrough)
{
    TempDir dir;
    mkdir(dir.file("out").c_str(), 0755);
    mkdir(dir.file("out/d").c_str(), 0755);
    writeText(dir.file("out/first"), "precious");
    writeText(dir.file("outside"), "secret");
    ASSERT_EQ(link(dir.file("outside").c_str(), dir.file("out/linked").c_str()), 0);

    // The second entry's place is a directory: the run fails after the
    // first entry was written, and the file already there is unchanged.
    writeBytes(dir.file("fails.pak"), archiveOf({{"first", "new"}, {"d", "x"}}));
    const RunResult failed = inspect({"--extract", dir.file("out"), dir.file("fails.pak")});
    EXPECT_EQ(failed.status, 255);
    EXPECT_TRUE(contains(failed.err, "is already there and is not a regular file")) << failed.err;
    EXPECT_EQ(readText(dir.file("out/first")), "precious");
    std::vector<std::string> left = listedNames(dir.file("out"));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"d", "first", "linked"}));  // no temporary file stays

    writeBytes(dir.file("ok.pak"), archiveOf({{"first", "new"}, {"linked", "replaced"}}));
    const RunResult ok = inspect({"--extract", dir.file("out"), dir.file("ok.pak")});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(readText(dir.file("out/first")), "new");
    EXPECT_EQ(readText(dir.file("out/linked")), "replaced");
    EXPECT_EQ(readText(dir.file("outside")), "secret");
}
