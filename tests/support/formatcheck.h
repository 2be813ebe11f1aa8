// The tests read every file a program writes with the reader library in
// formats/, which checks every structural rule of the format: these two
// helpers turn what it found into a test failure and into text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "archivefilereader.h"
#include "bytes.h"
#include "report.h"
#include "testsupport.h"

// Every violation of report, one line each: "offset N: what".
std::string describeViolations(const FormatReport& report);

// Decodes file with decode (decodeMapFile, decodeTableFile,
// decodeArchiveFile, decodeSpriteFile) and fails the running test, listing
// every violation, unless the file is well formed and the decoder's verdict
// says so too. Returns what was decoded either way, so the test goes on to
// check its fields.
template <typename Decoded>
Decoded expectWellFormed(const Bytes& file, bool (*decode)(ByteView, Decoded&, FormatReport&))
{
    Decoded decoded;
    FormatReport report;
    const bool verdict = decode(viewOf(file), decoded, report);
    EXPECT_TRUE(wellFormed(report)) << describeViolations(report);
    EXPECT_EQ(verdict, wellFormed(report)) << "the decoder's verdict disagrees with its report";
    return decoded;
}

// The contents an archive entry names, copied out of file; empty when they
// do not lie inside it.
Bytes entryContents(const Bytes& file, const DecodedArchiveEntry& entry);
