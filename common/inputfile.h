// Opening the files that a packer finds in a directory listing.
#pragma once

#include <cstdio>
#include <sys/stat.h>

// Opens path for reading in binary mode only when it is a regular file
// (following symbolic links). The open never blocks, so a FIFO or a device
// among the entries can neither stall the run nor be read. On success info
// holds the opened file's status; returns null otherwise, with errno 0 when
// the path names something that is not a regular file and the reason the
// open failed otherwise.
FILE* openRegularFile(const char* path, struct stat& info);

// The same check for a reader that uses the descriptor directly: returns an
// open read-only descriptor of a regular file, or -1 with errno as above. O_NONBLOCK stays set; it
// has no effect on reading a regular file.
int openRegularDescriptor(const char* path, struct stat& info);
