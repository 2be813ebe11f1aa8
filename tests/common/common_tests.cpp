// The shared helpers: word order, whole numbers, zlib blocks, checked
// output files and directory listings.
#include "bigendian.h"
#include "colourtext.h"
#include "dirlist.h"
#include "inputfile.h"
#include "outputfile.h"
#include "testsupport.h"
#include "wholenumber.h"
#include "zblock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Compares the bytes in memory, so the result must be the same whatever the byte order of the
// machine.
TEST(CommonBigEndian, WordsAreStoredMostSignificantByteFirst)
{
    uint8_t bytes[4];
    storeBigEndian32(bytes, 0xFF00E00E);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0xFF, 0x00, 0xE0, 0x0E}));
    EXPECT_EQ(loadBigEndian32(bytes), 0xFF00E00Eu);

    uint32_t words[2] = {0x01020304, 0xFFFFFFFF};
    toBigEndian(words, 2);
    const auto* raw = reinterpret_cast<const uint8_t*>(words);
    // The second word is the same in either order; the first one shows the change, as 0x01020304
    // must lie in memory as 1, 2, 3, 4.
    EXPECT_EQ(Bytes(raw, raw + 8), (Bytes{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Converting twice gives the original words back, so the same call serves for both directions.
    toBigEndian(words, 2);
    EXPECT_EQ(words[0], 0x01020304u);
    toBigEndian(words, 0);
    // A count of zero or below must leave the words alone and not be taken for a huge unsigned
    // number.
    toBigEndian(words, -3);
    EXPECT_EQ(words[0], 0x01020304u);
}

// The whole text must be the number: the 64-bit limits themselves are read,
// one beyond either and anything around the digits are not.
TEST(CommonWholeNumber, ReadsOnlyTextThatIsAllOneNumber)
{
    // Leading zeros do not make a number octal: "007" is 7. A minus sign is accepted, a plus sign
    // is not.
    const struct {
        const char* text;
        bool read;
        int64_t value;
    } cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"007", true, 7},
        {"-42", true, -42},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"16px", false, 0},
        {"1.0", false, 0},
        {"0x10", false, 0},
        {"--1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no case expects, so the last check shows that a refused text leaves the
        // caller's variable untouched.
        int64_t value = 12345;
        ASSERT_EQ(parseWholeNumber(c.text, value), c.read);
        EXPECT_EQ(value, c.read ? c.value : 12345);
    }
}

// Six digits are an opaque colour, eight lead with the alpha; one "#" may
// stand before them, and nothing else may stand around them.
TEST(CommonHexColour, ReadsSixOrEightDigitsAfterAnOptionalHash)
{
    const struct {
        // A std::string and not a char pointer, because the last case has a zero byte inside. Its
        // length of 10 is given explicitly; read as a C string it would end after "#ff00ff" and
        // pass as valid.
        std::string text;
        bool read;
        HexColour colour;
    } cases[] = {
        {"#ff00ff", true, {255, 0, 255, 255, false}},
        {"A0b1C2", true, {0xa0, 0xb1, 0xc2, 255, false}},
        {"#80102030", true, {0x10, 0x20, 0x30, 0x80, true}},
        {"00ffffff", true, {255, 255, 255, 0, true}},
        {"", false, {}},
        {"#", false, {}},
        {"##ff00ff", false, {}},
        {"#ff00f", false, {}},
        {"#ff00ff0", false, {}},
        {"#ff00ff000", false, {}},
        {"#ff00fg", false, {}},
        {" ff00ff", false, {}},
        {"0xff00ff", false, {}},
        {std::string("#ff00ff\0ff", 10), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HexColour colour;
        // A mark that must survive a refused text. It is checked only in that case, since a good
        // text overwrites it.
        colour.red = 7;
        ASSERT_EQ(parseHexColour(c.text, colour), c.read);
        if (!c.read) {
            EXPECT_EQ(colour.red, 7);
            continue;
        }
        EXPECT_EQ(colour.red, c.colour.red);
        EXPECT_EQ(colour.green, c.colour.green);
        EXPECT_EQ(colour.blue, c.colour.blue);
        EXPECT_EQ(colour.alpha, c.colour.alpha);
        // hasAlpha tells eight digits from six even when the alpha is 255, which six digits also
        // give.
        EXPECT_EQ(colour.hasAlpha, c.colour.hasAlpha);
    }
}

// A null pointer is accepted together with a size of 0, and the result is a complete stream, not
// an empty buffer.
TEST(CommonZlibBlock, EmptyInputGivesTheEightByteStreamOfNoData)
{
    Bytes stream;
    ASSERT_EQ(deflateWhole(nullptr, 0, stream), DeflateResult::ok);
    EXPECT_EQ(stream, (Bytes{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(CommonZlibBlock, IncompressibleAndLargeDataGiveCompleteStreams)
{
    // The seed is fixed, so each run tests the same bytes and a failure can be repeated.
    std::mt19937 random(7);
    // From a single byte to 300000, which is more than the 65535 bytes that one stored deflate
    // block can hold.
    for (size_t size : {size_t{1}, size_t{1000}, size_t{300000}}) {
        Bytes data(size);
        for (auto& b : data)
            b = static_cast<uint8_t>(random());
        Bytes stream, back;
        ASSERT_EQ(deflateWhole(data.data(), data.size(), stream), DeflateResult::ok);
        // Shows that the output buffer must be able to grow past the input's size: the stream
        // carries a header and a checksum on top of data that cannot be compressed.
        EXPECT_GT(stream.size(), data.size() + 0) << "random data does not shrink";
        ASSERT_TRUE(inflateStream(stream.data(), stream.size(), back));
        EXPECT_EQ(back, data);
    }
}

// The one inflate loop reads the wrapper it is told to and nothing else, and
// fills words as it fills bytes: the bytes produced counted exactly, the
// words rounded up.
TEST(CommonZlibBlock, InflatesEitherWrapperIntoBytesOrWords)
{
    std::mt19937 random(11);
    // Not a multiple of 4, so the last word is only partly filled: 200003 bytes need 50001 words.
    Bytes data(200003);
    // Each run of 300 bytes is half random and half counting up, so the streams hold parts that
    // compress well and parts that do not.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i % 300 < 150 ? random() : i);
    const Bytes zlibData = compressLevel9(data);
    const Bytes gzipData = gzipLevel9(data);
    struct Case {
        const char* what;
        ZlibWrapper wrapper;
        const Bytes* stream;
        size_t length;  // of the stream given
        size_t limit;
        InflateResult result;
        size_t produced;
    };
    // Reading the wrong wrapper must fail before any byte is produced. A gzip stream ends with 8
    // bytes of checksum and length; without them all the data comes out, but the result is
    // inputEnded and not ended.
    const Case cases[] = {
        {"zlib whole", ZlibWrapper::zlib, &zlibData, zlibData.size(), SIZE_MAX, InflateResult::ended,
         data.size()},
        {"gzip whole", ZlibWrapper::gzip, &gzipData, gzipData.size(), SIZE_MAX, InflateResult::ended,
         data.size()},
        {"gzip read as zlib", ZlibWrapper::zlib, &gzipData, gzipData.size(), SIZE_MAX, InflateResult::corrupt,
         0},
        {"zlib read as gzip", ZlibWrapper::gzip, &zlibData, zlibData.size(), SIZE_MAX, InflateResult::corrupt,
         0},
        {"gzip cut at the limit", ZlibWrapper::gzip, &gzipData, gzipData.size(), 70001,
         InflateResult::limitReached, 70001},
        {"gzip without its trailer", ZlibWrapper::gzip, &gzipData, gzipData.size() - 8, SIZE_MAX,
         InflateResult::inputEnded, data.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh vectors for each case, so their sizes show what this call alone produced.
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> words;
        size_t produced = 0, wordsProduced = 0, consumed = 0;
        EXPECT_EQ(
            inflateBoundedInto(c.wrapper, c.stream->data(), c.length, c.limit, bytes, produced, consumed),
            c.result);
        // The same stream is inflated again into words and must give the same result and the same
        // count. The limit and the count are in bytes here too, not in words.
        EXPECT_EQ(inflateBoundedInto(c.wrapper, c.stream->data(), c.length, c.limit, words, wordsProduced,
                                     consumed),
                  c.result);
        EXPECT_EQ(produced, c.produced);
        EXPECT_EQ(wordsProduced, c.produced);
        EXPECT_EQ(bytes.size(), c.produced);
        // Rounded up: at the limit of 70001 bytes, (70001 + 3) / 4 gives 17501 words. An ASSERT,
        // because the comparison below reads that many words.
        ASSERT_EQ(words.size(), (c.produced + 3) / 4);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin()));
        // Only the bytes produced are compared, not the filling of the last word. The case with no
        // bytes is skipped because an empty vector may have a null data pointer.
        EXPECT_TRUE(c.produced == 0 || std::memcmp(words.data(), data.data(), c.produced) == 0);
    }
}

// The inner scopes matter: leaving one destroys the OutputFile, and only then is it checked
// whether the file stayed.
TEST(CommonOutputFile, ClosedOutputIsKeptAndUnclosedOutputIsRemoved)
{
    TempDir dir;
    {
        OutputFile out;
        ASSERT_TRUE(openOutput(out, dir.file("kept").c_str()));
        ASSERT_TRUE(writeOutput(out, "abc", 3));
        // Going back and writing one byte must overwrite and not cut the file short, so "abc"
        // becomes "xbc" and the end is still at 3.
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
        // No closeOutput follows, so the destructor has to treat the run as failed.
        writeOutput(out, "abc", 3);
    }
    EXPECT_FALSE(pathExists(dir.file("dropped")));
}

// The names in dir, hidden ones included, sorted.
std::vector<std::string> allNames(const std::string& dir)
{
    // Reads the folder itself, because listDirectory skips names that start with a dot and would
    // hide the temporary file. A folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Someone who reads the output during a run must see the old contents in full, and the new ones
// only once they are complete.
TEST(CommonOutputFile, WrittenBesideTheOutputAndRenamedIntoPlaceOnlyWhenClosed)
{
    TempDir dir;
    writeText(dir.file("out"), "previous");
    OutputFile out;
    ASSERT_TRUE(openOutput(out, dir.file("out").c_str()));
    ASSERT_TRUE(writeOutput(out, "new", 3));
    // While the run writes, the output is untouched and the data goes to one
    // hidden file named after it in the same folder.
    const std::vector<std::string> during = allNames(dir.path);
    // Checked with ASSERT because both elements are read next. The names are sorted and "." comes
    // before letters, so the hidden file is first.
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind(".out.", 0), 0u) << during[0];
    EXPECT_EQ(during[1], "out");
    EXPECT_EQ(readText(dir.file("out")), "previous");
    ASSERT_TRUE(closeOutput(out));
    EXPECT_EQ(allNames(dir.path), std::vector<std::string>{"out"});
    EXPECT_EQ(readText(dir.file("out")), "new");
}

TEST(CommonOutputFile, FailedOrDiscardedRunLeavesThePreviousOutputAndNoTemporaryFile)
{
    const struct {
        const char* label;
        bool previous;  // an output exists before the run
        bool discard;   // discardOutput, else the OutputFile just goes out of scope
    } cases[] = {
        {"discarded, no previous output", false, true},
        {"discarded, previous output", true, true},
        {"never closed, previous output", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        if (c.previous)
            writeText(dir.file("out"), "previous");
        {
            // Destroyed at the end of this block, before the folder is looked at. In the discarded
            // cases the destructor runs after discardOutput and must do no further harm.
            OutputFile out;
            ASSERT_TRUE(openOutput(out, dir.file("out").c_str()));
            ASSERT_TRUE(writeOutput(out, "partial", 7));
            if (c.discard)
                discardOutput(out);
        }
        // Compares every name in the folder, so a leftover temporary file fails the test whatever
        // it is called.
        EXPECT_EQ(allNames(dir.path),
                  c.previous ? std::vector<std::string>{"out"} : std::vector<std::string>{});
        if (c.previous) {
            EXPECT_EQ(readText(dir.file("out")), "previous");
        }
    }
}

TEST(CommonOutputFile, DiscardLeavesDevicesAndFilesPutInPlaceMeanwhileAlone)
{
    TempDir dir;
    {
        OutputFile out;
        // A device cannot be replaced by renaming a file over it, so it gets no temporary file,
        // and discarding must not remove the device either.
        ASSERT_TRUE(openOutput(out, "/dev/null"));
        EXPECT_TRUE(out.tempPath.empty()) << "a device is written directly";
        discardOutput(out);
    }
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    // Still a character device: it has been neither deleted nor replaced by a regular file.
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // Another program put a file at the output path after the run opened it.
    OutputFile out;
    ASSERT_TRUE(openOutput(out, dir.file("out").c_str()));
    writeText(dir.file("out"), "someone else's");
    // No output existed when the run started, yet the file there now is not the run's own.
    // Discarding may remove only the temporary file.
    discardOutput(out);
    EXPECT_EQ(readText(dir.file("out")), "someone else's");
    EXPECT_EQ(allNames(dir.path), std::vector<std::string>{"out"});
}

TEST(CommonOutputFile, LinksAndPermissions)
{
    TempDir dir;
    // Set to a known value, so the mode of a new file can be foretold: 0666 without the bits of
    // 027 is 0640. It is put back after the cases.
    const mode_t oldMask = umask(027);
    struct Case {
        const char* label;
        std::function<void(const TempDir&)> setUp;
        std::string replaced;  // the file that receives the new data
        mode_t mode;           // its permissions afterwards
    };
    // Each setUp builds the starting state in a fresh folder. The modes set with chmod do not
    // depend on the umask, so they show whether the old file's permissions are carried over to the
    // new one.
    const Case cases[] = {
        {"new file: 0666 less the umask", [](const TempDir&) {}, "out", 0640},
        {"existing file keeps its permissions",
         [](const TempDir& d) {
             writeText(d.file("out"), "old");
             chmod(d.file("out").c_str(), 0604);
         },
         "out", 0604},
        {"link to an existing file: the file is replaced, the link stays",
         [](const TempDir& d) {
             mkdir(d.file("real").c_str(), 0755);
             writeText(d.file("real/target"), "old");
             chmod(d.file("real/target").c_str(), 0600);
             symlink("real/target", d.file("out").c_str());
         },
         "real/target", 0600},
        {"link to a link to a file not there yet",
         [](const TempDir& d) {
             // The first link holds an absolute path and the second a relative one, so both forms
             // have to be followed. The relative one counts from the folder that holds the link.
             symlink(d.file("second").c_str(), d.file("out").c_str());
             symlink("target", d.file("second").c_str());
         },
         "target", 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir d;
        c.setUp(d);
        struct stat before {};
        // lstat looks at the link itself, where stat would follow it. In the case without an
        // output it fails, and wasLink is false.
        const bool wasLink = lstat(d.file("out").c_str(), &before) == 0 && S_ISLNK(before.st_mode);
        OutputFile out;
        ASSERT_TRUE(openOutput(out, d.file("out").c_str()));
        ASSERT_TRUE(writeOutput(out, "new", 3));
        ASSERT_TRUE(closeOutput(out));
        EXPECT_EQ(readText(d.file(c.replaced)), "new");
        struct stat info {};
        ASSERT_EQ(stat(d.file(c.replaced).c_str(), &info), 0);
        // Keeps the permission bits and drops the file type that st_mode also holds.
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        struct stat after {};
        ASSERT_EQ(lstat(d.file("out").c_str(), &after), 0);
        // Writing must not turn a link into a regular file, nor the other way round.
        EXPECT_EQ(S_ISLNK(after.st_mode), wasLink);
    }
    umask(oldMask);

    // A hard link is a second name of the previous file and keeps it.
    writeText(dir.file("out"), "old");
    ASSERT_EQ(link(dir.file("out").c_str(), dir.file("other").c_str()), 0);
    OutputFile out;
    ASSERT_TRUE(openOutput(out, dir.file("out").c_str()));
    ASSERT_TRUE(writeOutput(out, "new", 3));
    ASSERT_TRUE(closeOutput(out));
    EXPECT_EQ(readText(dir.file("out")), "new");
    // The new data arrives as a new file under the name "out", so the old file lives on under its
    // other name. Writing into the old file would have changed both.
    EXPECT_EQ(readText(dir.file("other")), "old");
}

// Renaming a file over another needs write permission on the folder only, so openOutput has to
// check the existing file itself.
TEST(CommonOutputFile, WriteProtectedOutputIsNotReplaced)
{
    // The permission bits do not hold root back, so the open would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    TempDir dir;
    writeText(dir.file("out"), "protected");
    chmod(dir.file("out").c_str(), 0444);
    OutputFile out;
    EXPECT_FALSE(openOutput(out, dir.file("out").c_str()));
    // Read straight after the failed call, before another call can change errno.
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(readText(dir.file("out")), "protected");
    EXPECT_EQ(allNames(dir.path), std::vector<std::string>{"out"});
}

// The signals that end a run from outside remove the temporary file and
// still end the process by that signal; the previous output stays.
TEST(CommonOutputFileDeathTest, EndingSignalRemovesTheTemporaryFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each of these ends a process by default and without running destructors, so the clean-up
    // cannot rely on OutputFile going out of scope.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        TempDir dir;
        writeText(dir.file("out"), "previous");
        // The child flushes its data before it raises the signal, so the temporary file has
        // contents on disk. It exits with 3 if the open fails and with 4 if it outlives the
        // signal; neither counts as killed by the signal, so both fail the test.
        EXPECT_EXIT(
            {
                OutputFile out;
                if (!openOutput(out, dir.file("out").c_str()))
                    std::_Exit(3);
                writeOutput(out, "partial", 7);
                std::fflush(out.stream);
                raise(signalNumber);
                std::_Exit(4);  // not reached: the signal ends the process
            },
            testing::KilledBySignal(signalNumber), "");
        EXPECT_EQ(allNames(dir.path), std::vector<std::string>{"out"});
        EXPECT_EQ(readText(dir.file("out")), "previous");
    }
}

TEST(CommonOutputFile, DirectoryIsNotAnOutput)
{
    TempDir dir;
    OutputFile out;
    EXPECT_FALSE(openOutput(out, dir.path.c_str()));
    // The refused open must leave the folder in place.
    EXPECT_TRUE(pathExists(dir.path));
}

TEST(CommonOutputFile, WriteBeyondTheFileSizeLimitFailsAndRemovesTheOutput)
{
    TempDir dir;
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of this signal is to end the process. Ignored, it turns a write past the
    // limit into an ordinary error that the code under test can report.
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // Only the soft limit is lowered, so the old one can be set again without special rights.
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Longer than the limit of 1000 bytes, so it cannot be written in full.
    Bytes block(4096, 'x');
    bool closed;
    {
        OutputFile out;
        ASSERT_TRUE(openOutput(out, dir.file("full").c_str()));
        // The result is not checked, because the stream may hold the data in its buffer and meet
        // the limit only when it is flushed. closeOutput must report the failure in either case.
        writeOutput(out, block.data(), block.size());
        closed = closeOutput(out);
    }
    // Limit and handler go back before the checks, so that neither affects what the test program
    // itself writes.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(pathExists(dir.file("full")));
}

// One entry of each kind. A link counts as what it leads to: "link" is regular, while "dangling"
// leads nowhere and belongs to the rest.
TEST(CommonDirList, SkipsDotNamesAndTellsRegularFilesFromTheRest)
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
            // The size is the file's own length of 5 bytes.
            EXPECT_EQ(e.size, 5);
        }
    }
    // Sorted here, so this test does not depend on the order in which the folder is listed.
    std::sort(regular.begin(), regular.end());
    std::sort(other.begin(), other.end());
    EXPECT_EQ(regular, (std::vector<std::string>{"a", "link"}));
    EXPECT_EQ(other, (std::vector<std::string>{"dangling", "fifo", "sub"}));
    // A folder that does not exist is a failure, not an empty listing.
    EXPECT_FALSE(listDirectory(dir.file("missing").c_str(), entries));
}

// Listed for opening through the directory: what the directory reports as
// regular is left for the opener to measure, a symbolic link is followed
// and measured here, and the directory kept open still leads to the files
// after its path has been renamed.
TEST(CommonDirList, KeptDirectoryMeasuresOnlyLinksAndOutlivesARename)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
    writeText(dir.file("d/a"), "12345");
    ASSERT_EQ(symlink("a", dir.file("d/link").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("d/sub").c_str(), 0755), 0);
    std::vector<DirEntry> entries;
    Descriptor directory;
    // This form also hands the open directory to the caller, who can open entries through it
    // without using the path again.
    ASSERT_TRUE(listDirectory(dir.file("d").c_str(), entries, directory));
    ASSERT_GE(directory.fd, 0);
    ASSERT_EQ(entries.size(), 3u);
    struct Expected {
        const char* name;
        bool isRegular;
        bool measured;
        int64_t size;
    };
    // An entry that was not measured has size 0, so the size means something only when measured is
    // true. The entries are compared by position, so the listing has to come in name order.
    const Expected expected[] = {{"a", true, false, 0}, {"link", true, true, 5}, {"sub", false, false, 0}};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].isRegular, expected[i].isRegular);
        EXPECT_EQ(entries[i].measured, expected[i].measured);
        EXPECT_EQ(entries[i].size, expected[i].size);
    }

    ASSERT_EQ(rename(dir.file("d").c_str(), dir.file("moved").c_str()), 0);
    int file = -1;
    struct stat info {};
    // "a" is looked up in the open directory, which is still the same one although the path "d" no
    // longer leads to it.
    ASSERT_EQ(openRegularDescriptorAt(directory.fd, "a", file, info), OpenResult::opened);
    EXPECT_EQ(info.st_size, 5);
    // An opened descriptor belongs to the caller, unlike the directory, which its Descriptor
    // object holds.
    close(file);
    EXPECT_EQ(openRegularDescriptorAt(directory.fd, "sub", file, info), OpenResult::notRegular);
    EXPECT_EQ(file, -1);

    // The path is gone since the rename. The call gets a Descriptor that still holds the old
    // directory and must leave it empty.
    EXPECT_FALSE(listDirectory(dir.file("d").c_str(), entries, directory));
    EXPECT_EQ(directory.fd, -1) << "a failed listing keeps no directory open";
}

// A slash is added only where none is there yet, and a leading "./" is kept, so messages show the
// path as the user gave it.
TEST(CommonDirList, JoinsPathsAsTyped)
{
    EXPECT_EQ(joinPath("assets", "x"), "assets/x");
    EXPECT_EQ(joinPath("assets/", "x"), "assets/x");
    EXPECT_EQ(joinPath("./assets", "x"), "./assets/x");
}

TEST(CommonInputFile, OpensOnlyRegularFilesAndNeverBlocks)
{
    TempDir dir;
    writeText(dir.file("a"), "abc");
    // Opening a fifo for reading normally waits for a writer, and here none ever comes, so a
    // blocking open would hang the test.
    mkfifo(dir.file("fifo").c_str(), 0644);
    mkdir(dir.file("sub").c_str(), 0755);
    struct stat info;
    FileHandle file;
    // The handle is left open on purpose: the first failing case below must replace it with null,
    // not leave the old file in place.
    ASSERT_EQ(openRegularFile(dir.file("a").c_str(), file, info), OpenResult::opened);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.st_size, 3);
    const struct {
        std::string path;
        OpenResult expected;
        int error;  // errno after a failed open
    } cases[] = {
        {dir.file("fifo"), OpenResult::notRegular, 0},
        {dir.file("sub"), OpenResult::notRegular, 0},
        {"/dev/zero", OpenResult::notRegular, 0},
        {dir.file("none"), OpenResult::failed, ENOENT},
    };
    for (const auto& c : cases) {
        // Cleared so that an error left by an earlier case cannot satisfy the check. The value is
        // compared only for a failed open; the notRegular cases do not look at it.
        errno = 0;
        EXPECT_EQ(openRegularFile(c.path.c_str(), file, info), c.expected) << c.path;
        EXPECT_EQ(file, nullptr) << c.path;
        if (c.expected == OpenResult::failed) {
            EXPECT_EQ(errno, c.error) << c.path;
        }
        // Starts at 0, a valid descriptor number, so the -1 expected below must have been written
        // by the call.
        int descriptor = 0;
        EXPECT_EQ(openRegularDescriptor(c.path.c_str(), descriptor, info), c.expected) << c.path;
        EXPECT_EQ(descriptor, -1) << c.path;
    }
}
