// Directory listings for the packers: the entries in byte order of their
// names (as strcmp orders them), without names that begin with "." and
// without descending into subdirectories. The order the file system
// delivers them in differs between file systems and machines; sorted, the
// same files always give the same table file or archive.
#pragma once

#include "filehandle.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct DirEntry {
    std::string name;
    bool isRegular = false;  // a regular file, following symbolic links
    bool measured = false;   // device, inode and size were read
    dev_t device = 0;        // valid when measured
    ino_t inode = 0;
    int64_t size = 0;
};

// Lists path into entries (replacing their contents), every regular file
// measured. False when the directory cannot be opened or read.
bool listDirectory(const char* path, std::vector<DirEntry>& entries);

// Lists path for a caller that opens its files through directory, the
// directory listed, kept open: each open then looks up one name, not every
// folder of the path again, and stays in the directory listed even if its
// path is renamed meanwhile. A file that the directory itself reports as
// regular is not measured here (the caller measures what it opens); one it
// reports otherwise, a symbolic link above all, is.
bool listDirectory(const char* path, std::vector<DirEntry>& entries, Descriptor& directory);

// The path of an entry: the directory as typed joined with the name, directly
// when the directory ends with "/", otherwise with a "/" between them.
std::string joinPath(const std::string& directory, const std::string& name);

// The folder of a path, with its final "/"; empty for a path without one
// (the current folder).
std::string directoryOf(const std::string& path);
