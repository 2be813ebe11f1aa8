#include "outputfile.h"

#include "diagnostics.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The signals that end a run from outside: Ctrl-C, a build tool stopping a
// job, a closed terminal.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files of the outputs open in this process, for the signal
// handler. A slot holds a pointer to an OutputFile's tempPath, which stays
// unchanged while the slot holds it; the handler only reads the slots.
constexpr int kSignalSlots = 8;
std::atomic<const char*> pendingTemps[kSignalSlots];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the slots");
bool handlersInstalled = false;

extern "C" void removeTempsAndEnd(int signalNumber)
{
    for (std::atomic<const char*>& slot : pendingTemps) {
        const char* temp = slot.load();
        if (temp)
            unlink(temp);
    }
    // The signal is blocked while its handler runs; once the handler
    // returns it ends the process as if it had never been caught, so the
    // parent sees the signal as the cause.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    raise(signalNumber);
}

void installHandlers()
{
    if (handlersInstalled)
        return;
    handlersInstalled = true;
    struct sigaction action {};
    action.sa_handler = removeTempsAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kEndingSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kEndingSignals) {
        struct sigaction old {};
        // A signal the run was started ignoring (nohup, a background job)
        // stays ignored.
        if (sigaction(signalNumber, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

// Holds the ending signals back for its lifetime, so that creating,
// renaming or removing a temporary file and updating its slot happen as
// one step for the handler.
struct SignalBlock {
    sigset_t old;
    SignalBlock()
    {
        sigset_t block;
        sigemptyset(&block);
        for (int signalNumber : kEndingSignals)
            sigaddset(&block, signalNumber);
        sigprocmask(SIG_BLOCK, &block, &old);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
};

void holdForSignals(OutputFile& output)
{
    for (int i = 0; i < kSignalSlots; ++i) {
        const char* expected = nullptr;
        if (pendingTemps[i].compare_exchange_strong(expected, output.tempPath.c_str())) {
            output.signalSlot = i;
            return;
        }
    }
}

void releaseForSignals(OutputFile& output)
{
    if (output.signalSlot >= 0)
        pendingTemps[output.signalSlot].store(nullptr);
    output.signalSlot = -1;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The file that path names with its symbolic links followed, as far as
// they lead: a link to a file that does not exist yet gives that file's
// path, where the output is then created. False with errno ELOOP for a
// cycle.
bool followLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = readlink(target.c_str(), &link[0], link.size());
        if (length < 0)
            return true;  // replaced meanwhile; the open reports what is there
        link.resize(static_cast<size_t>(length));
        target = link[0] == '/' ? link : folderOf(target) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool openDirectly(OutputFile& output)
{
    output.stream = std::fopen(output.path.c_str(), "wb+");
    if (!output.stream)
        return false;
    struct stat info {};
    if (fstat(fileno(output.stream), &info) == 0) {
        output.device = info.st_dev;
        output.inode = info.st_ino;
    }
    return true;
}

bool openTemporary(OutputFile& output, mode_t mode)
{
    // Hidden, so that the packers' listings skip it, and named after the
    // output, so that one left by a killed run is recognised. The base is
    // cut so that the name stays within a folder entry's limit.
    const std::string& target = output.targetPath;
    const size_t slash = target.rfind('/');
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1, 100);
    std::string pattern = folderOf(target) + "/." + base + ".XXXXXX";

    installHandlers();
    SignalBlock block;
    const int fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    output.tempPath = pattern;
    holdForSignals(output);
    struct stat info {};
    if (fchmod(fd, mode) != 0 || fstat(fd, &info) != 0 || !(output.stream = fdopen(fd, "wb+"))) {
        const int error = errno;
        close(fd);
        unlink(output.tempPath.c_str());
        releaseForSignals(output);
        output.tempPath.clear();
        errno = error;
        return false;
    }
    output.device = info.st_dev;
    output.inode = info.st_ino;
    return true;
}

}  // namespace

OutputFile::~OutputFile()
{
    if (!kept)
        discardOutput(*this);
}

bool openOutput(OutputFile& output, const char* path)
{
    output.path = path;
    output.tempPath.clear();
    output.failed = false;
    output.kept = false;
    output.targetExists = false;
    if (!followLinks(output.path, output.targetPath))
        return false;
    struct stat info {};
    if (stat(output.targetPath.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        return openTemporary(output, newFileMode());
    }
    if (!S_ISREG(info.st_mode))
        return openDirectly(output);  // a device or FIFO; a folder fails here
    // A file the user may not write stays protected, as it would be if it
    // were written in place.
    if (faccessat(AT_FDCWD, output.targetPath.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    output.targetExists = true;
    output.targetDevice = info.st_dev;
    output.targetInode = info.st_ino;
    return openTemporary(output, info.st_mode & 0777);
}

bool writeOutput(OutputFile& output, const void* data, size_t length)
{
    if (output.failed || !output.stream)
        return false;
    if (length > 0 && std::fwrite(data, 1, length, output.stream) != length)
        output.failed = true;
    return !output.failed;
}

bool writeOutputDirect(OutputFile& output, const void* data, size_t length)
{
    if (output.failed || !output.stream)
        return false;
    const int descriptor = fileno(output.stream);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t written = write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            output.failed = true;
            break;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return !output.failed;
}

bool seekOutput(OutputFile& output, int64_t offset, int whence)
{
    if (output.failed || !output.stream)
        return false;
    if (fseeko(output.stream, static_cast<off_t>(offset), whence) != 0)
        output.failed = true;
    return !output.failed;
}

bool tellOutput(OutputFile& output, int64_t& position)
{
    if (output.failed || !output.stream)
        return false;
    const off_t at = ftello(output.stream);
    if (at < 0)
        output.failed = true;
    else
        position = at;
    return !output.failed;
}

bool closeOutput(OutputFile& output)
{
    return closeOutputsTogether({&output});
}

bool closeOutputsTogether(const std::vector<OutputFile*>& outputs)
{
    // The data is not synced to the disk before the rename: an interrupted,
    // killed or concurrent run still never leaves a partial output, since
    // the kernel holds every written byte before the rename, and outputs are
    // build products that their inputs make again. A sync per output would
    // make a build of many files, and a large archive, wait for the disk
    // (dirpack took two to three times as long with it).
    bool ok = true;
    for (OutputFile* output : outputs) {
        if (!output->stream) {
            ok = false;
            continue;
        }
        if (output->failed || std::fflush(output->stream) != 0)
            ok = false;
        if (std::fclose(output->stream) != 0)
            ok = false;
        output->stream = nullptr;
    }
    if (ok) {
        // One block over every rename: a signal waits until all of them
        // are done.
        SignalBlock block;
        for (OutputFile* output : outputs) {
            if (output->tempPath.empty())
                continue;
            if (std::rename(output->tempPath.c_str(), output->targetPath.c_str()) != 0) {
                ok = false;
                break;
            }
            releaseForSignals(*output);
            output->tempPath.clear();
            output->kept = true;
        }
    }
    for (OutputFile* output : outputs) {
        if (ok) {
            output->kept = true;
        } else if (!output->kept) {
            output->failed = true;
            discardOutput(*output);
        }
    }
    return ok;
}

void discardOutput(OutputFile& output)
{
    if (output.stream) {
        std::fclose(output.stream);
        output.stream = nullptr;
    }
    if (output.tempPath.empty())
        return;
    SignalBlock block;
    unlink(output.tempPath.c_str());
    releaseForSignals(output);
    output.tempPath.clear();
}

bool isOutputFile(const OutputFile& output, dev_t device, ino_t inode)
{
    if (output.stream && output.device == device && output.inode == inode)
        return true;
    return output.targetExists && output.targetDevice == device && output.targetInode == inode;
}

bool outputMayReplace(const char* path, const OutputFormat& format, const std::vector<ReadFile>& inputs)
{
    struct stat info {};
    if (stat(path, &info) != 0)
        return true;  // nothing there yet, or the open reports why not
    for (const ReadFile& input : inputs) {
        if (input.device == info.st_dev && input.inode == info.st_ino) {
            reportMessage("Output %s is the input %s\n", path, input.path.c_str());
            return false;
        }
    }
    if (!S_ISREG(info.st_mode) || info.st_size == 0)
        return true;
    // The file's first bytes decide; a file that cannot be read cannot be
    // shown to be an output, so it is left alone too.
    bool holdsFormat = format.exactSize == 0 || static_cast<uint64_t>(info.st_size) == format.exactSize;
    if (format.holds) {
        holdsFormat = holdsFormat && format.holds(path);
    } else if (holdsFormat) {
        std::vector<uint8_t> start(format.magicLength);
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        holdsFormat = fd >= 0 && read(fd, start.data(), start.size()) == static_cast<ssize_t>(start.size()) &&
                      (start.empty() || std::memcmp(start.data(), format.magic, start.size()) == 0);
        if (fd >= 0)
            close(fd);
    }
    if (!holdsFormat) {
        // One literal, so that the message can be found as it is printed.
        reportMessage("%s exists and is not %s; it is left alone (remove it first if it is yours)\n", path,
                      format.kind);
        return false;
    }
    return true;
}
