#include "dirlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

bool listDirectory(const char* path, std::vector<DirEntry>& entries)
{
    entries.clear();
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    const int dirFd = dirfd(dir);
    bool ok = true;
    for (;;) {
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
        if (fstatat(dirFd, ent->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
            entry.isRegular = true;
            entry.device = info.st_dev;
            entry.inode = info.st_ino;
            entry.size = info.st_size;
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return ok;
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
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
