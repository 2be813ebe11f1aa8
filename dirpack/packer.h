// The packer: one listing of the source directory, walked twice. The
// directory pass decides which files go into the archive and writes their
// entries; the content pass copies exactly those files, checking that each
// one still has the size its entry records, so the entries and the data
// area always agree.
#pragma once

#include "dirlist.h"
#include "outputfile.h"

#include <cstdint>
#include <string>
#include <vector>

struct SourceListing {
    std::string directory;  // exactly as typed: it is the prefix of every path
    bool opened = false;
    Descriptor handle;  // the directory listed; the files are opened through it
    std::vector<DirEntry> entries;
};

// What the directory pass made of one listed entry.
enum class EntryUse : uint8_t {
    packed,     // has an entry; its contents are copied
    notOpened,  // not a regular file: no entry, reported by the content pass
    ownOutput,  // the archive being written: left out silently
};

struct PackedFile {
    size_t listingIndex = 0;
    uint32_t offset = 0;  // from the start of the data area
    uint32_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

struct ArchivePlan {
    std::vector<EntryUse> uses;     // one per listed entry
    std::vector<PackedFile> files;  // in entry order
    uint64_t dataSize = 0;
};

// Creates or truncates the archive and writes its header with a count of 0.
bool startArchive(OutputFile& archive, const char* path);

// Lists the directory once; a directory that cannot be listed is reported by
// each pass.
SourceListing listSource(const char* directory);

// True when the directory could be listed; otherwise prints what the two
// passes and the empty result would, so that the run ends before the
// archive is touched.
bool sourceListed(const SourceListing& source);

// True when the run may replace what path names: nothing yet, a device, an
// empty file or an archive (otherwise the refusal is printed).
bool archiveMayReplace(const char* path);

// Writes one entry per regular file, in listing order; a regular file that
// cannot be opened ends the run after its message.
bool writeDirectoryPass(const SourceListing& source, OutputFile& archive, ArchivePlan& plan);

// Appends the contents of the planned files; copied counts them.
bool copyContentPass(const SourceListing& source, OutputFile& archive, const ArchivePlan& plan,
                     uint32_t& copied);

// Rewrites the header with the count and appends the trailer, then closes;
// with nothing copied the archive is removed instead.
bool finishArchive(OutputFile& archive, const ArchivePlan& plan, uint32_t copied);

// The path field keeps at least one NUL only while directory, "/" and name
// together stay below its 128 bytes.
bool pathTooLong(const std::string& directory, const std::string& name);

// True when an archive of fileCount entries and dataSize bytes of contents,
// header and trailer included, stays below 2 GiB.
bool archiveFits(uint64_t fileCount, uint64_t dataSize);

// Gathers the contents of consecutive files into chunks that mirror aligned
// windows of the archive: the byte at position p of the archive is held at
// p % size of a window that starts on a page boundary in memory. Many small
// files cost one write per chunk instead of one or more each, every write
// after the first starts on a multiple of size in the archive, and the
// kernel copies each page of memory onto one page of the output, never
// joining two halves. (The data area starts 12 + 140 x count bytes in, so
// without this both the writes and the copies would straddle pages.)
struct ChunkWriter {
    std::vector<uint8_t> storage;  // the window, and the room to align it
    size_t windowOffset = 0;       // where in storage the window begins
    size_t size = 0;               // the window's size, a multiple of 4096
    uint64_t start = 0;            // where in the archive the first byte held lands
    size_t filled = 0;             // bytes held, from window(chunk)[start % size]
};

// Makes chunk an empty window of size bytes (a multiple of 4096) whose next
// byte lands at position in the archive.
void startChunk(ChunkWriter& chunk, size_t size, uint64_t position);

// The first byte of the window.
uint8_t* window(ChunkWriter& chunk);

// Writes out what the chunk holds, straight to the archive's descriptor
// (the caller keeps the stream in step, see writeOutputDirect).
bool flushChunk(ChunkWriter& chunk, OutputFile& archive);

enum class CopyResult { ok, readFailed, endedEarly, writeFailed };

// Appends exactly size bytes read from input to the archive through chunk.
CopyResult copyBytes(int input, OutputFile& archive, uint64_t size, ChunkWriter& chunk);
