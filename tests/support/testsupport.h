// Helpers shared by the test suites: running the built programs, scratch
// directories, files as bytes, and an inflater independent of the writers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct RunResult {
    int status = -1000;  // exit status (255 for -1), or -signal when killed
    bool timedOut = false;
    std::string out;
    std::string err;
    bool signalled = false;  // runUntilTemporaryFile or runSignalledAfter sent its signal
};

struct RunOptions {
    std::string workingDirectory;  // empty: the current one
    int timeoutSeconds = 60;
    long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
    std::vector<std::string> environment;  // extra NAME=value pairs
};

// Path of a built program: $WIMBEL_BIN/name.
std::string programPath(const std::string& name);
// Path below the source tree: $WIMBEL_SOURCE/relative.
std::string sourcePath(const std::string& relative);

// The NAME=value pair for RunOptions::environment that keeps Mini-XML's own
// losses on documents it rejects (fuzz/lsan.supp) out of a sanitizer
// build's leak reports, which would otherwise add to the messages compared.
std::string xmlLeakSuppression();

// Runs program with args (argv[0] is the program path), capturing both streams.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = RunOptions());

// Runs program as runProgram does and sends it signalNumber as soon as a
// temporary file of output (see temporaryFilesOf) appears in output's
// folder, which is watched from before the start.
RunResult runUntilTemporaryFile(const std::string& program, const std::vector<std::string>& args,
                                const std::string& output, int signalNumber,
                                const RunOptions& options = RunOptions());

// Stops a run of program (in the folder options names) with SIGINT and then
// SIGTERM as soon as its temporary file for output appears; each time the
// run must end by that signal, leaving output with the bytes it held before
// and no temporary file.
void expectStoppedRunsLeaveOutput(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& output, const RunOptions& options);

// Runs program as runProgram does and sends it signalNumber once it has run
// for milliseconds.
RunResult runSignalledAfter(const std::string& program, const std::vector<std::string>& args,
                            int milliseconds, int signalNumber, const RunOptions& options = RunOptions());

// Runs program once for each argument list, all at the same time.
std::vector<RunResult> runConcurrently(const std::string& program,
                                       const std::vector<std::vector<std::string>>& argLists,
                                       const RunOptions& options = RunOptions());

// Makes path a regular file that the tests' user cannot open for reading:
// a file without read permission, or for root (who reads any file) a link
// to a write-only kernel attribute. False, with the reason, where neither
// can be had.
bool makeUnreadableFile(const std::string& path, std::string& why);

// A fresh scratch directory, removed with everything in it at the end of
// scope, whatever rights a test took away inside it; links in it are removed,
// not followed.
struct TempDir {
    std::string path;
    TempDir();
    explicit TempDir(const std::string& base);  // below base instead of testScratchFolder()
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// The folder of $TMPDIR (or /tmp) that holds this test process's TempDirs
// and is removed when the process ends. A death test's child makes its
// TempDirs there as well, so what it leaves goes with the test process.
std::string testScratchFolder();

// The names a listing of path delivers, without names beginning with ".",
// in byte order (the order the packers walk a directory in).
std::vector<std::string> listedNames(const std::string& path);

// Appends every file below folder, at any depth, whose name ends with
// suffix (such as ".tmx").
void collectFiles(const std::string& folder, const std::string& suffix, std::vector<std::string>& files);

// Runs program on each input alone, writing output, and then on all of
// them at once, all writing output (inputs and output named relative to
// options.workingDirectory): every run must succeed, and output must then
// hold exactly what one of the runs alone wrote, with no temporary file
// left. Returns output's bytes, to be checked against its format.
Bytes expectConcurrentRunsLeaveOneOutput(const std::string& program, const std::vector<std::string>& inputs,
                                         const std::string& output, const RunOptions& options);

// An empty file and a link to one are outputs a run may replace: runs
// program in folder with args followed by "empty<extension>" (an empty
// file), then twice "link<extension>" (a link to the empty file
// real/target<extension>, the second run replacing what the first wrote
// through it). Every run must succeed; the link must stay a link, its
// target hold what the empty file came to hold, and no temporary file be
// left beside the target. Returns what each run wrote, to be checked
// against its format.
std::vector<Bytes> expectEmptyFileAndLinkReplaced(const std::string& program,
                                                  const std::vector<std::string>& args,
                                                  const std::string& folder, const std::string& extension);

// Writes each (path, text) pair below folder, making the folders its path
// names on the way.
void writeFiles(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files);

// What lies below folder, at any depth: each file's bytes, a link's target
// behind "-> " and a folder's path ending in "/" with no bytes, by the path
// relative to folder. Two snapshots are equal when a run changed, added and
// removed nothing there.
std::map<std::string, Bytes> filesBelow(const std::string& folder);

// The temporary files that a run writing output leaves in its folder: the
// hidden names that begin with "." and the output's own name and a ".".
// Empty after every run, successful or not, that was not killed outright.
std::vector<std::string> temporaryFilesOf(const std::string& output);

Bytes readBytes(const std::string& path);
std::string readText(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);
void writeText(const std::string& path, const std::string& text);
bool pathExists(const std::string& path);
Bytes toBytes(const std::string& text);

// Big-endian and little-endian words read by the tests' own format readers.
uint32_t be32(const Bytes& bytes, size_t offset);
uint32_t le32(const Bytes& bytes, size_t offset);

// One zlib stream of data made by zlib's own one-shot compress2 at level 9:
// the stream a writer's level-9 block is compared against, and the blocks
// of hand-built fixtures.
Bytes compressLevel9(const Bytes& data);
Bytes compressLevel9(const std::string& data);

// One gzip stream of data as the editor writes one: zlib's gzip wrapper at
// level 9.
Bytes gzipLevel9(const Bytes& data);

// data in base64, padded with "=" to whole groups of four characters.
std::string base64Encode(const Bytes& data);

// Inflates one complete zlib stream; false unless the stream ends exactly at
// the end of the input.
bool inflateStream(const uint8_t* data, size_t length, Bytes& out);
