#include "formatcheck.h"

std::string describeViolations(const FormatReport& report)
{
    std::string text;
    for (const Violation& violation : report.violations)
        text += "offset " + std::to_string(violation.offset) + ": " + violation.what + "\n";
    return text;
}
