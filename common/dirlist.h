// Directory listings for the packers: the entries in byte order of their
// names (as strcmp orders them), without names that begin with "." and
// without descending into subdirectories. The order the file system
// delivers them in differs between file systems and machines; sorted, the
// same files always give the same table file or archive.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct DirEntry {
    std::string name;
    bool isRegular = false;  // a regular file, following symbolic links
    dev_t device = 0;        // valid when isRegular
    ino_t inode = 0;
    int64_t size = 0;
};

// Lists path into entries (replacing their contents). False when the
// directory cannot be opened or read.
bool listDirectory(const char* path, std::vector<DirEntry>& entries);

// The path of an entry: the directory as typed joined with the name, directly
// when the directory ends with "/", otherwise with a "/" between them.
std::string joinPath(const std::string& directory, const std::string& name);

// The folder of a path, with its final "/"; empty for a path without one
// (the current folder).
std::string directoryOf(const std::string& path);
