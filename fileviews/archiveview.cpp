/*
 * Decodes an archive held in memory and prints it to the given stream, as one JSON object or as a
 * text table. The decoder's verdict does not stop the printing: whatever it filled in is shown,
 * and the verdict is returned afterwards.
 */
#include "views.h"

#include "archivefilereader.h"
#include "json.h"

namespace {

// One line per entry, as "tar -tv" lists an archive: size, offset in the
// data area, path.
void printSummary(const DecodedArchive& archive, std::FILE* out)
{
    // Summed in 64 bits because entry sizes are 32-bit: two entries of 2147483648 bytes would wrap
    // a 32-bit total to 0.
    uint64_t dataBytes = 0;
    for (const DecodedArchiveEntry& entry : archive.entries)
        dataBytes += entry.size;
    // The count is the decoded fileCount field, not the number of rows printed below; 1 gives "1
    // file", 0 gives "0 files".
    std::fprintf(out, "archive: %u file%s, %llu bytes of data, archive length %u\n", archive.fileCount,
                 archive.fileCount == 1 ? "" : "s", static_cast<unsigned long long>(dataBytes),
                 archive.archiveLength);
    std::fprintf(out, "%10s %10s  %s\n", "size", "offset", "path");
    for (const DecodedArchiveEntry& entry : archive.entries)
        std::fprintf(out, "%10u %10u  %s\n", entry.size, entry.offset, escapedText(entry.path).c_str());
}

void printJson(const DecodedArchive& archive, std::FILE* out)
{
    JsonWriter json = makeJsonWriter(out);
    jsonBeginObject(json);
    jsonMember(json, "format", "archive");
    jsonMember(json, "magic1", archive.magic1);
    jsonMember(json, "magic2", archive.magic2);
    jsonMember(json, "fileCount", archive.fileCount);
    jsonMember(json, "dataStart", static_cast<int64_t>(archive.dataStart));
    // The key must come directly before the array it names, and each begin needs its matching end
    // before jsonFinish.
    jsonKey(json, "entries");
    jsonBeginArray(json);
    for (const DecodedArchiveEntry& entry : archive.entries) {
        jsonBeginObject(json);
        jsonMember(json, "path", entry.path);
        jsonMember(json, "offset", entry.offset);
        jsonMember(json, "size", entry.size);
        jsonMember(json, "reserved", entry.reserved);
        jsonEndObject(json);
    }
    jsonEndArray(json);
    jsonMember(json, "archiveLength", archive.archiveLength);
    jsonMember(json, "trailerMagic", archive.trailerMagic);
    jsonEndObject(json);
    jsonFinish(json);
}

}  // namespace

bool inspectArchiveFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report)
{
    DecodedArchive archive;
    const bool verdict = decodeArchiveFile(file, archive, report);
    if (options.json)
        printJson(archive, out);
    else
        printSummary(archive, out);
    return verdict;
}
