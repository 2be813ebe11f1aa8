// Checked output files: every write, seek, flush and close is checked, and a
// failed run removes its partial output, but only when the path still names
// the regular file that this run created or truncated, never a device, a
// directory or a file that replaced it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

struct OutputFile {
    FILE* stream = nullptr;
    std::string path;
    std::string removalPath;  // names the opened file itself, also when path is a link
    bool isRegular = false;  // the opened file is a regular file
    dev_t device = 0;
    ino_t inode = 0;
    bool failed = false;     // a write, seek or flush failed
    bool kept = false;       // closed successfully: never removed

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file that was not closed with closeOutput is a failed run's output.
    ~OutputFile();
};

// Creates or truncates path for reading and writing in binary mode, as
// fopen's "wb+" does. False when it cannot be opened.
bool openOutput(OutputFile& output, const char* path);

// Each returns false, and marks the output failed, when the operation fails.
bool writeOutput(OutputFile& output, const void* data, size_t length);
bool seekOutput(OutputFile& output, int64_t offset, int whence);
bool tellOutput(OutputFile& output, int64_t& position);

// Flushes and closes; true only when every earlier operation and the close
// succeeded. On false the output has been removed (see discardOutput).
bool closeOutput(OutputFile& output);

// Closes without checking and removes the output when it is a regular file
// that this run created or truncated and the path still names it. When the
// output path is a symbolic link, the file removed is its target, the file
// this run wrote; the link itself stays.
void discardOutput(OutputFile& output);

// True when the open output is the file described by (device, inode): used to
// keep a packer from reading its own output back in.
bool isOutputFile(const OutputFile& output, dev_t device, ino_t inode);
