// What a format reader found wrong with a file: every violation of a
// structural rule, with the byte offset where it was found. A file is well
// formed when its report holds no violation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linetext.h"

struct Violation {
    uint64_t offset;   // from the start of the file
    std::string what;  // one line, no line break
};

struct FormatReport {
    std::vector<Violation> violations;
};

// Adds one violation, its text formatted as printf does.
void addViolation(FormatReport& report, uint64_t offset, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

inline bool wellFormed(const FormatReport& report)
{
    return report.violations.empty();
}
