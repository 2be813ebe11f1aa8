/*
 * Turns what the reader library found into text for a failing test, and copies an archive entry's
 * contents out only when they lie inside the file.
 */
#include "formatcheck.h"

std::string describeViolations(const FormatReport& report)
{
    std::string text;
    for (const Violation& violation : report.violations)
        text += "offset " + std::to_string(violation.offset) + ": " + violation.what + "\n";
    return text;
}

Bytes entryContents(const Bytes& file, const DecodedArchiveEntry& entry)
{
    if (!entry.contentsInFile)
        return Bytes();
    const ByteView contents = archiveContents(viewOf(file), entry);
    return Bytes(contents.data, contents.data + contents.size);
}
