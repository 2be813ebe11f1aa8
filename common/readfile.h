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
