/*
 * Shows a table file as text or as one JSON document. inspectTableFile fills a DecodedTable, picks
 * the printer from options.json and returns the reader's verdict after printing, so a malformed
 * file is shown as far as it was decoded. The text printer skips the entries of a section whose
 * blocks were not both read; the JSON printer writes whatever entries the section holds without
 * looking at those flags.
 */
#include "views.h"

#include "json.h"
#include "tablefilereader.h"

namespace {

void printSummary(const DecodedTable& table, std::FILE* out)
{
    std::fprintf(out, "table file: %u section%s\n", table.sectionCount, table.sectionCount == 1 ? "" : "s");
    // The loop runs over the sections held in the vector, not up to the sectionCount printed
    // above, so it stays in range when the two differ.
    for (size_t i = 0; i < table.sections.size(); ++i) {
        const DecodedSection& section = table.sections[i];
        // The index length is computed at 12 bytes per entry. entryCount is widened before the
        // multiplication, since 400000000 entries give 4800000000 bytes, more than 32 bits hold.
        std::fprintf(
            out,
            "section %zu \"%s\" at %llu: %u entr%s, strings %u bytes (%u packed), index %llu bytes (%u packed)\n",
            i, escapedText(section.name).c_str(), static_cast<unsigned long long>(section.offset),
            section.entryCount, section.entryCount == 1 ? "y" : "ies", section.stringsLength,
            section.packedStringsLength, static_cast<unsigned long long>(section.entryCount) * 12,
            section.packedIndexLength);
        // Entries need both blocks. When neither was read, the message names the strings block,
        // since stringsRead alone picks the word.
        if (!section.stringsRead || !section.indexRead) {
            std::fprintf(out, "  (entries not readable: the %s block does not inflate)\n",
                         section.stringsRead ? "index" : "strings");
            continue;
        }
        for (const DecodedTableEntry& entry : section.entries)
            std::fprintf(out, "  \"%s\" = \"%s\"\n", escapedText(entry.key).c_str(),
                         escapedText(entry.value).c_str());
        if (!section.unassigned.empty())
            std::fprintf(out, "  text of no entry: \"%s\"\n", escapedText(section.unassigned).c_str());
    }
}

void printJson(const DecodedTable& table, std::FILE* out)
{
    JsonWriter json = makeJsonWriter(out);
    jsonBeginObject(json);
    jsonMember(json, "format", "table");
    jsonMember(json, "magic", table.magic);
    jsonMember(json, "sectionCount", table.sectionCount);
    jsonKey(json, "sections");
    jsonBeginArray(json);
    for (const DecodedSection& section : table.sections) {
        jsonBeginObject(json);
        jsonMember(json, "offset", static_cast<int64_t>(section.offset));
        jsonMember(json, "name", section.name);
        jsonMember(json, "entryCount", section.entryCount);
        jsonMember(json, "packedStringsLength", section.packedStringsLength);
        jsonMember(json, "stringsLength", section.stringsLength);
        jsonMember(json, "packedIndexLength", section.packedIndexLength);
        jsonKey(json, "entries");
        jsonBeginArray(json);
        for (const DecodedTableEntry& entry : section.entries) {
            jsonBeginObject(json);
            jsonMember(json, "keyHash", entry.keyHash);
            jsonMember(json, "keyOffset", entry.keyOffset);
            jsonMember(json, "valueOffset", entry.valueOffset);
            jsonMember(json, "key", entry.key);
            jsonMember(json, "value", entry.value);
            jsonEndObject(json);
        }
        jsonEndArray(json);
        // Written even when it is empty, unlike the summary's line, so that section objects have
        // the same members.
        jsonMember(json, "unassigned", section.unassigned);
        jsonEndObject(json);
    }
    jsonEndArray(json);
    jsonEndObject(json);
    jsonFinish(json);
}

}  // namespace

bool inspectTableFile(ByteView file, const ViewOptions& options, std::FILE* out, FormatReport& report)
{
    DecodedTable table;
    const bool verdict = decodeTableFile(file, table, report);
    if (options.json)
        printJson(table, out);
    else
        printSummary(table, out);
    return verdict;
}
