// Extraction: an entry's stored path (the packed directory as it was typed,
// joined with the file's name) is taken relative to the target directory,
// so "assets/x" and "./assets/x" both land on DIR/assets/x. Empty and "."
// components are dropped, so the path of an archive packed from an absolute
// directory loses its leading "/" ("/home/me/assets/x" lands on
// DIR/home/me/assets/x) and a notice says so. A path that holds a ".."
// component or ends in no file name would leave the directory or name
// nothing there; such an archive is refused as a whole before anything is
// written.
//
// Every directory on the way is opened relative to the one before it and
// never through a symbolic link, so a link already inside the target
// directory cannot lead a file out of it.
#include "extract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archivefilereader.h"
#include "archiveformat.h"
#include "report.h"
#include "inputs.h"

namespace {

struct PlannedFile {
    size_t entry = 0;                      // index into the archive's entries
    std::vector<std::string> directories;  // the components before the name
    std::string name;
    std::string shown;  // DIR/relative path, for messages
};

// Something this run made under the target directory, found again by its
// components and removed only while it is still the same file.
struct MadeNode {
    std::vector<std::string> directories;
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    bool placed = false;  // a file moved onto its place stays
};

struct ExtractRun {
    const char* archivePath = nullptr;
    const char* directory = nullptr;
    int rootFd = -1;
    std::vector<MadeNode> files;        // one per planned file, in plan order
    std::vector<MadeNode> directories;  // in the order they were made
    unsigned temporaryCount = 0;
};

// Splits a stored path into the components it names under the target
// directory. False, with the reason, when it would leave the directory.
bool relativeComponents(const std::string& path, std::vector<std::string>& components, const char*& reason)
{
    components.clear();
    size_t start = 0;
    std::string last;
    for (;;) {
        const size_t slash = path.find('/', start);
        last = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (last == "..") {
            reason = "holds a \"..\" component";
            return false;
        }
        if (!last.empty() && last != ".")
            components.push_back(last);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (last.empty() || last == ".") {
        reason = "ends in no file name";
        return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& components, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += '/';
        text += components[i];
    }
    return text;
}

// Turns every entry into the place it lands on; refuses paths that leave
// the directory, two entries on one path, and a path that one entry needs
// as a file and another as a directory.
bool planFiles(const DecodedArchive& archive, const ExtractRun& run, std::vector<PlannedFile>& plan)
{
    std::set<std::string> files;
    std::set<std::string> directories;
    std::vector<std::string> components;
    bool anyAbsolute = false;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        const std::string& path = archive.entries[i].path;
        anyAbsolute = anyAbsolute || (!path.empty() && path[0] == '/');
        const char* reason = "";
        if (!relativeComponents(path, components, reason)) {
            std::fprintf(stderr,
                         "%s: entry %zu: the path \"%s\" %s, so it would leave %s; nothing extracted\n",
                         run.archivePath, i, escapedText(path).c_str(), reason, run.directory);
            return false;
        }
        const std::string whole = joined(components, components.size());
        bool conflict = files.count(whole) > 0 || directories.count(whole) > 0;
        for (size_t k = 1; k < components.size() && !conflict; ++k)
            conflict = files.count(joined(components, k)) > 0;
        if (conflict) {
            std::fprintf(stderr,
                         "%s: entry %zu: the path \"%s\" lands where an earlier entry's file or directory "
                         "does; nothing extracted\n",
                         run.archivePath, i, escapedText(path).c_str());
            return false;
        }
        files.insert(whole);
        for (size_t k = 1; k < components.size(); ++k)
            directories.insert(joined(components, k));
        PlannedFile file;
        file.entry = i;
        file.name = components.back();
        components.pop_back();
        file.directories = components;
        file.shown = std::string(run.directory) + "/" + whole;
        plan.push_back(std::move(file));
    }
    if (anyAbsolute)
        std::fprintf(stderr,
                     "%s: leading \"/\" removed from the paths of the entries, which land "
                     "under %s\n",
                     run.archivePath, run.directory);
    return true;
}

int openDirectoryAt(int fd, const std::string& name)
{
    return openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Opens the directory that components name under the target directory,
// following no symbolic link; with `make`, creates what is missing and
// records it in run. Returns a descriptor or -1 (errno set).
int openDirectories(ExtractRun& run, const std::vector<std::string>& components, size_t count, bool make)
{
    int fd = dup(run.rootFd);
    for (size_t i = 0; i < count && fd >= 0; ++i) {
        int next = openDirectoryAt(fd, components[i]);
        if (next < 0 && errno == ENOENT && make && mkdirat(fd, components[i].c_str(), 0777) == 0) {
            next = openDirectoryAt(fd, components[i]);
            struct stat info {};
            if (next >= 0 && fstat(next, &info) == 0) {
                MadeNode made;
                made.directories.assign(components.begin(),
                                        components.begin() + static_cast<std::ptrdiff_t>(i));
                made.name = components[i];
                made.device = info.st_dev;
                made.inode = info.st_ino;
                run.directories.push_back(std::move(made));
            }
        }
        const int error = errno;
        close(fd);
        fd = next;
        errno = error;
    }
    return fd;
}

// Removes what this run made, the files not yet in their place first, then
// the directories it created (only while they are empty), newest first.
void removeMade(ExtractRun& run)
{
    for (size_t i = run.files.size(); i-- > 0;) {
        const MadeNode& made = run.files[i];
        if (made.placed)
            continue;
        const int parent = openDirectories(run, made.directories, made.directories.size(), false);
        struct stat info {};
        if (parent >= 0 && fstatat(parent, made.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_dev == made.device && info.st_ino == made.inode)
            unlinkat(parent, made.name.c_str(), 0);
        if (parent >= 0)
            close(parent);
    }
    for (size_t i = run.directories.size(); i-- > 0;) {
        const MadeNode& made = run.directories[i];
        const int parent = openDirectories(run, made.directories, made.directories.size(), false);
        struct stat info {};
        if (parent >= 0 && fstatat(parent, made.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode) && info.st_dev == made.device && info.st_ino == made.inode)
            unlinkat(parent, made.name.c_str(), AT_REMOVEDIR);
        if (parent >= 0)
            close(parent);
    }
}

bool writeAll(int fd, ByteView contents)
{
    size_t done = 0;
    while (done < contents.size) {
        const ssize_t n = write(fd, contents.data + done, contents.size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes one file's contents under a fresh temporary name beside the place
// it will take, after checking that what already stands there may be
// replaced: nothing, or a regular file. The file takes its place only when
// every file has been written (placeFiles), so a failed run leaves every
// file that was there before untouched, and a hard link already there is
// replaced, never written through.
bool writeFile(ExtractRun& run, const PlannedFile& file, ByteView contents)
{
    const int parent = openDirectories(run, file.directories, file.directories.size(), true);
    if (parent < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            std::fprintf(stderr, "%s: %s: a directory on the way is a symbolic link or not a directory\n",
                         run.archivePath, file.shown.c_str());
        else
            std::fprintf(stderr, "%s: cannot make the directories of %s: %s\n", run.archivePath,
                         file.shown.c_str(), std::strerror(errno));
        return false;
    }
    struct stat there {};
    if (fstatat(parent, file.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(there.st_mode) || !S_ISREG(there.st_mode)) {
            if (S_ISLNK(there.st_mode))
                std::fprintf(stderr, "%s: %s is a symbolic link, which is not followed\n", run.archivePath,
                             file.shown.c_str());
            else
                std::fprintf(stderr, "%s: %s is already there and is not a regular file\n", run.archivePath,
                             file.shown.c_str());
            close(parent);
            return false;
        }
    } else if (errno != ENOENT) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", run.archivePath, file.shown.c_str(),
                     std::strerror(errno));
        close(parent);
        return false;
    }
    int fd = -1;
    std::string temporary;
    do {
        temporary =
            ".wimbel-extract-" + std::to_string(getpid()) + "-" + std::to_string(++run.temporaryCount);
        fd = openat(parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EEXIST);
    const int openError = errno;
    close(parent);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", run.archivePath, file.shown.c_str(),
                     std::strerror(openError));
        return false;
    }
    struct stat info {};
    fstat(fd, &info);
    MadeNode made;
    made.directories = file.directories;
    made.name = temporary;
    made.device = info.st_dev;
    made.inode = info.st_ino;
    run.files.push_back(std::move(made));
    bool ok = writeAll(fd, contents);
    const int writeError = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
    } else {
        errno = writeError;
    }
    if (!ok)
        std::fprintf(stderr, "%s: cannot write %s: %s\n", run.archivePath, file.shown.c_str(),
                     std::strerror(errno));
    return ok;
}

// Moves every written file from its temporary name onto its place; a file
// that took its place is no longer this run's to remove.
bool placeFiles(ExtractRun& run, const std::vector<PlannedFile>& plan)
{
    for (size_t i = 0; i < plan.size(); ++i) {
        MadeNode& made = run.files[i];
        const int parent = openDirectories(run, made.directories, made.directories.size(), false);
        if (parent < 0 || renameat(parent, made.name.c_str(), parent, plan[i].name.c_str()) != 0) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", run.archivePath, plan[i].shown.c_str(),
                         std::strerror(errno));
            if (parent >= 0)
                close(parent);
            return false;
        }
        close(parent);
        made.placed = true;
    }
    return true;
}

// Opens the target directory, making it when it does not exist.
bool openTarget(ExtractRun& run, bool& made)
{
    made = false;
    if (mkdir(run.directory, 0777) == 0)
        made = true;
    else if (errno != EEXIST) {
        std::fprintf(stderr, "%s: cannot make the directory: %s\n", run.directory, std::strerror(errno));
        return false;
    }
    run.rootFd = open(run.directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (run.rootFd < 0) {
        std::fprintf(stderr, "%s: cannot open the directory: %s\n", run.directory, std::strerror(errno));
        if (made)
            rmdir(run.directory);
        return false;
    }
    return true;
}

}  // namespace

bool extractArchive(const char* directory, const char* archivePath)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(archivePath, bytes))
        return false;
    const ByteView file = viewOf(bytes);
    uint32_t magic = 0;
    if (!bigEndian32At(file, 0, magic) || magic != kArchiveMagic1) {
        std::fprintf(stderr, "%s: not an archive (no archive magic at offset 0); nothing extracted\n",
                     archivePath);
        return false;
    }
    DecodedArchive archive;
    FormatReport report;
    if (!decodeArchiveFile(file, archive, report)) {
        printViolations(archivePath, report);
        std::fprintf(stderr, "%s: not a well-formed archive; nothing extracted\n", archivePath);
        return false;
    }

    ExtractRun run;
    run.archivePath = archivePath;
    run.directory = directory;
    std::vector<PlannedFile> plan;
    if (!planFiles(archive, run, plan))
        return false;
    bool madeTarget = false;
    if (!openTarget(run, madeTarget))
        return false;
    bool ok = true;
    for (const PlannedFile& planned : plan) {
        if (!writeFile(run, planned, archiveContents(file, archive.entries[planned.entry]))) {
            ok = false;
            break;
        }
    }
    ok = ok && placeFiles(run, plan);
    if (!ok)
        removeMade(run);
    close(run.rootFd);
    if (!ok && madeTarget)
        rmdir(directory);
    return ok;
}
