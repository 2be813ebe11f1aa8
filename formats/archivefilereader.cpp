/*
 * Decodes an archive held in memory and checks its structure along the way. decodeArchiveFile
 * reads the header, then the trailer, whose position bounds both the directory and the data area,
 * and then walks the directory with decodeEntry. A running sum of the sizes gives the place where
 * each file's contents must begin. Faults go to the report and decoding carries on where it can;
 * only a file too short for header and trailer ends it early.
 */
#include "archivefilereader.h"

#include <cstring>

#include "archiveformat.h"

namespace {

// Needs the 140 bytes of the record at at to lie inside the file: the path field is read through a
// plain pointer. The caller ensures this by visiting no more records than fit before the trailer.
void decodeEntry(ByteView file, uint64_t at, size_t number, DecodedArchiveEntry& entry, FormatReport& report)
{
    entry.recordOffset = at;
    const char* field = reinterpret_cast<const char*>(file.data + at + offsetof(ArchiveEntry, path));
    const size_t length = strnlen(field, kArchivePathSize);
    entry.path.assign(field, length);
    bigEndian32At(file, at + offsetof(ArchiveEntry, offset), entry.offset);
    bigEndian32At(file, at + offsetof(ArchiveEntry, size), entry.size);
    bigEndian32At(file, at + offsetof(ArchiveEntry, reserved), entry.reserved);
    const std::string path = escapedText(entry.path);
    // A path that fills the field leaves no terminator and no padding, so there is nothing further
    // to check.
    if (length == kArchivePathSize) {
        addViolation(report, at, "entry %zu: the path \"%s\" has no NUL in its %zu bytes", number,
                     path.c_str(), kArchivePathSize);
        return;
    }
    if (length == 0)
        addViolation(report, at, "entry %zu: the path is empty", number);
    // The byte at length is the terminator, so the padding starts one later. For a path of 3
    // bytes, bytes 4 to 127 are checked, and the first one that is not 0 ends the search, giving
    // at most one violation per entry.
    for (size_t i = length + 1; i < kArchivePathSize; ++i) {
        if (field[i] != 0) {
            addViolation(report, at + i, "entry %zu (\"%s\"): byte %zu of the path's NUL padding is not NUL",
                         number, path.c_str(), i);
            break;
        }
    }
}

}  // namespace

bool decodeArchiveFile(ByteView file, DecodedArchive& archive, FormatReport& report)
{
    archive = DecodedArchive();
    const size_t before = report.violations.size();
    // The header words are read before the length check, so a file cut short still shows the ones
    // it holds. A word beyond the end leaves its field at 0.
    bigEndian32At(file, offsetof(ArchiveHeader, magic1), archive.magic1);
    bigEndian32At(file, offsetof(ArchiveHeader, magic2), archive.magic2);
    bigEndian32At(file, offsetof(ArchiveHeader, fileCount), archive.fileCount);
    // From here on the file has at least 20 bytes, so trailerAt is at least 12 and the
    // subtractions from it below cannot wrap.
    if (!hasBytes(file, 0, kArchiveHeaderSize + kArchiveTrailerSize)) {
        addViolation(report, file.size,
                     "the file is %zu bytes, shorter than the 12-byte header and the 8-byte trailer",
                     file.size);
        return false;
    }
    if (archive.magic1 != kArchiveMagic1)
        addViolation(report, offsetof(ArchiveHeader, magic1), "magic 0x%08X is not the archive's 0x%08X",
                     archive.magic1, kArchiveMagic1);
    if (archive.magic2 != kArchiveMagic2)
        addViolation(report, offsetof(ArchiveHeader, magic2),
                     "second magic 0x%08X is not the archive's 0x%08X", archive.magic2, kArchiveMagic2);
    if (file.size >= kArchiveSizeLimit)
        addViolation(report, kArchiveSizeLimit, "the archive is %zu bytes; an archive stays below 2 GiB",
                     file.size);

    // The trailer is the last 8 bytes, wherever the entries say the data
    // area ends.
    const uint64_t trailerAt = file.size - kArchiveTrailerSize;
    bigEndian32At(file, trailerAt + offsetof(ArchiveTrailer, archiveLength), archive.archiveLength);
    bigEndian32At(file, trailerAt + offsetof(ArchiveTrailer, magic1), archive.trailerMagic);
    // With one file of 100 bytes, the header and one entry take 12 + 140 = 152 bytes, trailerAt is
    // 252 and the archive has 260 bytes; archiveLength must then be 252.
    if (archive.archiveLength != trailerAt)
        addViolation(report, trailerAt,
                     "the trailer's archiveLength %u is not %llu, the number of bytes before the trailer",
                     archive.archiveLength, static_cast<unsigned long long>(trailerAt));
    if (archive.trailerMagic != kArchiveMagic1)
        addViolation(report, trailerAt + offsetof(ArchiveTrailer, magic1),
                     "the trailer's magic 0x%08X is not the archive's 0x%08X", archive.trailerMagic,
                     kArchiveMagic1);

    if (archive.fileCount == 0)
        addViolation(report, offsetof(ArchiveHeader, fileCount),
                     "fileCount is 0, but an archive holds at least one file");
    archive.dataStart = kArchiveHeaderSize + kArchiveEntrySize * archive.fileCount;
    const bool directoryFits = archive.dataStart <= trailerAt;
    uint64_t entriesPresent = archive.fileCount;
    if (!directoryFits) {
        // Counts the whole records before the trailer. With trailerAt 300 and fileCount 3, 420
        // bytes are needed but 288 are there, so 288 / 140 = 2 entries are decoded. This also
        // keeps the resize below bounded by the file's size, whatever fileCount says.
        entriesPresent = (trailerAt - kArchiveHeaderSize) / kArchiveEntrySize;
        addViolation(report, offsetof(ArchiveHeader, fileCount),
                     "fileCount %u needs %llu bytes of entries, but only %llu bytes lie before the trailer",
                     archive.fileCount,
                     static_cast<unsigned long long>(kArchiveEntrySize) * archive.fileCount,
                     static_cast<unsigned long long>(trailerAt - kArchiveHeaderSize));
    }

    // Each file follows the one before it in the data area: its offset is
    // the sum of the sizes before it, and the data area holds exactly the
    // sum of all sizes.
    archive.entries.resize(static_cast<size_t>(entriesPresent));
    uint64_t expectedOffset = 0;
    bool dataFits = directoryFits;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        DecodedArchiveEntry& entry = archive.entries[i];
        const uint64_t at = kArchiveHeaderSize + kArchiveEntrySize * i;
        decodeEntry(file, at, i, entry, report);
        // A directory that does not fit leaves no data area to measure against, so contentsOffset
        // stays 0 and contentsInFile stays false.
        if (!directoryFits)
            continue;
        if (entry.offset != expectedOffset)
            addViolation(report, at + offsetof(ArchiveEntry, offset),
                         "entry %zu (\"%s\"): offset %u is not %llu, the sum of the sizes before it", i,
                         escapedText(entry.path).c_str(), entry.offset,
                         static_cast<unsigned long long>(expectedOffset));
        // The contents are located by the sum of the sizes, not by the stored offset; an entry
        // with a wrong offset is reported but still gets the place that the layout gives it.
        entry.contentsOffset = archive.dataStart + expectedOffset;
        if (dataFits && entry.contentsOffset + entry.size <= trailerAt) {
            entry.contentsInFile = true;
        } else if (dataFits) {
            addViolation(report, at + offsetof(ArchiveEntry, size),
                         "entry %zu (\"%s\"): %u bytes from %llu run past the data area, which ends at %llu",
                         i, escapedText(entry.path).c_str(), entry.size,
                         static_cast<unsigned long long>(entry.contentsOffset),
                         static_cast<unsigned long long>(trailerAt));
            // Reports the overrun once. The entries after it keep contentsInFile false without a
            // violation of their own, even those of size 0.
            dataFits = false;
        }
        if (entry.size >= kArchiveFileSizeLimit)
            addViolation(report, at + offsetof(ArchiveEntry, size), "entry %zu: size %u is not below 2 GiB",
                         i, entry.size);
        expectedOffset += entry.size;
    }
    // Leftover bytes make sense only if the files fit. With dataStart 152, sizes adding up to 90
    // and trailerAt 252, the 10 bytes from 242 on are reported.
    if (dataFits && archive.dataStart + expectedOffset < trailerAt)
        addViolation(report, archive.dataStart + expectedOffset,
                     "%llu bytes of the data area belong to no entry",
                     static_cast<unsigned long long>(trailerAt - archive.dataStart - expectedOffset));
    // Compares with the count on entry, so violations that the report already held do not change
    // the verdict.
    return report.violations.size() == before;
}
