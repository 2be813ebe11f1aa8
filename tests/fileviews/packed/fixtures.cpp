/*
 * Builds the binary inputs of the reader tests in memory. The append helpers add words at the end,
 * and the builders stack them: sectionRecord compresses one section, tableFile joins such records
 * behind a header, and archiveOf lays out directory, data and trailer. Tables and archives use
 * big-endian words, the sprite little-endian ones. The put helpers overwrite words in a finished
 * file, which is how tests damage it.
 */
#include "fixtures.h"

#include <zlib.h>

void appendBe32(Bytes& bytes, uint32_t word)
{
    for (int shift : {24, 16, 8, 0})
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

void appendLe32(Bytes& bytes, uint32_t word)
{
    for (int shift : {0, 8, 16, 24})
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

// Overwrites four bytes in place and never grows the buffer, so offset + 4 must not exceed its
// size.
void putBe32(Bytes& bytes, size_t offset, uint32_t word)
{
    for (unsigned i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(word >> (24 - 8 * i));
}

void putLe32(Bytes& bytes, size_t offset, uint32_t word)
{
    for (unsigned i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

// The lengths are taken from the real blocks, but entryCount is written as given, without
// comparing it to the index, so a test can state a count that disagrees.
Bytes sectionRecord(const std::string& name, uint32_t entryCount, const std::string& strings,
                    const std::vector<IndexWords>& index)
{
    Bytes indexBlock;
    for (const IndexWords& entry : index) {
        appendBe32(indexBlock, entry.keyHash);
        appendBe32(indexBlock, entry.keyOffset);
        appendBe32(indexBlock, entry.valueOffset);
    }
    const Bytes packedStrings = compressLevel9(toBytes(strings));
    const Bytes packedIndex = compressLevel9(indexBlock);
    Bytes record;
    appendBe32(record, entryCount);
    appendBe32(record, static_cast<uint32_t>(packedStrings.size()));
    appendBe32(record, static_cast<uint32_t>(strings.size()));
    appendBe32(record, static_cast<uint32_t>(packedIndex.size()));
    record.insert(record.end(), name.begin(), name.end());
    // Four words take 16 bytes, leaving 32 for the name. A name of up to 31 bytes keeps a closing
    // NUL.
    record.resize(48, 0);
    record.insert(record.end(), packedStrings.begin(), packedStrings.end());
    record.insert(record.end(), packedIndex.begin(), packedIndex.end());
    return record;
}

Bytes tableFile(const std::vector<Bytes>& records)
{
    Bytes file = {0x34, 0x11, 0xBF, 0x00};
    appendBe32(file, static_cast<uint32_t>(records.size()));
    for (const Bytes& record : records)
        file.insert(file.end(), record.begin(), record.end());
    return file;
}

Bytes itemsTable()
{
    using namespace std::string_literals;
    // The literal is split after each \0 because "\012" would be read as one octal escape. Keys
    // start at 0 and 9, values at 6 and 16, and each hash is the sum of the key's bytes: sword
    // gives 115 + 119 + 111 + 114 + 100 = 559.
    return tableFile({sectionRecord("items", 2,
                                    "sword\0"
                                    "12\0"
                                    "shield\0"
                                    "7\0\0"s,
                                    {{559, 0, 6}, {633, 9, 16}})});
}

Bytes archiveOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    Bytes archive = {0x83, 0xB3, 0x66, 0x1B, 0xBB, 0xA7, 0x7A, 0xBC};
    appendBe32(archive, static_cast<uint32_t>(files.size()));
    uint32_t offset = 0;
    for (const auto& file : files) {
        Bytes path = toBytes(file.first);
        path.resize(128, 0);
        archive.insert(archive.end(), path.begin(), path.end());
        // Offsets count from the start of the data area, not of the file, so each is the sum of
        // the sizes before it.
        appendBe32(archive, offset);
        appendBe32(archive, static_cast<uint32_t>(file.second.size()));
        appendBe32(archive, 0);
        offset += static_cast<uint32_t>(file.second.size());
    }
    for (const auto& file : files)
        archive.insert(archive.end(), file.second.begin(), file.second.end());
    // Measured before the trailer is added: 297 for the two-file archive of 305 bytes.
    const uint32_t length = static_cast<uint32_t>(archive.size());
    appendBe32(archive, length);
    appendBe32(archive, 0x83B3661B);
    return archive;
}

Bytes twoFileArchive()
{
    return archiveOf({{"d/a", "abc"}, {"d/b", "xy"}});
}

Bytes heroSprite()
{
    Bytes file;
    appendLe32(file, 0x00FF20EF);
    for (uint32_t word : {0u, 0u, 0u, 0u, 0u, 1u})
        appendLe32(file, word);
    const int32_t frames[2][2][2] = {{{100, 0}, {100, 1}}, {{70, 3}, {50, 0}}};
    const uint32_t counts[2] = {2, 1};
    // All 32 directions store 8 frames of 16 bytes and a count, 132 bytes each, however few frames
    // are in use.
    for (int d = 0; d < 32; ++d) {
        for (int k = 0; k < 8; ++k) {
            int32_t value1 = 50;
            int32_t value2 = 0;
            if (d < 2 && k < 2) {
                value1 = frames[d][k][0];
                value2 = frames[d][k][1];
            }
            for (int32_t word : {value1, value2, 0, 0})
                appendLe32(file, static_cast<uint32_t>(word));
        }
        appendLe32(file, d < 2 ? counts[d] : 0);
    }
    Bytes name = toBytes("hero");
    name.resize(32, 0);
    file.insert(file.end(), name.begin(), name.end());
    appendLe32(file, 24);
    appendLe32(file, 32);
    return file;
}
