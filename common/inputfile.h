// Opening the files that a tool finds named in a listing or a document,
// and reading one to its end.
#pragma once

#include "filehandle.h"

#include <cstdio>
#include <string>

#include <sys/stat.h>

enum class OpenResult {
    opened,
    notRegular,  // opened, but a directory, a FIFO, a device...: closed again
    failed,      // the open failed; errno says why
};

// Opens path for reading in binary mode only when it is a regular file
// (following symbolic links). The open never blocks, so a FIFO or a device
// among the entries can neither stall the run nor be read. On opened, file
// holds the stream and info the opened file's status; file is empty
// otherwise.
OpenResult openRegularFile(const char* path, FileHandle& file, struct stat& info);

// The same check for a reader that uses the descriptor directly: on opened,
// descriptor is an open read-only descriptor of a regular file (O_NONBLOCK
// stays set; it has no effect on reading a regular file), -1 otherwise.
OpenResult openRegularDescriptor(const char* path, int& descriptor, struct stat& info);

// The same for a name relative to an open directory (or AT_FDCWD).
OpenResult openRegularDescriptorAt(int directory, const char* name, int& descriptor, struct stat& info);

// Appends what is left of file to text, however long it is; false when
// reading fails (errno says why).
bool readRestOfFile(std::FILE* file, std::string& text);
