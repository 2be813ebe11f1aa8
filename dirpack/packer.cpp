#include "packer.h"

#include "archiveformat.h"
#include "bigendian.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "inputfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copy chunk: large enough that a big file costs few system calls, small
// enough that the run takes constant, modest memory and the chunk stays in
// the processor's cache between the read and the write.
constexpr size_t copyChunkSize = 128 * 1024;

// The alignment of the chunk's window in memory: a page, and for the size a
// multiple of every usual page size.
constexpr size_t pageSize = 4096;

bool writeHeader(OutputFile& archive, uint32_t fileCount)
{
    ArchiveHeader header{};
    storeBigEndian32(header.magic1, kArchiveMagic1);
    storeBigEndian32(header.magic2, kArchiveMagic2);
    storeBigEndian32(header.fileCount, fileCount);
    return writeOutput(archive, &header, sizeof header);
}

bool reportWriteFailure(const OutputFile& archive)
{
    reportMessage("Unable to write %s\n", archive.path.c_str());
    return false;
}

// Decides what happens to one listed name; false ends the run.
bool planEntry(const SourceListing& source, size_t index, const OutputFile& archive, ArchivePlan& plan)
{
    const DirEntry& entry = source.entries[index];
    plan.uses[index] = EntryUse::notOpened;
    // Checked for every name, before anything is opened: a name that does
    // not fit would give a path without its closing NUL.
    if (pathTooLong(source.directory, entry.name)) {
        reportMessage("Path %s/%s is too long\n", source.directory.c_str(), entry.name.c_str());
        return false;
    }
    // Anything but a regular file (a subdirectory, a FIFO, a device) is never
    // opened, so the run can neither block on it nor descend into it.
    if (!entry.isRegular)
        return true;
    // A regular file that cannot be read fails the run: the archive would
    // lack it. It is opened, not only checked for permission, since some
    // files refuse to be read whatever their mode says. What is opened here
    // is the file measured; the content pass opens it again and checks that
    // it is still this file.
    struct stat opened {};
    int probe = -1;
    if (openRegularDescriptorAt(source.handle.fd, entry.name.c_str(), probe, opened) != OpenResult::opened) {
        // The archive that this run replaces is left out even if it cannot
        // be read.
        struct stat info {};
        if (fstatat(source.handle.fd, entry.name.c_str(), &info, 0) == 0 &&
            isOutputFile(archive, info.st_dev, info.st_ino)) {
            plan.uses[index] = EntryUse::ownOutput;
            return true;
        }
        reportMessage(kUnableToOpenSection, entry.name.c_str());
        return false;
    }
    close(probe);
    // The archive itself, under any name, is never packed into itself.
    if (isOutputFile(archive, opened.st_dev, opened.st_ino)) {
        plan.uses[index] = EntryUse::ownOutput;
        return true;
    }
    const uint64_t size = static_cast<uint64_t>(opened.st_size);
    if (size >= kArchiveFileSizeLimit) {
        reportMessage("File %s is too large (2 GiB or more)\n",
                      joinPath(source.directory, entry.name).c_str());
        return false;
    }
    if (!archiveFits(plan.files.size() + 1, plan.dataSize + size)) {
        reportMessage("Archive %s would be too large (2 GiB or more)\n", archive.path.c_str());
        return false;
    }
    PackedFile packed;
    packed.listingIndex = index;
    packed.offset = static_cast<uint32_t>(plan.dataSize);
    packed.size = static_cast<uint32_t>(size);
    packed.device = opened.st_dev;
    packed.inode = opened.st_ino;
    plan.files.push_back(packed);
    plan.dataSize += size;
    plan.uses[index] = EntryUse::packed;
    return true;
}

bool writeEntry(const SourceListing& source, const PackedFile& packed, OutputFile& archive)
{
    const std::string path = joinPath(source.directory, source.entries[packed.listingIndex].name);
    ArchiveEntry entry{};  // NUL padding and a reserved word of zero
    std::memcpy(entry.path, path.data(), path.size());
    storeBigEndian32(entry.offset, packed.offset);
    storeBigEndian32(entry.size, packed.size);
    return writeOutput(archive, &entry, sizeof entry);
}

// Copies one planned file. The file must still be the one the directory pass
// measured, with the same size, or the entries would not match the data.
bool copyContent(const SourceListing& source, const PackedFile& packed, OutputFile& archive,
                 ChunkWriter& chunk)
{
    const std::string& name = source.entries[packed.listingIndex].name;
    struct stat info {};
    int opened = -1;
    const bool same =
        openRegularDescriptorAt(source.handle.fd, name.c_str(), opened, info) == OpenResult::opened &&
        info.st_dev == packed.device && info.st_ino == packed.inode &&
        static_cast<uint64_t>(info.st_size) == packed.size;
    const Descriptor file(opened);
    // Another file under the name is reported as this one having changed.
    const CopyResult result = same ? copyBytes(file.fd, archive, packed.size, chunk) : CopyResult::endedEarly;
    switch (result) {
    case CopyResult::ok:
        return true;
    case CopyResult::readFailed:
        reportMessage("Unable to read %s\n", joinPath(source.directory, name).c_str());
        return false;
    case CopyResult::endedEarly:
        reportMessage("File %s changed while packing\n", joinPath(source.directory, name).c_str());
        return false;
    case CopyResult::writeFailed:
        break;
    }
    return reportWriteFailure(archive);
}

}  // namespace

bool startArchive(OutputFile& archive, const char* path)
{
    if (!openOutput(archive, path)) {
        reportMessage(kUnableToOpenTarget, path);
        return false;
    }
    // The header is rewritten at the end, so an output that cannot seek (a
    // pipe or FIFO) can never hold an archive; refusing it at once also keeps
    // the run from blocking on a FIFO that nobody reads.
    if (!seekOutput(archive, 0, SEEK_SET) || !writeHeader(archive, 0))
        return reportWriteFailure(archive);
    return true;
}

bool sourceListed(const SourceListing& source)
{
    if (source.opened)
        return true;
    // Each pass reports the directory it cannot list.
    reportMessage(kUnableToOpenDirectory, source.directory.c_str());
    reportMessage(kUnableToOpenDirectory, source.directory.c_str());
    reportMessage(kNoUsableData);
    return false;
}

bool archiveMayReplace(const char* path)
{
    uint8_t magic[offsetof(ArchiveHeader, fileCount)];
    storeBigEndian32(magic + offsetof(ArchiveHeader, magic1), kArchiveMagic1);
    storeBigEndian32(magic + offsetof(ArchiveHeader, magic2), kArchiveMagic2);
    OutputFormat archive;
    archive.kind = "an archive";
    archive.magic = magic;
    archive.magicLength = sizeof magic;
    return outputMayReplace(path, archive, {});
}

SourceListing listSource(const char* directory)
{
    SourceListing source;
    source.directory = directory;
    source.opened = listDirectory(directory, source.entries, source.handle);
    if (!source.opened)
        source.entries.clear();
    return source;
}

bool writeDirectoryPass(const SourceListing& source, OutputFile& archive, ArchivePlan& plan)
{
    plan = ArchivePlan();
    if (!source.opened) {
        reportMessage(kUnableToOpenDirectory, source.directory.c_str());
        return true;
    }
    // Every file is measured and checked against the limits before the first
    // entry is written.
    plan.uses.resize(source.entries.size(), EntryUse::notOpened);
    for (size_t i = 0; i < source.entries.size(); ++i) {
        if (!planEntry(source, i, archive, plan))
            return false;
    }
    for (const PackedFile& packed : plan.files) {
        if (!writeEntry(source, packed, archive))
            return reportWriteFailure(archive);
    }
    return true;
}

bool copyContentPass(const SourceListing& source, OutputFile& archive, const ArchivePlan& plan,
                     uint32_t& copied)
{
    copied = 0;
    if (!source.opened) {
        reportMessage(kUnableToOpenDirectory, source.directory.c_str());
        return true;
    }
    // The stream is flushed and its position taken; the contents then go
    // straight to the descriptor, and the stream is moved past them at the
    // end.
    int64_t position = 0;
    if (!seekOutput(archive, 0, SEEK_CUR) || !tellOutput(archive, position))
        return reportWriteFailure(archive);
    ChunkWriter chunk;
    startChunk(chunk, copyChunkSize, static_cast<uint64_t>(position));
    size_t next = 0;  // the next planned file, in listing order like the entries
    for (size_t i = 0; i < source.entries.size(); ++i) {
        if (plan.uses[i] == EntryUse::notOpened) {
            reportMessage(kUnableToOpenSection, source.entries[i].name.c_str());
        } else if (plan.uses[i] == EntryUse::packed) {
            if (!copyContent(source, plan.files[next], archive, chunk))
                return false;
            ++next;
            ++copied;
        }
    }
    if (!flushChunk(chunk, archive) || !seekOutput(archive, static_cast<int64_t>(chunk.start), SEEK_SET))
        return reportWriteFailure(archive);
    return true;
}

bool finishArchive(OutputFile& archive, const ArchivePlan& plan, uint32_t copied)
{
    if (copied == 0) {
        reportMessage(kNoUsableData);
        discardOutput(archive);
        return false;
    }
    ArchiveTrailer trailer{};
    const uint64_t archiveLength = kArchiveHeaderSize + kArchiveEntrySize * plan.files.size() + plan.dataSize;
    storeBigEndian32(trailer.archiveLength, static_cast<uint32_t>(archiveLength));
    storeBigEndian32(trailer.magic1, kArchiveMagic1);
    const bool written = seekOutput(archive, 0, SEEK_SET) && writeHeader(archive, copied) &&
                         seekOutput(archive, 0, SEEK_END) && writeOutput(archive, &trailer, sizeof trailer);
    if (!written || !closeOutput(archive))
        return reportWriteFailure(archive);
    return true;
}

bool pathTooLong(const std::string& directory, const std::string& name)
{
    return directory.size() + name.size() + 1 >= kArchivePathSize;
}

bool archiveFits(uint64_t fileCount, uint64_t dataSize)
{
    const uint64_t total =
        kArchiveHeaderSize + kArchiveEntrySize * fileCount + dataSize + kArchiveTrailerSize;
    return total < kArchiveSizeLimit;
}

void startChunk(ChunkWriter& chunk, size_t size, uint64_t position)
{
    chunk.storage.assign(size + pageSize, 0);
    const auto address = reinterpret_cast<uintptr_t>(chunk.storage.data());
    chunk.windowOffset = (pageSize - address % pageSize) % pageSize;
    chunk.size = size;
    chunk.start = position;
    chunk.filled = 0;
}

uint8_t* window(ChunkWriter& chunk)
{
    return chunk.storage.data() + chunk.windowOffset;
}

bool flushChunk(ChunkWriter& chunk, OutputFile& archive)
{
    const size_t filled = chunk.filled;
    const size_t from = static_cast<size_t>(chunk.start % chunk.size);
    chunk.filled = 0;
    chunk.start += filled;
    return writeOutputDirect(archive, window(chunk) + from, filled);
}

// Large files go through the window too. The kernel's file-to-file copy
// (copy_file_range) would save the trip through memory, but it copies each
// page of the input onto two pages of the output here, off their alignment,
// and took 1.2 to 1.3 times as long as reading into the window and writing
// it out.
CopyResult copyBytes(int input, OutputFile& archive, uint64_t size, ChunkWriter& chunk)
{
    uint64_t left = size;
    while (left > 0) {
        // The bytes go where the archive position falls in the window, up
        // to its end.
        const size_t at = static_cast<size_t>((chunk.start + chunk.filled) % chunk.size);
        const size_t room = chunk.size - at;
        const size_t want = left < room ? static_cast<size_t>(left) : room;
        const ssize_t got = read(input, window(chunk) + at, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return CopyResult::readFailed;
        if (got == 0)
            return CopyResult::endedEarly;
        chunk.filled += static_cast<size_t>(got);
        left -= static_cast<uint64_t>(got);
        if ((chunk.start + chunk.filled) % chunk.size == 0 && !flushChunk(chunk, archive))
            return CopyResult::writeFailed;
    }
    return CopyResult::ok;
}
