// Output files replaced safely. A regular output (or one that does not exist
// yet) is written to a temporary file in the same folder, which takes the
// output's place by one rename only once every byte is written, flushed and
// closed: a failed or interrupted run (SIGINT, SIGTERM, SIGHUP) removes the
// temporary file and leaves the previous output exactly as it was, and
// concurrent runs onto one output each leave a whole file. Through a
// symbolic link the file it points to is replaced and the link stays. An
// output that is not a regular file (a device such as /dev/null) is written
// directly. Every write, seek, flush and close is checked.
#pragma once

#include "readfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct OutputFile {
    FILE* stream = nullptr;
    std::string path;           // as given, for messages
    std::string targetPath;     // the file replaced: path with its symbolic links followed
    std::string tempPath;       // the file written; empty when the output is written directly
    bool targetExists = false;  // a regular file stood at targetPath when the output was opened
    dev_t targetDevice = 0;
    ino_t targetInode = 0;
    dev_t device = 0;  // the file written: the temporary file, or the device
    ino_t inode = 0;
    bool failed = false;  // a write, seek or flush failed
    bool kept = false;    // closed successfully: the output is in place
    int signalSlot = -1;  // where the signal handler finds tempPath

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output that was not closed with closeOutput is a failed run's
    // output: its temporary file is removed.
    ~OutputFile();
};

// Opens path for writing (and reading back, as fopen's "wb+" does): a
// fresh temporary file beside the file that path names, created exclusively
// with the permissions the output keeps: those of the file it replaces, or
// for a new output those a newly created file gets (0666 less the umask).
// A device or FIFO is opened directly. False, with errno set, when it cannot
// be opened, also when the existing output is not writable.
bool openOutput(OutputFile& output, const char* path);

// Each returns false, and marks the output failed, when the operation fails.
bool writeOutput(OutputFile& output, const void* data, size_t length);
bool seekOutput(OutputFile& output, int64_t offset, int whence);

// Writes straight to the output's descriptor, past the stream, for blocks
// that a caller lays out on the output's pages itself. The caller flushes
// the stream first (seekOutput to the current position does) and seeks it
// to where these writes ended before using it again.
bool writeOutputDirect(OutputFile& output, const void* data, size_t length);
bool tellOutput(OutputFile& output, int64_t& position);

// Flushes, writes the data through to the disk, closes and renames the
// temporary file onto the output; true only when every earlier operation
// and all of these succeeded. On false the temporary file is removed and
// the previous output stays.
bool closeOutput(OutputFile& output);

// closeOutput for several outputs of one run: each is flushed and closed
// first, and only when all of them are complete are they renamed, one after
// the other with the ending signals held back, so that a signal leaves
// either every previous output or every new one. True only when all of
// this succeeded; on false the outputs not yet renamed are removed (a
// rename that fails after an earlier one succeeded leaves that earlier
// output in place).
bool closeOutputsTogether(const std::vector<OutputFile*>& outputs);

// Closes without checking and removes the temporary file; the output path
// is never touched.
void discardOutput(OutputFile& output);

// True when (device, inode) is the file being written or the existing file
// that the output replaces: keeps a packer from reading its own output.
bool isOutputFile(const OutputFile& output, dev_t device, ino_t inode);

// What an existing output must hold for a run to replace it.
struct OutputFormat {
    const char* kind = "";           // "a map file", "an archive": the refusal names it
    const uint8_t* magic = nullptr;  // the format's first bytes
    size_t magicLength = 0;
    uint64_t exactSize = 0;  // a fixed-size format's size; 0 for any size
    // Decides in place of the magic, for outputs known by more than their
    // first bytes (an image a given program wrote); empty for none.
    std::function<bool(const char* path)> holds;
};

// Checks, before anything is written, that the run may replace what path
// names: it must not be one of the files the run read, and an existing
// non-empty regular file must hold the format. Otherwise prints one of
//   Output <path> is the input <input>
//   <path> exists and is not <kind>; it is left alone (remove it first if it is yours)
// and returns false. A path that does not exist, or names a device, passes.
bool outputMayReplace(const char* path, const OutputFormat& format, const std::vector<ReadFile>& inputs);
