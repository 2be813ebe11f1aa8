#include "tablereader.h"

#include <zlib.h>

namespace {

bool fail(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

}  // namespace

bool readSectionRecord(const Bytes& file, size_t& offset, ReadSection& section, std::string& error)
{
    if (file.size() - offset < 48)
        return fail(error, "section header cut short");
    section.entryCount = be32(file, offset);
    const uint32_t packedStringsLength = be32(file, offset + 4);
    section.stringsLength = be32(file, offset + 8);
    const uint32_t packedIndexLength = be32(file, offset + 12);
    section.nameField.assign(file.begin() + offset + 16, file.begin() + offset + 48);
    if (section.nameField[31] != 0)
        return fail(error, "name not NUL-terminated");
    section.name = std::string(reinterpret_cast<const char*>(section.nameField.data()));
    offset += 48;
    if (file.size() - offset < uint64_t{packedStringsLength} + packedIndexLength)
        return fail(error, "section blocks cut short");
    section.packedStrings.assign(file.begin() + offset, file.begin() + offset + packedStringsLength);
    offset += packedStringsLength;
    section.packedIndex.assign(file.begin() + offset, file.begin() + offset + packedIndexLength);
    offset += packedIndexLength;

    if (!inflateStream(section.packedStrings.data(), section.packedStrings.size(), section.strings))
        return fail(error, "strings block is not one zlib stream");
    if (section.strings.size() != section.stringsLength)
        return fail(error, "strings block length differs from stringsLength");
    if (section.strings.empty() || section.strings.back() != 0)
        return fail(error, "strings block does not end with NUL");
    Bytes index;
    if (!inflateStream(section.packedIndex.data(), section.packedIndex.size(), index))
        return fail(error, "index block is not one zlib stream");
    if (index.size() != uint64_t{section.entryCount} * 12)
        return fail(error, "index block length differs from entryCount * 12");
    section.index.clear();
    for (size_t at = 0; at < index.size(); at += 12) {
        ReadIndexEntry entry;
        entry.keyHash = static_cast<int32_t>(be32(index, at));
        entry.keyOffset = be32(index, at + 4);
        entry.valueOffset = be32(index, at + 8);
        if (entry.keyOffset >= section.stringsLength || entry.valueOffset >= section.stringsLength)
            return fail(error, "index offset outside the strings block");
        section.index.push_back(entry);
    }
    return true;
}

bool readTable(const Bytes& file, ReadTable& table, std::string& error)
{
    if (file.size() < 8)
        return fail(error, "table header cut short");
    table.magic = be32(file, 0);
    table.sectionCount = be32(file, 4);
    if (table.magic != 0x3411BF00)
        return fail(error, "wrong magic");
    table.sections.clear();
    size_t offset = 8;
    for (uint32_t i = 0; i < table.sectionCount; ++i) {
        ReadSection section;
        if (!readSectionRecord(file, offset, section, error))
            return false;
        table.sections.push_back(std::move(section));
    }
    if (offset != file.size())
        return fail(error, "bytes behind the last record");
    return true;
}

std::string stringAt(const Bytes& strings, uint32_t offset)
{
    std::string text;
    for (size_t at = offset; at < strings.size() && strings[at] != 0; ++at)
        text.push_back(static_cast<char>(strings[at]));
    return text;
}

Bytes compressLevel9(const std::string& data)
{
    uLongf length = compressBound(data.size());
    Bytes out(length);
    if (compress2(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9) !=
        Z_OK)
        return {};
    out.resize(length);
    return out;
}
