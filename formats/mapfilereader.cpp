/*
 * Decodes a map file into a DecodedMap and then checks how its parts refer to each other. The
 * sections carry lengths but no offsets, so readSections must walk them in file order with one
 * cursor, and a section that cannot be located ends the walk. The compressed ones go through
 * readBlock. The check functions run afterwards on whatever was decoded, relying on read flags and
 * empty vectors to pass over what is absent. Faults that can repeat go through a FaultLimit, with
 * admitFault asked before a violation is added and reportUnlisted called after the loop.
 */
#include "mapfilereader.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "bigendian.h"

namespace {

constexpr uint64_t kHeaderSize = sizeof(MapHeader);
constexpr uint64_t kObjectEntrySize = sizeof(MapObjectEntry);
constexpr uint64_t kLayerEntrySize = sizeof(MapLayerEntry);
constexpr uint64_t kIndexEntrySize = sizeof(MapTilePropertyIndexEntry);

// a x b, or UINT64_MAX when that does not fit: no block can inflate to so
// much, so the inflation fails instead of the arithmetic wrapping.
uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    // Dividing first tests for overflow without causing it; the test for 0 guards the division.
    if (a != 0 && b > UINT64_MAX / a)
        return UINT64_MAX;
    return a * b;
}

// After beyondEnd the cursor has not moved and the section has no place. After damaged the cursor
// is past the block, so the walk can go on, but out is empty. Only read leaves bytes in out.
enum class BlockResult { beyondEnd, damaged, read };

// Locates the block of length bytes at the cursor and inflates it to
// exactly expected bytes. Only a block that runs past the end of the file
// leaves the sections after it unlocated; a block that does not inflate is
// skipped by its length.
BlockResult readBlock(ByteView file, uint64_t& cursor, uint64_t length, uint64_t expected,
                      const std::string& name, MapSection& section, std::vector<uint8_t>& out,
                      FormatReport& report, FaultLimit* faults = nullptr)
{
    // Callers reuse one buffer for several blocks, so it is emptied before the first return;
    // otherwise a failed block would seem to hold the bytes of the one before.
    out.clear();
    if (!hasBytes(file, cursor, length)) {
        addViolation(report, cursor,
                     "%s of %" PRIu64 " bytes runs past the end of the file (%" PRIu64 " bytes left)",
                     name.c_str(), length, file.size - std::min<uint64_t>(cursor, file.size));
        return BlockResult::beyondEnd;
    }
    // The place is recorded before inflation, so a damaged block still has an offset to report;
    // its read flag stays false.
    section.offset = cursor;
    section.length = length;
    cursor += length;
    // inflateExactly adds one to the length it is given, so the limit stops at SIZE_MAX - 1 to
    // keep that sum from wrapping.
    const size_t limit = static_cast<size_t>(std::min<uint64_t>(expected, SIZE_MAX - 1));
    const InflateOutcome outcome = inflateExactly(subView(file, section.offset, length), limit, out);
    // An expected length above the limit is refused even when the stream inflated to exactly the
    // limit; that case is described as too short.
    if (outcome != InflateOutcome::ok || expected > limit) {
        if (!faults || admitFault(*faults))
            addViolation(
                report, section.offset, "%s %s (%" PRIu64 " bytes expected)", name.c_str(),
                describeInflateOutcome(outcome == InflateOutcome::ok ? InflateOutcome::tooShort : outcome),
                expected);
        // inflateExactly empties out only for a stream that is too long. Clearing it here keeps
        // partial output of the other failures from being decoded as records.
        out.clear();
        return BlockResult::damaged;
    }
    section.read = true;
    return BlockResult::read;
}

// The offset is not checked: the four bytes from it on must exist. Callers derive their offsets
// from the size of the same vector.
uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    return loadBigEndian32(&bytes[offset]);
}

std::vector<uint32_t> wordsOf(const std::vector<uint8_t>& bytes)
{
    // The division drops a remainder of fewer than four bytes, and an empty block gives an empty
    // list.
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = wordAt(bytes, 4 * i);
    return words;
}

// The caller has checked that the whole header is there, so the results of the reads are not
// tested. A wrong value is reported and the remaining checks still run.
void readHeader(ByteView file, DecodedMap& map, FormatReport& report)
{
    for (int i = 0; i < kHeaderWords; ++i)
        bigEndian32At(file, 4 * uint64_t(i), map.header[i]);
    map.headerRead = true;
    const uint32_t* h = map.header;
    if (h[kMagicWord] != kMapMagic)
        addViolation(report, 0, "magic is 0x%08" PRIX32 ", not 0x%08" PRIX32, h[kMagicWord], kMapMagic);
    if (h[kOrientationWord] != kOrthogonal && h[kOrientationWord] != kNotOrthogonal)
        addViolation(report, offsetof(MapHeader, orientation),
                     "orientation is 0x%08" PRIX32 ", neither 0x%08" PRIX32 " (orthogonal) nor 0x%08" PRIX32,
                     h[kOrientationWord], kOrthogonal, kNotOrthogonal);
    // The product is taken in 64 bits. In 32 bits, a refCount of 0x20000000 times 8 would wrap to
    // 0 and match a refTableSize of 0.
    if (uint64_t{h[kRefTableSizeWord]} != kRefEntrySize * uint64_t{h[kRefCountWord]})
        addViolation(report, offsetof(MapHeader, refTableSize),
                     "refTableSize is %" PRIu32 ", not 8 x refCount (%" PRIu64 ")", h[kRefTableSizeWord],
                     kRefEntrySize * uint64_t{h[kRefCountWord]});
    // The tile property index alone takes 8 bytes per layer, uncompressed.
    if (kIndexEntrySize * uint64_t{h[kLayerCountWord]} > file.size)
        addViolation(report, offsetof(MapHeader, layerCount),
                     "layerCount %" PRIu32 " needs a tile property index of %" PRIu64
                     " bytes, more than the file's %zu bytes",
                     h[kLayerCountWord], kIndexEntrySize * uint64_t{h[kLayerCountWord]}, file.size);
}

void decodeRefs(const std::vector<uint8_t>& bytes, DecodedMap& map)
{
    map.refs.resize(bytes.size() / kRefEntrySize);
    for (size_t i = 0; i < map.refs.size(); ++i)
        map.refs[i] = MapRef{wordAt(bytes, kRefEntrySize * i + offsetof(MapRefEntry, keyOffset)),
                             wordAt(bytes, kRefEntrySize * i + offsetof(MapRefEntry, valueOffset))};
    // nextTerminator gives, for a ref, the index of the first terminator pair at or after it, or
    // the number of refs when there is none. Later checks can then tell whether a list ends with
    // one lookup instead of a scan.
    map.nextTerminator.resize(map.refs.size());
    uint32_t next = static_cast<uint32_t>(map.refs.size());
    // Walks backwards so that the nearest terminator is already known. For the refs pair,
    // terminator, pair, the result is 1, 1, 3, where 3 equals the table's size and so marks an
    // unended list.
    for (size_t i = map.refs.size(); i-- > 0;) {
        if (isTerminatorRef(map.refs[i]))
            next = static_cast<uint32_t>(i);
        map.nextTerminator[i] = next;
    }
}

void decodeObjects(const std::vector<uint8_t>& bytes, DecodedMap& map)
{
    map.objects.resize(bytes.size() / kObjectEntrySize);
    for (size_t i = 0; i < map.objects.size(); ++i) {
        const size_t at = kObjectEntrySize * i;
        MapObject& o = map.objects[i];
        // The stored words are unsigned; the casts turn 0xFFFFFFFF into -1, the value that
        // checkObjects accepts as a layer index beside the real ones.
        o.x = static_cast<int32_t>(wordAt(bytes, at + offsetof(MapObjectEntry, x)));
        o.y = static_cast<int32_t>(wordAt(bytes, at + offsetof(MapObjectEntry, y)));
        o.layerIndex = static_cast<int32_t>(wordAt(bytes, at + offsetof(MapObjectEntry, layerIndex)));
        o.propertiesRef = wordAt(bytes, at + offsetof(MapObjectEntry, propertiesRef));
    }
}

// Fills in just the fields of the layer table. The tiles, the tile properties and their offsets
// are added by readSections as it reaches those blocks.
void decodeLayers(const std::vector<uint8_t>& bytes, DecodedMap& map)
{
    map.layers.resize(bytes.size() / kLayerEntrySize);
    for (size_t i = 0; i < map.layers.size(); ++i) {
        const size_t at = kLayerEntrySize * i;
        MapLayer& l = map.layers[i];
        l.width = wordAt(bytes, at + offsetof(MapLayerEntry, width));
        l.height = wordAt(bytes, at + offsetof(MapLayerEntry, height));
        l.tilesetTileHeight = wordAt(bytes, at + offsetof(MapLayerEntry, tilesetTileHeight));
        l.reserved = wordAt(bytes, at + offsetof(MapLayerEntry, reserved));
        l.tileBlockSize = wordAt(bytes, at + offsetof(MapLayerEntry, tileBlockSize));
        l.propertiesRef = wordAt(bytes, at + offsetof(MapLayerEntry, propertiesRef));
        l.mapTileWidth = wordAt(bytes, at + offsetof(MapLayerEntry, mapTileWidth));
        l.mapTileHeight = wordAt(bytes, at + offsetof(MapLayerEntry, mapTileHeight));
    }
}

// Every block after the header, and the tile property index, in file
// order, leaving the cursor after the last one.
// False when a section could not be located, so the file's end cannot be
// checked.
bool readSections(ByteView file, DecodedMap& map, uint64_t& cursor, FormatReport& report)
{
    const uint32_t* h = map.header;
    // Shared by the blocks below; its contents must be decoded before the next readBlock call
    // replaces them.
    std::vector<uint8_t> bytes;
    cursor = kHeaderSize;
    if (readBlock(file, cursor, h[kStringPoolBlockSizeWord], h[kStringPoolSizeWord], "string pool block",
                  map.poolBlock, map.pool, report) == BlockResult::beyondEnd)
        return false;
    if (readBlock(file, cursor, h[kRefTableBlockSizeWord], h[kRefTableSizeWord], "ref table block",
                  map.refBlock, bytes, report) == BlockResult::beyondEnd)
        return false;
    // A damaged block arrives here as an empty buffer and gives an empty table; refBlock.read then
    // tells the checks that the table is unknown rather than truly empty.
    decodeRefs(bytes, map);
    if (readBlock(file, cursor, h[kObjectTableBlockSizeWord],
                  kObjectEntrySize * uint64_t{h[kObjectCountWord]}, "object table block", map.objectBlock,
                  bytes, report) == BlockResult::beyondEnd)
        return false;
    decodeObjects(bytes, map);
    const BlockResult layerTable =
        readBlock(file, cursor, h[kLayerTableBlockSizeWord], kLayerEntrySize * uint64_t{h[kLayerCountWord]},
                  "layer table block", map.layerBlock, bytes, report);
    // The layer table holds the lengths of the tile blocks: without it
    // nothing after it can be found.
    if (layerTable != BlockResult::read)
        return false;
    decodeLayers(bytes, map);
    // The header check has already said that so many layers cannot all be
    // in the file; their blocks are not looked for.
    if (kIndexEntrySize * uint64_t{map.layers.size()} > file.size)
        return false;

    FaultLimit tileBlockFaults;
    const uint64_t tileBlocksAt = cursor;
    for (size_t i = 0; i < map.layers.size(); ++i) {
        MapLayer& l = map.layers[i];
        // Four bytes per tile: a layer of 100 x 50 tiles needs 20000 bytes. Width and height come
        // from the file and their product times 4 can exceed 64 bits, hence the saturation.
        const uint64_t expected = saturatingProduct(4, saturatingProduct(l.width, l.height));
        MapSection section;
        const BlockResult result =
            readBlock(file, cursor, l.tileBlockSize, expected, "tile block of layer " + std::to_string(i),
                      section, bytes, report, &tileBlockFaults);
        if (result == BlockResult::beyondEnd)
            return false;
        // readBlock has moved the cursor past the block, damaged or not, so stepping back by its
        // length gives its start.
        l.tileBlockOffset = cursor - l.tileBlockSize;
        l.tilesRead = result == BlockResult::read;
        l.tiles = wordsOf(bytes);
    }
    reportUnlisted(report, tileBlockFaults, tileBlocksAt, "tile blocks");

    const uint64_t indexLength = kIndexEntrySize * map.layers.size();
    // The index is stored uncompressed and read in place. Checking its whole length once means
    // that the word reads in the loop below stay inside the file.
    if (!hasBytes(file, cursor, indexLength)) {
        addViolation(report, cursor,
                     "tile property index of %" PRIu64 " bytes runs past the end of the file (%" PRIu64
                     " bytes left)",
                     indexLength, file.size - std::min<uint64_t>(cursor, file.size));
        return false;
    }
    map.tilePropertyIndex = MapSection{cursor, indexLength, true};
    // The index must be read to its end before the property blocks, because they start after its
    // last record. With 3 layers, the first block begins 24 bytes after the index does.
    for (MapLayer& l : map.layers) {
        bigEndian32At(file, cursor + offsetof(MapTilePropertyIndexEntry, tileCount), l.tileCount);
        bigEndian32At(file, cursor + offsetof(MapTilePropertyIndexEntry, blockSize), l.tilePropertyBlockSize);
        l.indexRead = true;
        cursor += kIndexEntrySize;
    }
    FaultLimit propertyBlockFaults;
    const uint64_t propertyBlocksAt = cursor;
    for (size_t i = 0; i < map.layers.size(); ++i) {
        MapLayer& l = map.layers[i];
        MapSection section;
        // One word per tile counted in the index. The count is widened first, since 0x40000000 x 4
        // no longer fits 32 bits.
        const BlockResult result = readBlock(file, cursor, l.tilePropertyBlockSize, 4 * uint64_t{l.tileCount},
                                             "tile property block of layer " + std::to_string(i), section,
                                             bytes, report, &propertyBlockFaults);
        if (result == BlockResult::beyondEnd)
            return false;
        l.tilePropertyBlockOffset = cursor - l.tilePropertyBlockSize;
        l.tilePropertiesRead = result == BlockResult::read;
        l.tileProperties = wordsOf(bytes);
    }
    reportUnlisted(report, propertyBlockFaults, propertyBlocksAt, "tile property blocks");
    return true;
}

// Every string a ref names starts right after a NUL (or at 0) and ends
// with a NUL inside the pool.
void checkString(const DecodedMap& map, uint64_t lastNul, size_t refIndex, const char* field, uint32_t offset,
                 FaultLimit& limit, FormatReport& report)
{
    // Refs exist only in inflated form and have no place of their own in the file, so violations
    // point at the start of the compressed block.
    const uint64_t at = map.refBlock.offset;
    // This test comes first because the next one reads the pool just before offset, which must be
    // inside it.
    if (offset >= map.pool.size()) {
        if (admitFault(limit))
            addViolation(report, at, "ref %zu: %s offset %" PRIu32 " lies outside the %zu-byte string pool",
                         refIndex, field, offset, map.pool.size());
    } else if (offset > 0 && map.pool[offset - 1] != 0) {
        if (admitFault(limit))
            addViolation(report, at,
                         "ref %zu: %s offset %" PRIu32 " points inside a string, not at its start", refIndex,
                         field, offset);
    } else if (lastNul == UINT64_MAX || offset > lastNul) {
        if (admitFault(limit))
            addViolation(report, at,
                         "ref %zu: %s at offset %" PRIu32 " is not NUL-terminated inside the pool", refIndex,
                         field, offset);
    }
}

void checkRefs(const DecodedMap& map, FormatReport& report)
{
    // Offsets into a pool that was not read would all look wrong, and the damaged block has been
    // reported already.
    if (!map.poolBlock.read || !map.refBlock.read)
        return;
    // UINT64_MAX stands for a pool without a NUL. One value serves all refs: a string that starts
    // at or before the last NUL is ended inside the pool. In a pool of a, NUL, b, c the last NUL
    // is at 1, so the string at 2 is not terminated.
    uint64_t lastNul = UINT64_MAX;
    for (size_t i = map.pool.size(); i-- > 0;) {
        if (map.pool[i] == 0) {
            lastNul = i;
            break;
        }
    }
    if (!map.pool.empty() && map.pool.back() != 0)
        addViolation(report, map.poolBlock.offset, "the string pool does not end with a NUL byte");
    FaultLimit limit;
    for (size_t i = 0; i < map.refs.size(); ++i) {
        const MapRef& r = map.refs[i];
        // A terminator pair names no strings, so its two words are not checked as offsets.
        if (isTerminatorRef(r))
            continue;
        checkString(map, lastNul, i, "key", r.keyOffset, limit, report);
        checkString(map, lastNul, i, "value", r.valueOffset, limit, report);
    }
    reportUnlisted(report, limit, map.refBlock.offset, "ref table");
}

// A list is named by its first ref; it must be one whole run: inside the
// table, right after the terminator pair that ends the run before it, and
// ended by a terminator pair of its own.
void checkList(const DecodedMap& map, uint32_t first, const std::string& owner, uint64_t offset,
               FaultLimit& limit, FormatReport& report)
{
    // Without the ref table, a list cannot be judged; going on would report each one as lying
    // outside an empty table.
    if (!map.refBlock.read)
        return;
    // The order matters: the first test makes the lookups in the other two valid. In a table of
    // pair, terminator, pair, terminator, lists may start at 0 and 2, while 1 is inside the first
    // list. A list that starts on a terminator right after another one is empty and accepted.
    const char* what = nullptr;
    if (first >= map.refs.size())
        what = "lies outside the ref table";
    else if (first > 0 && !isTerminatorRef(map.refs[first - 1]))
        what = "starts inside another list (the ref before it is not a terminator pair)";
    else if (map.nextTerminator[first] == map.refs.size())
        what = "has no terminator pair";
    // what is tested first, so that a sound list does not reach admitFault.
    if (what && admitFault(limit))
        addViolation(report, offset, "%s: list at ref %" PRIu32 " %s (%zu refs)", owner.c_str(), first, what,
                     map.refs.size());
}

void checkObjects(const DecodedMap& map, FormatReport& report)
{
    FaultLimit limit;
    const uint64_t at = map.objectBlock.offset;
    // Taken from the header rather than from map.layers, so the objects can still be checked when
    // the layer table was not read.
    const uint32_t layerCount = map.header[kLayerCountWord];
    for (size_t i = 0; i < map.objects.size(); ++i) {
        const MapObject& o = map.objects[i];
        // The sign is tested before the cast; as an unsigned number, -1 would be far above
        // layerCount.
        if (o.layerIndex < -1 || (o.layerIndex >= 0 && uint32_t(o.layerIndex) >= layerCount)) {
            if (admitFault(limit))
                addViolation(report, at,
                             "object %zu: layer index %" PRId32
                             " is neither -1 nor below layerCount %" PRIu32,
                             i, o.layerIndex, layerCount);
        }
        checkList(map, o.propertiesRef, "object " + std::to_string(i) + " properties", at, limit, report);
    }
    reportUnlisted(report, limit, at, "object table");
}

void checkLayers(const DecodedMap& map, FormatReport& report)
{
    FaultLimit limit;
    const uint64_t at = map.layerBlock.offset;
    const bool orthogonal = map.header[kOrientationWord] == kOrthogonal;
    for (size_t i = 0; i < map.layers.size(); ++i) {
        const MapLayer& l = map.layers[i];
        // Bound inside the loop, since a map without layers has no element 0 to refer to. Layer 0
        // is compared with itself and passes.
        const MapLayer& first = map.layers[0];
        // admitFault stands last in these conditions because it must be asked only once a fault is
        // certain.
        if (l.reserved != 0 && admitFault(limit))
            addViolation(report, at, "layer %zu: reserved word is %" PRIu32 ", not 0", i, l.reserved);
        if (orthogonal && l.tilesetTileHeight != 0 && admitFault(limit))
            addViolation(report, at,
                         "layer %zu: tileset tile height is %" PRIu32 " in an orthogonal map, not 0", i,
                         l.tilesetTileHeight);
        if ((l.mapTileWidth != first.mapTileWidth || l.mapTileHeight != first.mapTileHeight) &&
            admitFault(limit))
            addViolation(report, at,
                         "layer %zu: map tile size %" PRIu32 " x %" PRIu32 " differs from layer 0's %" PRIu32
                         " x %" PRIu32,
                         i, l.mapTileWidth, l.mapTileHeight, first.mapTileWidth, first.mapTileHeight);
        checkList(map, l.propertiesRef, "layer " + std::to_string(i) + " properties", at, limit, report);
    }
    reportUnlisted(report, limit, at, "layer table");
    for (size_t i = 0; i < map.layers.size(); ++i) {
        const MapLayer& l = map.layers[i];
        // A new limit for each layer, so faults in one tile property table do not count against
        // the next. A table that was not read is empty and passes through the loop without effect.
        FaultLimit tileLimit;
        const std::string owner = "layer " + std::to_string(i) + " tile ";
        for (size_t j = 0; j < l.tileProperties.size(); ++j)
            checkList(map, l.tileProperties[j], owner + std::to_string(j), l.tilePropertyBlockOffset,
                      tileLimit, report);
        reportUnlisted(report, tileLimit, l.tilePropertyBlockOffset, "tile property table");
    }
}

}  // namespace

bool decodeMapFile(ByteView file, DecodedMap& map, FormatReport& report)
{
    // Clears what an earlier decode may have left, since tables that are not reached keep their
    // previous contents.
    map = DecodedMap();
    const size_t before = report.violations.size();
    // Returns before readHeader, so headerRead stays false and the caller can tell that the header
    // words hold nothing from the file.
    if (file.size < kHeaderSize) {
        addViolation(report, file.size,
                     "the file is %zu bytes long, shorter than the %" PRIu64 "-byte header", file.size,
                     kHeaderSize);
        return false;
    }
    readHeader(file, map, report);
    uint64_t cursor = kHeaderSize;
    // The end can be judged only after the walk reached it, so readSections must be called first.
    // The cursor then lies within the file and the subtraction cannot wrap.
    if (readSections(file, map, cursor, report) && cursor != file.size)
        addViolation(report, cursor, "%" PRIu64 " bytes after the last section", file.size - cursor);

    // The checks run even when the walk stopped early, so one pass also reports faults in the
    // sections that were decoded.
    checkRefs(map, report);
    FaultLimit headerLimit;
    checkList(map, map.header[kMapPropertiesRefWord], "map properties", offsetof(MapHeader, mapPropertiesRef),
              headerLimit, report);
    checkObjects(map, report);
    checkLayers(map, report);
    return report.violations.size() == before;
}

std::string mapPoolString(const DecodedMap& map, uint32_t offset)
{
    // An offset outside the pool gives an empty string, so a caller cannot tell it from a string
    // that is really empty.
    if (offset >= map.pool.size())
        return std::string();
    const char* start = reinterpret_cast<const char*>(map.pool.data()) + offset;
    // The search is bounded by the pool. Without a NUL the string takes the rest: in a pool of a,
    // b, NUL, c, offset 0 gives ab and offset 3 gives c.
    const void* nul = std::memchr(start, 0, map.pool.size() - offset);
    const size_t length =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - start) : map.pool.size() - offset;
    return std::string(start, length);
}

// Collects pairs from first up to the next terminator or the table's end, without checking that a
// list starts there. Starting in the middle of a list gives its tail, and an index outside the
// table gives no pairs; mapListIsSound tells these cases apart.
MapPropertyList mapPropertyList(const DecodedMap& map, uint32_t first)
{
    MapPropertyList pairs;
    for (size_t i = first; i < map.refs.size() && !isTerminatorRef(map.refs[i]); ++i)
        pairs.emplace_back(mapPoolString(map, map.refs[i].keyOffset),
                           mapPoolString(map, map.refs[i].valueOffset));
    return pairs;
}

bool mapListIsSound(const DecodedMap& map, uint32_t first)
{
    // Applies the same three conditions as checkList, but without reporting. The range test must
    // stay first, since the others index the tables with first; with an empty ref table it makes
    // the result false.
    return first < map.refs.size() && (first == 0 || isTerminatorRef(map.refs[first - 1])) &&
           map.nextTerminator[first] < map.refs.size();
}
