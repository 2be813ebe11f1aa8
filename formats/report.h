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

// A badly damaged table of a million entries would give a million lines:
// each kind of fault of a table lists its first faults and counts the rest.
struct FaultLimit {
    size_t listed = 0;
    uint64_t unlisted = 0;
};

constexpr size_t kListedFaultsPerTable = 20;

// True when one more fault is to be listed; counts it otherwise.
bool admitFault(FaultLimit& limit);

// Adds "<table>: N more faults like the ones above" when faults were left
// unlisted.
void reportUnlisted(FormatReport& report, const FaultLimit& limit, uint64_t offset, const char* table);

inline bool wellFormed(const FormatReport& report)
{
    return report.violations.empty();
}
