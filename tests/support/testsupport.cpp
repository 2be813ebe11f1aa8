/*
 * Runs programs as child processes and gives tests their scratch folders, snapshots and byte
 * helpers. Each run goes through runPlanned, which forks, lets execChild set up the child, drains
 * both output pipes against a time limit and sends the signal a SignalPlan asks for. The expect
 * functions combine such runs into scenarios, then compare output bytes and look for leftover
 * temporary files. Scratch folders lie below one folder per process, made during static
 * initialization and passed to children through the environment; the process that made it removes
 * it.
 */
#include "testsupport.h"

#include "bigendian.h"
#include "zblock.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

std::string programPath(const std::string& name)
{
    // The environment variable, when set, takes the place of the folder compiled in.
    const char* bin = std::getenv("WIMBEL_BIN");
    return std::string(bin ? bin : WIMBEL_BIN_DIR) + "/" + name;
}

std::string sourcePath(const std::string& relative)
{
    const char* source = std::getenv("WIMBEL_SOURCE");
    return std::string(source ? source : WIMBEL_SOURCE_DIR) + "/" + relative;
}

std::string xmlLeakSuppression()
{
    // One NAME=value string, the form RunOptions::environment takes; the colon separates two
    // sanitizer options.
    return "LSAN_OPTIONS=print_suppressions=0:suppressions=" + sourcePath("fuzz/lsan.supp");
}

namespace {

// When to send a signal to a running program: once a temporary file with
// the prefix appears in the watched folder, or after a delay.
struct SignalPlan {
    int signalNumber = 0;
    // At -1 poll passes over this entry, so no file is waited for.
    int watch = -1;  // an inotify descriptor watching the folder
    std::string prefix;
    // Counted from the fork; a negative value means no timed signal.
    long afterMs = -1;
};

// In the forked child: the pipes become standard output and error, standard
// input reads /dev/null, the options are applied, and program replaces it.
[[noreturn]] void execChild(const std::string& program, std::vector<char*>& argv, const RunOptions& options,
                            const int outPipe[2], const int errPipe[2])
{
    // The pipe ends are closed once copied to 1 and 2, so the program starts without spare
    // descriptors for them.
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0)
        dup2(devNull, 0);
    // _exit ends the forked copy without running the test process's destructors or flushing its
    // buffers a second time. Status 126 stands for a failed folder change, 127 below for a failed
    // exec.
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
        _exit(126);
    if (options.fileSizeLimit >= 0) {
        // By default this signal kills a process that passes the limit. An ignored signal stays
        // ignored across exec, so the program sees a failing write instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // putenv keeps the pointer rather than a copy; the strings belong to options and last until
    // exec. Only the child's environment changes.
    for (const auto& assignment : options.environment)
        putenv(const_cast<char*>(assignment.c_str()));
    execv(program.c_str(), argv.data());
    _exit(127);
}

// True when the inotify events waiting on watch name a file created with
// the prefix.
bool temporaryFileAppeared(int watch, const std::string& prefix)
{
    // The events are read in place as structs, so the buffer needs their alignment.
    alignas(inotify_event) char events[4096];
    const ssize_t got = read(watch, events, sizeof events);
    bool appeared = false;
    // With nothing waiting, read returns -1 and the loop is skipped, giving false.
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0)
            appeared = true;
        // Records vary in length: len counts the name with its padding NULs, which the string
        // built from the name leaves out.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return appeared;
}

// Returns once both outputs are closed and the child is reaped. The status is the exit code, or
// the negated signal number if a signal ended the program; on a timeout the child is killed and
// timedOut is set.
RunResult runPlanned(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options, SignalPlan plan)
{
    RunResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    // argv will point into these strings, so all of them are stored before the first pointer is
    // taken; later growth could move them.
    std::vector<std::string> argStore;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argStore.size() + 1);
    for (auto& a : argStore)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        execChild(program, argv, options, outPipe, errPipe);
    // The parent must give up its copies of the write ends, or reading would never reach the end
    // of the output after the child has closed its own.
    close(outPipe[1]);
    close(errPipe[1]);

    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The third entry is the folder watch, or -1 for none. Only the two pipes count as open, so
    // the watch alone never keeps the loop running.
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {plan.watch, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative and still come out right: from 1.9 s to 3.1 s is
        // 2000 - 800 = 1200 ms.
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        const long leftMs = options.timeoutSeconds * 1000L - elapsedMs;
        if (leftMs <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (plan.afterMs >= 0 && !result.signalled && elapsedMs >= plan.afterMs) {
            // The child is not reaped until waitpid below, so pid still names it even if it has
            // just ended.
            kill(pid, plan.signalNumber);
            result.signalled = true;
        }
        long waitMs = leftMs;
        // Wakes poll in time for the signal: with 50 ms planned and 20 elapsed, it waits at most
        // 30.
        if (plan.afterMs >= 0 && !result.signalled)
            waitMs = std::min(waitMs, plan.afterMs - elapsedMs);
        const int ready = poll(fds, 3, static_cast<int>(waitMs));
        if (ready < 0 && errno == EINTR)
            continue;
        // The events are read even after the signal has gone out; left unread, they would make
        // each later poll return at once.
        if (fds[2].fd >= 0 && (fds[2].revents & POLLIN) && temporaryFileAppeared(fds[2].fd, plan.prefix) &&
            !result.signalled) {
            kill(pid, plan.signalNumber);
            result.signalled = true;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report POLLHUP without POLLIN; the read then returns 0 and marks
            // the end. Setting fd to -1 makes poll skip the entry from then on.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
            }
        }
    }
    // Descriptors are still open here only when the loop was left by the timeout.
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0)
            close(fds[i].fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // SIGTERM, number 15, gives -15, which no exit code from 0 to 255 can equal.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = -WTERMSIG(status);
    return result;
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options)
{
    // A default plan has neither a watch nor a delay, so no signal is sent apart from the kill on
    // timeout.
    return runPlanned(program, args, options, SignalPlan());
}

RunResult runUntilTemporaryFile(const std::string& program, const std::vector<std::string>& args,
                                const std::string& output, int signalNumber, const RunOptions& options)
{
    const size_t slash = output.rfind('/');
    // For "work/hero.spr" the watched folder is "work" and the prefix ".hero.spr.". The folder is
    // resolved by the test process, so a relative output refers to its own working directory, not
    // to the one in options.
    const std::string folder = slash == std::string::npos ? "." : output.substr(0, slash);
    SignalPlan plan;
    plan.signalNumber = signalNumber;
    plan.prefix = "." + output.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    // The watch is set up before the fork, so even a file created at once is noticed. Non-blocking
    // reads keep the loop from hanging, and close-on-exec keeps the descriptor out of the program.
    plan.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (plan.watch < 0 || inotify_add_watch(plan.watch, folder.c_str(), IN_CREATE) < 0)
        throw std::runtime_error("inotify failed");
    RunResult result = runPlanned(program, args, options, plan);
    close(plan.watch);
    return result;
}

RunResult runSignalledAfter(const std::string& program, const std::vector<std::string>& args,
                            int milliseconds, int signalNumber, const RunOptions& options)
{
    // If both outputs close before the delay has passed, no signal is sent and signalled stays
    // false.
    SignalPlan plan;
    plan.signalNumber = signalNumber;
    plan.afterMs = milliseconds;
    return runPlanned(program, args, options, plan);
}

std::vector<RunResult> runConcurrently(const std::string& program,
                                       const std::vector<std::vector<std::string>>& argLists,
                                       const RunOptions& options)
{
    // Sized before the threads start, so each one writes its own element and nothing moves; no
    // lock is needed.
    std::vector<RunResult> results(argLists.size());
    std::vector<std::thread> runs;
    // The index is captured by value because the loop goes on changing it; the references stay
    // valid as every thread is joined before the return.
    for (size_t i = 0; i < argLists.size(); ++i)
        runs.emplace_back([&, i] { results[i] = runProgram(program, argLists[i], options); });
    for (std::thread& run : runs)
        run.join();
    return results;
}

bool makeUnreadableFile(const std::string& path, std::string& why)
{
    // For an ordinary user mode 0 is enough. Root reads files whatever their mode, so the rest
    // looks for a kernel file that refuses even root and links path to it.
    if (geteuid() != 0) {
        writeText(path, "k\tv\n");
        return chmod(path.c_str(), 0) == 0;
    }
    for (const char* attribute : {"/sys/bus/pci/rescan", "/sys/bus/nd/drivers_probe"}) {
        struct stat info {};
        const int fd = open(attribute, O_RDONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        else if (errno == EACCES && stat(attribute, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
            return symlink(attribute, path.c_str()) == 0;
    }
    // A reason is set only here; a failed chmod or symlink returns false with why unchanged.
    why = "running as root, and no write-only kernel attribute to stand for an unreadable file";
    return false;
}

namespace {

// Every TempDir of a test process is made below one folder of the process's
// own, made when the process starts and removed with everything in it when
// it ends. A death test's child, whether forked or the test program run
// again, finds the folder in the environment and makes its TempDirs there:
// the child may end by exit, _Exit or a signal, never running their
// destructors, and its folders still go when the test process ends.
constexpr char kScratchVariable[] = "WIMBEL_TEST_SCRATCH";

// Gives the owner every right on a folder and on every folder below it, so
// that what a test took away does not stop the removal; links are not
// followed.
void restoreFolderRights(const std::filesystem::path& folder)
{
    // Works from the top down, because a folder without rights can be neither listed nor entered.
    // Errors are dropped, and a listing that fails simply ends the loop.
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::directory_iterator entry(folder, ignored), end;
    for (; entry != end; entry.increment(ignored))
        if (entry->symlink_status(ignored).type() == std::filesystem::file_type::directory)
            restoreFolderRights(entry->path());
}

void removeTree(const std::string& path)
{
    std::error_code ignored;
    // A link passed as path is not followed: its target keeps its rights, and remove_all deletes
    // just the link. Errors are ignored, so a destructor calling this does not throw over a file
    // that cannot be removed.
    if (std::filesystem::symlink_status(path, ignored).type() == std::filesystem::file_type::directory)
        restoreFolderRights(path);
    std::filesystem::remove_all(path, ignored);
}

std::string systemTemporaryFolder()
{
    const char* given = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return given && *given ? given : "/tmp";
}

// A fresh folder below base, named wimbeltest.XXXXXX; empty when none can
// be made.
std::string makeFolderBelow(const std::string& base)
{
    std::string pattern = base + "/wimbeltest.XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer ending
    // in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// Either takes over the folder named in the environment, leaving owner at -1, or makes one and
// records this process as its owner. It cannot be copied, since a copy would remove the same
// folder a second time.
struct ScratchFolder {
    std::string path;
    pid_t owner = -1;  // the process that made the folder and removes it

    ScratchFolder()
    {
        const char* inherited = std::getenv(kScratchVariable);
        // An empty value, or one naming a folder that is gone, is passed over and a new folder is
        // made.
        if (inherited && *inherited && pathExists(inherited)) {
            path = inherited;
            return;
        }
        path = makeFolderBelow(systemTemporaryFolder());
        if (path.empty())
            return;
        owner = getpid();
        // Overwrites such a stale value, so that children started from here on find this folder.
        setenv(kScratchVariable, path.c_str(), 1);
    }
    ~ScratchFolder()
    {
        // A forked child that ends by exit runs this too: only the process
        // that made the folder removes it.
        if (owner == getpid())
            removeTree(path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

const ScratchFolder& scratchFolder()
{
    // Built on the first call, which the initializer below makes before main runs; destroyed when
    // the process exits normally.
    static const ScratchFolder folder;
    return folder;
}

// Made as the process starts, before any test can start a death test's child.
const bool scratchFolderMade = !scratchFolder().path.empty();

}  // namespace

// Without a scratch folder the TempDir goes straight into the system's temporary folder, and its
// own destructor is then all that removes it.
TempDir::TempDir() : TempDir(scratchFolderMade ? scratchFolder().path : systemTemporaryFolder())
{
}

TempDir::TempDir(const std::string& base)
{
    path = makeFolderBelow(base);
    if (path.empty())
        throw std::runtime_error("mkdtemp failed");
}

TempDir::~TempDir()
{
    removeTree(path);
}

std::string testScratchFolder()
{
    return scratchFolder().path;
}

// Names starting with a dot are left out, temporary files of an output among them;
// temporaryFilesOf finds those. A folder that cannot be opened gives the same empty list as an
// empty one.
std::vector<std::string> listedNames(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    }
    closedir(dir);
    // Sorted by byte value whatever the locale, so "B" comes before "a".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

void collectFiles(const std::string& folder, const std::string& suffix, std::vector<std::string>& files)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        // The name must be longer than the suffix: for ".txt", "a.txt" is taken and a file called
        // just ".txt" is not. A folder whose name matches is listed itself and not searched.
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(path);
        else if (entry->d_type == DT_DIR)
            collectFiles(path, suffix, files);
    }
    closedir(dir);
}

void expectStoppedRunsLeaveOutput(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& output, const RunOptions& options)
{
    // The output should exist beforehand: a missing file reads as empty, and the comparison below
    // could not tell it from an empty one.
    const Bytes previous = readBytes(output);
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const RunResult run = runUntilTemporaryFile(program, args, output, signalNumber, options);
        // Stops here if no signal was sent, since the checks below would then say nothing about an
        // interrupted run.
        ASSERT_TRUE(run.signalled) << "the run ended before its temporary file was seen";
        EXPECT_EQ(run.status, -signalNumber) << run.err;
        EXPECT_EQ(readBytes(output), previous);
        EXPECT_EQ(temporaryFilesOf(output), std::vector<std::string>{});
    }
}

Bytes expectConcurrentRunsLeaveOneOutput(const std::string& program, const std::vector<std::string>& inputs,
                                         const std::string& output, const RunOptions& options)
{
    // The program gets output relative to its working directory, while the test process needs the
    // path from its own.
    const std::string path =
        (options.workingDirectory.empty() ? "." : options.workingDirectory) + "/" + output;
    std::vector<Bytes> alone;
    std::vector<std::vector<std::string>> runs;
    // Each input is first built alone, to learn which results are acceptable for the concurrent
    // runs.
    for (const std::string& input : inputs) {
        const RunResult run = runProgram(program, {input, output}, options);
        EXPECT_EQ(run.status, 0) << input << ": " << run.err;
        alone.push_back(readBytes(path));
        runs.push_back({input, output});
    }
    // Removes the last lone result, which would otherwise pass for the work of the concurrent
    // runs.
    unlink(path.c_str());
    for (const RunResult& run : runConcurrently(program, runs, options))
        EXPECT_EQ(run.status, 0) << run.err;
    Bytes result = readBytes(path);
    EXPECT_NE(std::find(alone.begin(), alone.end(), result), alone.end())
        << "the output is not what any one of the runs wrote";
    EXPECT_EQ(temporaryFilesOf(path), std::vector<std::string>{});
    return result;
}

std::vector<Bytes> expectEmptyFileAndLinkReplaced(const std::string& program,
                                                  const std::vector<std::string>& args,
                                                  const std::string& folder, const std::string& extension)
{
    const std::string empty = "empty" + extension;
    const std::string link = "link" + extension;
    const std::string target = folder + "/real/target" + extension;
    writeFiles(folder, {{empty, ""}, {"real/target" + extension, ""}});
    if (symlink(("real/target" + extension).c_str(), (folder + "/" + link).c_str()) != 0)
        throw std::runtime_error("symlink failed");
    RunOptions options;
    options.workingDirectory = folder;
    std::vector<Bytes> written;
    // The link is used twice: the first run replaces an empty target, the second a file the
    // program wrote itself. The returned contents follow this order.
    for (const std::string& output : {empty, link, link}) {
        SCOPED_TRACE(output);
        std::vector<std::string> all = args;
        all.push_back(output);
        const RunResult run = runProgram(program, all, options);
        EXPECT_EQ(run.status, 0) << run.err;
        written.push_back(readBytes(folder + "/" + output));
    }
    struct stat info {};
    // lstat looks at the link itself, so this fails if the program put a regular file in its
    // place.
    EXPECT_TRUE(lstat((folder + "/" + link).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << link;
    EXPECT_EQ(readBytes(target), readBytes(folder + "/" + empty));
    EXPECT_EQ(temporaryFilesOf(target), std::vector<std::string>{});
    return written;
}

void writeFiles(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& file : files) {
        const std::filesystem::path path = std::filesystem::path(folder) / file.first;
        // Parent folders are made as needed, so "sub/b" works in an empty folder.
        std::filesystem::create_directories(path.parent_path());
        writeText(path.string(), file.second);
    }
}

std::map<std::string, Bytes> filesBelow(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be recorded as a folder, and a turned link could go unnoticed.
        if (entry.is_symlink())
            files[name] = toBytes("-> " + std::filesystem::read_symlink(entry.path()).string());
        else if (entry.is_directory())
            files[name + "/"] = Bytes();
        else
            files[name] = readBytes(entry.path().string());
    }
    return files;
}

std::vector<std::string> temporaryFilesOf(const std::string& output)
{
    const size_t slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : output.substr(0, slash);
    // Uses the same naming rule as runUntilTemporaryFile: for "out.spr", ".out.spr.x1" matches and
    // "out.spr" itself does not.
    const std::string prefix = "." + output.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

Bytes readBytes(const std::string& path)
{
    // A file that cannot be opened yields empty Bytes without an error; pathExists tells a missing
    // file from an empty one.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void writeText(const std::string& path, const std::string& text)
{
    writeBytes(path, toBytes(text));
}

bool pathExists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link whose target is missing still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

Bytes toBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

uint32_t be32(const Bytes& bytes, size_t offset)
{
    if (offset + 4 > bytes.size())
        throw std::out_of_range("be32 past the end");
    return loadBigEndian32(&bytes[offset]);
}

uint32_t le32(const Bytes& bytes, size_t offset)
{
    if (offset + 4 > bytes.size())
        throw std::out_of_range("le32 past the end");
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would reach the sign bit. The bytes 34 12 00 00 give 0x1234.
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) |
           (uint32_t(bytes[offset + 2]) << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

Bytes compressLevel9(const Bytes& data)
{
    // length goes in as the buffer's capacity and comes back as the size used, hence the resize.
    // Even empty input compresses to some bytes, so an empty result means failure.
    uLongf length = compressBound(data.size());
    Bytes out(length);
    if (compress2(out.data(), &length, data.data(), data.size(), 9) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

Bytes compressLevel9(const std::string& data)
{
    return compressLevel9(Bytes(data.begin(), data.end()));
}

Bytes gzipLevel9(const Bytes& data)
{
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    if (deflateInit2(&zs, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives room for the whole result, so a single deflate call with Z_FINISH can
    // complete it; any status but Z_STREAM_END is an error, thrown after the stream is released.
    Bytes out(deflateBound(&zs, data.size()) + 32);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

std::string base64Encode(const Bytes& data)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        // Three bytes form 24 bits, cut into four groups of six; missing bytes count as zero and
        // their characters become "=". The single byte 0x4D gives the groups 19 and 16, so "TQ==".
        uint32_t n = uint32_t(data[i]) << 16;
        if (i + 1 < data.size())
            n |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < data.size())
            n |= data[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < data.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

bool inflateStream(const uint8_t* data, size_t length, Bytes& out)
{
    size_t consumed = 0;
    // Succeeds only if the stream ends exactly with the input: a truncated stream and one with
    // bytes after its end both give false. SIZE_MAX leaves the output size without a practical
    // bound.
    return inflateBounded(data, length, SIZE_MAX, out, consumed) == InflateResult::ended &&
           consumed == length;
}
