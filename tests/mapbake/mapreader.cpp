#include "mapreader.h"

namespace {

struct Cursor {
    const Bytes& file;
    size_t at = 0;
};

bool takeBlock(Cursor& c, uint32_t length, size_t inflatedLength, Bytes& out, std::string& why,
               const char* what)
{
    if (c.at + length > c.file.size()) {
        why = std::string(what) + ": block runs past the end of the file";
        return false;
    }
    if (!inflateStream(c.file.data() + c.at, length, out)) {
        why = std::string(what) + ": not one complete zlib stream";
        return false;
    }
    if (out.size() != inflatedLength) {
        why = std::string(what) + ": inflates to " + std::to_string(out.size()) + " bytes, not " +
              std::to_string(inflatedLength);
        return false;
    }
    c.at += length;
    return true;
}

}  // namespace

bool readMapFile(const Bytes& file, ReadMap& map, std::string& why)
{
    if (file.size() < 48) {
        why = "shorter than the header";
        return false;
    }
    for (int i = 0; i < 12; ++i)
        map.header[i] = be32(file, 4 * i);
    const uint32_t* h = map.header;
    if (h[0] != 0xFF00E00E) {
        why = "bad magic";
        return false;
    }
    if (h[4] != 8 * h[10]) {
        why = "refTableSize is not 8 x refCount";
        return false;
    }
    Cursor c{file, 48};
    Bytes refs, objects, layers;
    if (!takeBlock(c, h[3], h[2], map.pool, why, "string pool") ||
        !takeBlock(c, h[5], h[4], refs, why, "ref table") ||
        !takeBlock(c, h[9], 16 * size_t{h[8]}, objects, why, "object table") ||
        !takeBlock(c, h[7], 32 * size_t{h[6]}, layers, why, "layer table"))
        return false;
    for (uint32_t i = 0; i < h[10]; ++i)
        map.refs.push_back({be32(refs, 8 * i), be32(refs, 8 * i + 4)});
    for (uint32_t i = 0; i < h[8]; ++i)
        map.objects.push_back({int32_t(be32(objects, 16 * i)), int32_t(be32(objects, 16 * i + 4)),
                               int32_t(be32(objects, 16 * i + 8)), be32(objects, 16 * i + 12)});
    for (uint32_t i = 0; i < h[6]; ++i) {
        ReadLayer l;
        const size_t o = 32 * size_t{i};
        l.width = be32(layers, o);
        l.height = be32(layers, o + 4);
        l.tilesetTileHeight = be32(layers, o + 8);
        l.reserved = be32(layers, o + 12);
        l.tileBlockSize = be32(layers, o + 16);
        l.propertiesRef = be32(layers, o + 20);
        l.mapTileWidth = be32(layers, o + 24);
        l.mapTileHeight = be32(layers, o + 28);
        map.layers.push_back(l);
    }
    for (ReadLayer& l : map.layers) {
        Bytes tiles;
        if (!takeBlock(c, l.tileBlockSize, 4 * size_t{l.width} * l.height, tiles, why, "tile block"))
            return false;
        for (size_t j = 0; j < tiles.size(); j += 4)
            l.tiles.push_back(be32(tiles, j));
    }
    std::vector<uint32_t> blockSizes;
    if (c.at + 8 * map.layers.size() > file.size()) {
        why = "tile property index runs past the end";
        return false;
    }
    for (ReadLayer& l : map.layers) {
        l.tileCount = be32(file, c.at);
        blockSizes.push_back(be32(file, c.at + 4));
        c.at += 8;
    }
    for (size_t i = 0; i < map.layers.size(); ++i) {
        Bytes table;
        ReadLayer& l = map.layers[i];
        if (!takeBlock(c, blockSizes[i], 4 * size_t{l.tileCount}, table, why, "tile property block"))
            return false;
        for (size_t j = 0; j < table.size(); j += 4)
            l.tileProperties.push_back(be32(table, j));
    }
    if (c.at != file.size()) {
        why = "bytes after the last section";
        return false;
    }
    for (const ReadRef& r : map.refs) {
        if (r.keyOffset == 0xFFFFFFFF && r.valueOffset == 0xFFFFFFFF)
            continue;
        if (r.keyOffset >= map.pool.size() || r.valueOffset >= map.pool.size()) {
            why = "a ref points outside the string pool";
            return false;
        }
    }
    if (!map.pool.empty() && map.pool.back() != 0) {
        why = "the string pool does not end with a NUL";
        return false;
    }
    return true;
}

PropertyPairs listAt(const ReadMap& map, uint32_t first)
{
    PropertyPairs pairs;
    for (size_t i = first; i < map.refs.size(); ++i) {
        const ReadRef& r = map.refs[i];
        if (r.keyOffset == 0xFFFFFFFF && r.valueOffset == 0xFFFFFFFF)
            break;
        pairs.emplace_back(reinterpret_cast<const char*>(&map.pool[r.keyOffset]),
                           reinterpret_cast<const char*>(&map.pool[r.valueOffset]));
    }
    return pairs;
}
