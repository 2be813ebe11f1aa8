// kvpack as a program: the table file it writes, its messages and exit
// status, and what it leaves behind when input or output fail.
#include "formatcheck.h"
#include "tablefilereader.h"
#include "testsupport.h"

#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// Compared byte for byte against standard error, so the wording and punctuation must match the
// program's own message exactly. Tests put any earlier messages in front of it.
const std::string kNothingUsable = "No usable data, found, aborting...\n";

// A table file from an earlier run: its magic is what a run checks before it
// replaces a file.
const Bytes kOlderTable = {0x34, 0x11, 0xBF, 0x00, 'o', 'l', 'd'};

// Runs the built program with the given arguments and hands back its exit status, standard output
// and standard error. Tests that need a time limit, a file size limit or another working directory
// pass their own options.
RunResult runKvpack(const std::vector<std::string>& args, const RunOptions& options = RunOptions())
{
    return runProgram(programPath("kvpack"), args, options);
}

// A record built by hand from its expected strings and index blocks.
Bytes expectedRecord(const std::string& name, uint32_t entryCount, const std::string& strings,
                     const std::string& index)
{
    // The two blocks are compressed separately and before the header is built, because the header
    // carries both packed sizes.
    const Bytes packedStrings = compressLevel9(strings);
    const Bytes packedIndex = compressLevel9(index);
    Bytes record;
    // The header words are the entry count, packed strings size, plain strings size and packed
    // index size, each written high byte first: 19 becomes 00 00 00 13. The plain index size has
    // no word of its own, since it follows from the count at 12 bytes an entry.
    for (uint32_t word : {entryCount, static_cast<uint32_t>(packedStrings.size()),
                          static_cast<uint32_t>(strings.size()), static_cast<uint32_t>(packedIndex.size())})
        for (int shift : {24, 16, 8, 0})
            record.push_back(static_cast<uint8_t>(word >> shift));
    record.insert(record.end(), name.begin(), name.end());
    // The four words fill bytes 0 to 15, so the name starts at 16 and zeros pad its 32-byte field
    // up to 48. A longer name would be cut here without notice, so callers must pass one that fits
    // with its NUL.
    record.resize(48, 0);
    record.insert(record.end(), packedStrings.begin(), packedStrings.end());
    record.insert(record.end(), packedIndex.begin(), packedIndex.end());
    return record;
}

// Reads the finished file back through the table reader, for tests that ask about section counts,
// names or strings instead of comparing whole files.
DecodedTable decodeTable(const std::string& path)
{
    return expectWellFormed(readBytes(path), decodeTableFile);
}

// A path that does not exist gives false, so this also fails when a device node was removed or
// replaced by a regular file. Because stat follows links, a link to a device counts as one.
bool isCharacterDevice(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

TEST(KvpackRun, TwoSectionsAreWrittenInListingOrder)
{
    TempDir dir;
    const std::string source = dir.file("sections");
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    writeText(source + "/a", "sword\t12\nshield\t7\n");
    // This file has no final line feed, so its strings block ends in a single NUL, while the block
    // of "a" ends in two: one for its last value and one that closes the block.
    writeText(source + "/b", "k\tv");
    // Each index entry is three big-endian words: the sum of the key's bytes, the key's offset and
    // the value's offset. For "sword" the sum is 115+119+111+114+100 = 559 = 0x22F, at offsets 0
    // and 6; "shield" sums to 633 = 0x279, at 9 and 16. The s suffix on the literals is needed
    // because a plain C string would end at its first NUL.
    const std::map<std::string, Bytes> records = {
        {"a", expectedRecord("a", 2,
                             "sword\0"
                             "12\0"
                             "shield\0"
                             "7\0\0"s,
                             "\x00\x00\x02\x2F"
                             "\x00\x00\x00\x00"
                             "\x00\x00\x00\x06"
                             "\x00\x00\x02\x79"
                             "\x00\x00\x00\x09"
                             "\x00\x00\x00\x10"s)},
        {"b", expectedRecord("b", 1, "k\0v\0"s,
                             "\x00\x00\x00\x6B"
                             "\x00\x00\x00\x00"
                             "\x00\x00\x00\x02"s)},
    };

    const RunResult run = runKvpack({source, dir.file("out.table")});
    EXPECT_EQ(run.status, 0);
    // The file opens with the four magic bytes and then the section count as a big-endian word, 2
    // here. The records follow directly, with nothing between them.
    Bytes expected = {0x34, 0x11, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x02};
    std::string err;
    // A directory listing has no promised order, so the expected bytes and messages are both built
    // from the order listedNames gives for this directory instead of assuming that "a" comes
    // before "b".
    for (const std::string& name : listedNames(source)) {
        expected.insert(expected.end(), records.at(name).begin(), records.at(name).end());
        err += "Wrote section " + name + "\n";
    }
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readBytes(dir.file("out.table")), expected);
    EXPECT_EQ(decodeTable(dir.file("out.table")).sections.size(), 2u);
}

TEST(KvpackRun, CommandLineNeedsTwoArgumentsAndIgnoresTheRest)
{
    TempDir dir;
    const std::string program = programPath("kvpack");
    const std::string usage = "Usage: " + program + " <source directory> <output filename>\n";
    // Covers no arguments at all and a source without an output name. The second case names a real
    // directory, so the usage message cannot come from a failed listing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{dir.path}}) {
        // The empty temporary directory is also the working directory, so a file created under a
        // relative name would show up in the listing below.
        const RunResult run = runProgram(program, args, RunOptions{dir.path, 60, -1, {}});
        // An exit status is a single byte, so a program that ends with -1 is seen here as 255.
        // Every failed run in these tests is expected to report this value.
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, usage);
        EXPECT_TRUE(listedNames(dir.path).empty()) << "no file may be created";
    }

    const std::string source = dir.file("s");
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    writeText(source + "/k", "k\tv\n");
    const RunResult run = runKvpack({source, dir.file("out"), "extra", "more"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Wrote section k\n");
    EXPECT_FALSE(pathExists(dir.file("extra")));
}

TEST(KvpackRun, NothingUsableLeavesThePreviousOutput)
{
    // The three sources differ in what they print first: a hidden file is passed over in silence,
    // while a subdirectory gets a message of its own. All of them then end with the same closing
    // line and status.
    const struct {
        const char* label;
        std::function<void(const std::string&)> fill;
        std::string err;  // before the closing "No usable data" line
    } cases[] = {
        {"empty directory", [](const std::string&) {}, ""},
        {"only a hidden file", [](const std::string& d) { writeText(d + "/.hidden", "k\tv\n"); }, ""},
        {"only a subdirectory", [](const std::string& d) { mkdir((d + "/sub").c_str(), 0755); },
         "Unable to open section sub\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string source = dir.file("s");
        ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
        c.fill(source);
        // The output starts as an acceptable older table, so the run has no reason to refuse it.
        // That leaves the lack of sections as the one cause for keeping it.
        writeBytes(dir.file("out"), kOlderTable);
        const RunResult run = runKvpack({source, dir.file("out")});
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err + kNothingUsable);
        EXPECT_EQ(readBytes(dir.file("out")), kOlderTable);
        EXPECT_EQ(temporaryFilesOf(dir.file("out")), std::vector<std::string>{});
    }
}

TEST(KvpackRun, MissingSourceDirectoryIsReportedAsTyped)
{
    TempDir dir;
    // Both paths are relative and resolve inside the temporary directory. The message must repeat
    // the source as it was given, not a path made absolute.
    const RunResult run = runKvpack({"no/such/dir", "out"}, RunOptions{dir.path, 60, -1, {}});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Unable to open directory no/such/dir\n" + kNothingUsable);
    EXPECT_FALSE(pathExists(dir.file("out")));
}

TEST(KvpackRun, ExistingTableIsReplacedWhole)
{
    TempDir dir;
    const std::string source = dir.file("s");
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    writeText(source + "/b", "k\tv");
    Bytes older = kOlderTable;
    // The old file keeps its magic, so it may be replaced, and is made far longer than the new
    // table. If the new bytes were merely written over its start, a tail of 'z' bytes would remain
    // and the exact comparison below would fail.
    older.resize(5000, 'z');
    writeBytes(dir.file("out"), older);
    ASSERT_EQ(runKvpack({source, dir.file("out")}).status, 0);
    Bytes expected = {0x34, 0x11, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x01};
    const Bytes record = expectedRecord("b", 1, "k\0v\0"s,
                                        "\x00\x00\x00\x6B"
                                        "\x00\x00\x00\x00"
                                        "\x00\x00\x00\x02"s);
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(readBytes(dir.file("out")), expected);
}

TEST(KvpackRun, EntriesThatAreNotRegularFilesAreSkippedWithoutBlocking)
{
    TempDir dir;
    const std::string source = dir.file("s");
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    writeText(source + "/good", "k\tv\n");
    ASSERT_EQ(mkdir((source + "/sub").c_str(), 0755), 0);
    // Opening a FIFO for reading normally waits until a writer appears, and none ever does here.
    // The program has to tell what kind of entry this is without such an open.
    ASSERT_EQ(mkfifo((source + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("nowhere", (source + "/dangling").c_str()), 0);
    // Reading this device never reaches an end, so following the link and reading it like a
    // section would not finish either.
    ASSERT_EQ(symlink("/dev/zero", (source + "/device").c_str()), 0);
    ASSERT_EQ(symlink("good", (source + "/linked").c_str()), 0);  // a link to a section is one

    RunOptions options;
    // Turns a hang on the FIFO or the device into a test failure instead of a stalled test run.
    options.timeoutSeconds = 20;
    const RunResult run = runKvpack({source, dir.file("out")}, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    std::string err;
    // Each entry gets exactly one line, in listing order. Skipped entries are named too, yet the
    // status stays 0.
    for (const std::string& name : listedNames(source))
        err +=
            (name == "good" || name == "linked" ? "Wrote section " : "Unable to open section ") + name + "\n";
    EXPECT_EQ(run.err, err);
    const DecodedTable table = decodeTable(dir.file("out"));
    ASSERT_EQ(table.sectionCount, 2u);
    // One of the two sections is the link and the other is the file it points to, so their strings
    // must be equal whichever was listed first.
    EXPECT_EQ(table.sections[0].strings, table.sections[1].strings);
}

// A section that cannot be compiled fails the run at once: the table would
// lack it. The previous table stays as it was.
TEST(KvpackRun, SectionWithMarkBytesFailsTheRun)
{
    // One text holds the byte 0x00 in a value and the other holds 0x01 in a key. The s suffix
    // keeps the first text from ending at its NUL.
    for (const std::string& text : {"k\t\0\n"s, "\x01\tv\n"s}) {
        TempDir dir;
        const std::string source = dir.file("s");
        ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
        writeText(source + "/bad", text);
        writeText(source + "/good", "k\tv\n");
        writeBytes(dir.file("out"), kOlderTable);
        const RunResult run = runKvpack({source, dir.file("out")});
        EXPECT_EQ(run.status, 255);
        std::string err;
        // Whether "good" is reported depends on the listing: it has a line if it comes before
        // "bad" and none if it comes after, because the run stops at the bad section.
        for (const std::string& name : listedNames(source)) {
            if (name == "bad") {
                err += "Unable to compile section bad: it holds a byte 0x00 or 0x01\n";
                break;
            }
            err += "Wrote section " + name + "\n";
        }
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(readBytes(dir.file("out")), kOlderTable);
        EXPECT_EQ(temporaryFilesOf(dir.file("out")), std::vector<std::string>{});
    }
}

TEST(KvpackRun, OutputInsideTheSourceDirectoryIsNotASection)
{
    TempDir dir;
    writeText(dir.file("items"), "sword\t12\nshield\t7\n");
    // Run twice: the second run finds the first run's table in the listing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const RunResult run = runKvpack({dir.path, dir.file("all.table")});
        EXPECT_EQ(run.status, 0);
        // The table in the same directory is not reported even as skipped, so both rounds must
        // print the same single line.
        EXPECT_EQ(run.err, "Wrote section items\n");
        const DecodedTable table = decodeTable(dir.file("all.table"));
        ASSERT_EQ(table.sectionCount, 1u);
        EXPECT_EQ(table.sections[0].name, "items");
    }
}

// A name is never cut to fit the 32-byte name field (31 bytes and its NUL):
// two names would become one, and a UTF-8 name could be cut inside a
// character. The run is refused before the output is touched; entries that
// are not sections are not held to the limit.
TEST(KvpackRun, SectionNamesLongerThan31BytesAreRefused)
{
    // The longest name that is accepted: 31 bytes and the closing NUL fill the 32-byte field
    // exactly.
    const std::string fits(31, 'n');
    // The UTF-8 name is 30 letters and one two-byte character, 32 bytes in all; cut at 31 it would
    // end in a lone 0xC3. The limit therefore counts bytes, not characters.
    const struct {
        const char* label;
        std::string name;
        bool refused;
    } cases[] = {
        {"31 bytes", fits, false},
        {"32 bytes", fits + "x", true},
        {"UTF-8 name of 32 bytes", std::string(30, 'n') + "\xC3\xA9", true},
        {"two names that agree in their first 31 bytes", fits + "-first", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string source = dir.file("s");
        ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
        writeText(source + "/" + c.name, "a\t1\n");
        // This name is 44 bytes long but belongs to a directory, so it must not cause a refusal in
        // the 31-byte case. It also shares its first 31 bytes with the section names that start
        // with the same 31 letters.
        ASSERT_EQ(mkdir((source + "/" + fits + "-subdirectory").c_str(), 0755), 0);
        writeBytes(dir.file("out"), kOlderTable);
        const RunResult run = runKvpack({source, dir.file("out")});
        if (c.refused) {
            EXPECT_EQ(run.status, 255);
            // The refusal is the whole of standard error. The subdirectory's own "Unable to open
            // section" line is absent, which shows that names are checked before entries are
            // worked through.
            EXPECT_EQ(run.err, "Unable to compile section " + c.name +
                                   ": its name is longer than the 31 bytes a section name may "
                                   "have\n");
            EXPECT_EQ(readBytes(dir.file("out")), kOlderTable);
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            const DecodedTable table = decodeTable(dir.file("out"));
            ASSERT_EQ(table.sectionCount, 1u);
            EXPECT_EQ(table.sections[0].name, c.name);
        }
        EXPECT_EQ(temporaryFilesOf(dir.file("out")), std::vector<std::string>{});
    }
}

// A section that does not compress, so its record is about its own size.
std::string incompressibleSection(size_t size)
{
    // The seed is fixed and the standard defines this generator's output, so each run of the tests
    // gets the same text and much the same record size.
    std::mt19937 random(11);
    std::string text = "key\t";
    while (text.size() < size)
        text.push_back(static_cast<char>('!' + random() % 90));
    return text + "\n";
}

TEST(KvpackFaults, FailedWritesReportTheOutputAndRemoveIt)
{
    TempDir dir;
    const std::string big = dir.file("big");
    const std::string small = dir.file("small");
    ASSERT_EQ(mkdir(big.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
    writeText(big + "/big", incompressibleSection(100000));
    writeText(small + "/small", "k\tv\n");

    // The 50000-byte limit falls inside the big record. The limit of 8 is exactly the length of
    // magic and count, so the header fits and the first byte of the record does not. In both cases
    // the section never gets its "Wrote" line.
    const struct {
        const char* label;
        std::string source;
        std::string output;
        long fileSizeLimit;
        std::string err;  // before the write failure
    } cases[] = {
        {"disk full in the middle of a record", big, dir.file("out"), 50000, ""},
        {"disk full behind the header", big, dir.file("out"), 8, ""},
        // The small record stays buffered, so the failure shows at the close.
        {"device that takes no data", small, "/dev/full", -1, "Wrote section small\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        const RunResult run = runKvpack({c.source, c.output}, options);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err + "Unable to write " + c.output + "\n");
        // A regular output must be gone after the failure, since there was none before the run.
        // The device must still be there, and still be a device, as removing it would harm the
        // whole system.
        if (c.output == "/dev/full")
            EXPECT_TRUE(isCharacterDevice("/dev/full"));
        else
            EXPECT_FALSE(pathExists(c.output));
    }
}

// An output path that is a symbolic link replaces the link's target; a
// failed run leaves that file as it was (or absent), and the link itself
// alone.
TEST(KvpackFaults, FailedRunThroughASymbolicLinkLeavesTheTargetAsItWas)
{
    TempDir dir;
    const std::string empty = dir.file("empty");
    const std::string big = dir.file("big");
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(big.c_str(), 0755), 0);
    writeText(big + "/big", incompressibleSection(100000));

    const struct {
        const char* label;
        std::string source;
        bool targetExists;  // the link's target is there before the run
        long fileSizeLimit;
        std::string err;
    } cases[] = {
        {"nothing usable, new target", empty, false, -1, kNothingUsable},
        {"nothing usable, existing target", empty, true, -1, kNothingUsable},
        {"disk full", big, true, 50000, "Unable to write " + dir.file("out") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string link = dir.file("out");
        const std::string target = dir.file("target");
        // Clears what the case before left behind. The results are ignored because in the first
        // round neither file exists yet.
        unlink(link.c_str());
        unlink(target.c_str());
        // The link holds a relative name, which is resolved from the link's own directory and so
        // means the file "target" beside it.
        ASSERT_EQ(symlink("target", link.c_str()), 0);
        if (c.targetExists)
            writeBytes(target, kOlderTable);
        RunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        const RunResult run = runKvpack({c.source, link}, options);
        EXPECT_EQ(run.status, 255);
        // The write failure names the link's path, as given on the command line, and not the file
        // it leads to.
        EXPECT_EQ(run.err, c.err);
        if (c.targetExists) {
            EXPECT_EQ(readBytes(target), kOlderTable);
        } else {
            EXPECT_FALSE(pathExists(target));
        }
        // Leftover temporary files are looked for under the target's name, because the target is
        // the file that gets replaced.
        EXPECT_EQ(temporaryFilesOf(target), std::vector<std::string>{});
        // Here lstat is needed, as stat would follow the link and describe its target. A run that
        // put a regular file in the link's place would fail this check.
        struct stat info {};
        EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
    }
}

TEST(KvpackFaults, OutputThatIsNotARegularFileIsNeverRemoved)
{
    TempDir dir;
    const std::string empty = dir.file("empty");
    const std::string source = dir.file("s");
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    writeText(source + "/k", "k\tv\n");

    // A run without sections takes the failure path, where an output might be cleaned up, so the
    // device must survive it. The next run covers the successful path with the same device.
    RunResult run = runKvpack({empty, "/dev/null"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, kNothingUsable);
    EXPECT_TRUE(isCharacterDevice("/dev/null"));

    run = runKvpack({source, "/dev/null"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Wrote section k\n");
    EXPECT_TRUE(isCharacterDevice("/dev/null"));

    // A FIFO cannot take the count patch: refused before anything is
    // written, without blocking, and left in place.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    RunOptions options;
    // Opening a FIFO for writing alone can wait for a reader, and there is none here, so a
    // blocking open would end in this timeout.
    options.timeoutSeconds = 20;
    run = runKvpack({source, fifo}, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Unable to write " + fifo + "\n");
    struct stat fifoInfo {};
    EXPECT_TRUE(lstat(fifo.c_str(), &fifoInfo) == 0 && S_ISFIFO(fifoInfo.st_mode));

    // A directory cannot be opened as the output, and stays as it was.
    run = runKvpack({source, empty});
    EXPECT_EQ(run.status, 255);
    // The open failure is the only message, so no section was reported as written before the
    // output was found to be unusable.
    EXPECT_EQ(run.err, "Error: Unable to open target " + empty + " (wb+)\n");
    struct stat info {};
    EXPECT_TRUE(stat(empty.c_str(), &info) == 0 && S_ISDIR(info.st_mode));

    // A missing parent directory is not created; it gives the same open error as a directory named
    // as the output.
    run = runKvpack({source, dir.file("no/such/out")});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Error: Unable to open target " + dir.file("no/such/out") + " (wb+)\n");
}

}  // namespace
