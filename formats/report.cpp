/*
 * Builds the entries of a report and limits how many similar faults are listed: admitFault is
 * asked per fault, and reportUnlisted sums up the remainder once its count is final.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "diagnostics.h"

void addViolation(FormatReport& report, uint64_t offset, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string what = formattedText(format, args);
    va_end(args);
    report.violations.push_back(Violation{offset, std::move(what)});
}

bool admitFault(FaultLimit& limit)
{
    // With a cap of 20, 23 faults return true 20 times and leave unlisted at 3.
    if (limit.listed < kListedFaultsPerTable) {
        ++limit.listed;
        return true;
    }
    ++limit.unlisted;
    return false;
}

void reportUnlisted(FormatReport& report, const FaultLimit& limit, uint64_t offset, const char* table)
{
    if (limit.unlisted > 0)
        addViolation(report, offset, "%s: %llu more faults like the ones above", table,
                     static_cast<unsigned long long>(limit.unlisted));
}
