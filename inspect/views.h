// One function per file format: decodes a whole file with the reader
// library, prints a readable summary of it to out (with json, the whole
// decoded content as one JSON document instead), and leaves every
// structural violation found in report for the caller to list.
#pragma once

#include <cstdio>

#include "bytes.h"
#include "report.h"

struct ViewOptions {
    bool json = false;
};

void inspectMapFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report);
void inspectTableFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report);
void inspectArchiveFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report);
void inspectSpriteFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report);
