// One function per file format: decodes a whole file with the reader
// library, prints a readable summary of it to out (with json, the whole
// decoded content as one JSON document instead), and leaves every
// structural violation found in report for the caller to list. Each returns
// the reader's verdict: true when the file is well formed.
#pragma once

#include <cstdio>

#include "bytes.h"
#include "report.h"

struct ViewOptions {
    bool json = false;
};

bool inspectMapFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report);
bool inspectTableFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report);
bool inspectArchiveFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report);
bool inspectSpriteFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report);
