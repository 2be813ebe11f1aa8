// The files a run has read, kept by the name its messages use and by
// identity: the run's output must never replace one of them, and a build
// tool's dependency list names them.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct ReadFile {
    std::string path;  // as the run opened it
    dev_t device = 0;
    ino_t inode = 0;
};

// Records the file opened from path, whose status info gives.
inline void recordReadFile(std::vector<ReadFile>& files, const std::string& path, const struct stat& info)
{
    files.push_back(ReadFile{path, info.st_dev, info.st_ino});
}

// Records the file path names now, found by stat: an input named by path
// rather than opened here. A path that names nothing is left out, since no
// output can replace it.
inline void recordReadPath(std::vector<ReadFile>& files, const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        recordReadFile(files, path, info);
}

// The same for each of paths, in order.
inline void recordReadPaths(std::vector<ReadFile>& files, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        recordReadPath(files, path);
}
