/*
 * Packs a hand-built map description into the bytes of a map file. Strings and entry lists from
 * the map, its objects and its layers all go into one shared pool, and the object and layer tables
 * keep only the number of each list's first ref. The pool and refs are therefore compressed only
 * after the last list is added, since the header records their final sizes. After the header come
 * the pool, refs, objects, layers, tile blocks, an uncompressed index and the tile property
 * tables.
 */
#include "mapmaker.h"

#include <zlib.h>

#include "mapformat.h"

namespace {

struct Pool {
    Bytes bytes;
    std::vector<uint32_t> refs;  // key and value offsets, two words a ref
};

uint32_t poolString(Pool& pool, const std::string& text)
{
    // The offset is read before the text goes in. With "ab" first, the next string starts at 3,
    // after the terminating zero.
    const auto at = static_cast<uint32_t>(pool.bytes.size());
    pool.bytes.insert(pool.bytes.end(), text.begin(), text.end());
    pool.bytes.push_back(0);
    return at;
}

// Appends the list's refs and its terminator pair; returns its first ref.
uint32_t addList(Pool& pool, const Entries& entries)
{
    // The terminator counts as a ref, so a list of two entries moves the next list's first ref on
    // by three.
    const auto first = static_cast<uint32_t>(pool.refs.size() / 2);
    for (const auto& [key, value] : entries) {
        pool.refs.push_back(poolString(pool, key));
        pool.refs.push_back(poolString(pool, value));
    }
    pool.refs.push_back(kTerminatorWord);
    pool.refs.push_back(kTerminatorWord);
    return first;
}

Bytes words(const std::vector<uint32_t>& values)
{
    Bytes out;
    // High byte first on every host: 0x01020304 becomes the bytes 1, 2, 3, 4.
    for (uint32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    return out;
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

Bytes makeMapFile(const MadeMap& map)
{
    Pool pool;
    Entries mapEntries = map.entries;
    mapEntries.emplace_back("wmap-generator", "wimbel tests");
    const uint32_t mapList = addList(pool, mapEntries);
    std::vector<uint32_t> objectTable;
    for (const MadeObject& o : map.objects) {
        // Negative numbers keep their bit pattern, so a layerIndex of -1 is stored as 0xFFFFFFFF.
        objectTable.insert(objectTable.end(), {uint32_t(o.x), uint32_t(o.y), uint32_t(o.layerIndex)});
        objectTable.push_back(addList(pool, o.entries));
    }
    std::vector<uint32_t> layerTable, index;
    std::vector<Bytes> tileBlocks, tableBlocks;
    for (const MadeLayer& l : map.layers) {
        const uint32_t list = addList(pool, l.entries);
        std::vector<uint32_t> table;
        for (const Entries& tile : l.tileLists)
            table.push_back(addList(pool, tile));
        tileBlocks.push_back(compressLevel9(words(l.tiles)));
        tableBlocks.push_back(compressLevel9(words(table)));
        layerTable.insert(layerTable.end(),
                          {l.width, l.height, map.orthogonal ? 0 : map.tileHeight, 0,
                           uint32_t(tileBlocks.back().size()), list, map.tileWidth, map.tileHeight});
        index.insert(index.end(), {uint32_t(table.size()), uint32_t(tableBlocks.back().size())});
    }
    // An empty list is just a terminator pair. It has to be added before the refs are compressed
    // and counted.
    const uint32_t emptyList = addList(pool, {});
    (void)emptyList;
    const Bytes poolBlock = compressLevel9(pool.bytes);
    const Bytes refBlock = compressLevel9(words(pool.refs));
    const Bytes objectBlock = compressLevel9(words(objectTable));
    const Bytes layerBlock = compressLevel9(words(layerTable));
    const auto refCount = uint32_t(pool.refs.size() / 2);
    Bytes file = words({kMapMagic, map.orthogonal ? kOrthogonal : kNotOrthogonal, uint32_t(pool.bytes.size()),
                        uint32_t(poolBlock.size()), refCount * 8, uint32_t(refBlock.size()),
                        uint32_t(map.layers.size()), uint32_t(layerBlock.size()),
                        uint32_t(map.objects.size()), uint32_t(objectBlock.size()), refCount, mapList});
    for (const Bytes* block : {&poolBlock, &refBlock, &objectBlock, &layerBlock})
        append(file, *block);
    for (const Bytes& block : tileBlocks)
        append(file, block);
    append(file, words(index));
    for (const Bytes& block : tableBlocks)
        append(file, block);
    return file;
}
