/*
 * Adapts the format library to the tests: structural violations become lines of text with their
 * offsets, and property lists are read by first ref.
 */
#include "mapreader.h"

bool readMapFile(const Bytes& file, ReadMap& map, std::string& why)
{
    FormatReport report;
    const bool wellFormedFile = decodeMapFile(viewOf(file), map, report);
    why.clear();
    for (const Violation& v : report.violations)
        why += "offset " + std::to_string(v.offset) + ": " + v.what + "\n";
    return wellFormedFile && wellFormed(report);
}

PropertyPairs listAt(const ReadMap& map, uint32_t first)
{
    return mapPropertyList(map, first);
}
