/*
 * Lists a directory's entries in byte order of their names, and splits and joins path strings.
 * Both listDirectory forms run listEntries: one measures every entry it can, the other skips the
 * stat where the directory already says the entry is a regular file, and hands the open directory
 * back to the caller.
 */
#include "dirlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool listEntries(const char* path, std::vector<DirEntry>& entries, Descriptor& directory, bool measureAll)
{
    // Emptied first, so a path that cannot be opened leaves no stale results.
    entries.clear();
    directory.reset();
    Descriptor opened(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.fd < 0)
        return false;
    // The stream owns a copy, so the descriptor outlives the listing.
    Descriptor streamed(fcntl(opened.fd, F_DUPFD_CLOEXEC, 0));
    DIR* dir = streamed.fd < 0 ? nullptr : fdopendir(streamed.fd);
    if (!dir)
        return false;
    // closedir closes this descriptor along with the stream, so streamed must give it up.
    streamed.fd = -1;
    const int dirFd = opened.fd;
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        errno = 0;
        const dirent* ent = readdir(dir);
        if (!ent) {
            ok = errno == 0;
            break;
        }
        if (ent->d_name[0] == '.')
            continue;
        DirEntry entry;
        entry.name = ent->d_name;
        struct stat info {};
        if (!measureAll && ent->d_type == DT_REG) {
            entry.isRegular = true;
        } else if (fstatat(dirFd, ent->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
            entry.isRegular = true;
            entry.measured = true;
            entry.device = info.st_dev;
            entry.inode = info.st_ino;
            entry.size = info.st_size;
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    if (ok)
        directory = std::move(opened);
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return ok;
}

}  // namespace

bool listDirectory(const char* path, std::vector<DirEntry>& entries)
{
    Descriptor directory;
    return listEntries(path, entries, directory, true);
}

bool listDirectory(const char* path, std::vector<DirEntry>& entries, Descriptor& directory)
{
    return listEntries(path, entries, directory, false);
}

std::string joinPath(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The slash is kept: "a/b" gives "a/", to which joinPath adds no second one.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
