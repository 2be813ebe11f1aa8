// Comparing two walks of one map: the walk over a loaded tree and the walk
// while the document is read must leave the same state behind. The fuzz
// harness compares them too, so this header needs nothing of the tests.
#pragma once

#include <string>
#include <vector>

#include "mapmodel.h"

namespace walkcompare {

// Checks two converter states field by field and names the first mismatch in a short text.
// walkDifference goes from the header through tilesets, layers, objects and the string pool to the
// warning count, and returns at the first unequal part, so later differences stay unseen until
// that one is gone. The two helpers compare property lists and cell runs for it. Both states are
// only read.
inline bool sameList(const PropertyList& a, const PropertyList& b)
{
    // Equal indices alone do not prove equal properties; walkDifference also compares refs and
    // poolBytes, which this check relies on.
    return a.indices == b.indices;
}

inline bool sameRuns(const std::vector<CellRun>& a, const std::vector<CellRun>& b)
{
    // Must come before the loop, which indexes b with a's size.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Runs are compared by position, so the same runs in another order count as different.
        if (a[i].column != b[i].column || a[i].row != b[i].row || a[i].length != b[i].length)
            return false;
    }
    return true;
}

}  // namespace walkcompare

// The first difference between two converter states, or empty when they
// agree in everything the map file is written from.
inline std::string walkDifference(const ConverterState& a, const ConverterState& b)
{
    using walkcompare::sameList;
    using walkcompare::sameRuns;
    for (int i = 0; i < kHeaderWords; ++i) {
        if (a.header[i] != b.header[i])
            return "header word " + std::to_string(i);
    }
    if (a.mapTileWidth != b.mapTileWidth || a.mapTileHeight != b.mapTileHeight)
        return "map tile size";
    if (a.tilesets.size() != b.tilesets.size())
        return "tileset count";
    for (size_t i = 0; i < a.tilesets.size(); ++i) {
        const TilesetRecord& x = a.tilesets[i];
        const TilesetRecord& y = b.tilesets[i];
        // The tileProperties sizes are compared here because the loop below indexes y's lists by
        // x's count.
        if (x.firstGid != y.firstGid || x.tileWidth != y.tileWidth || x.tileHeight != y.tileHeight ||
            x.tileCount != y.tileCount || x.name != y.name || x.image != y.image ||
            x.collection != y.collection || x.tilesBeyondCount != y.tilesBeyondCount ||
            x.firstTileBeyondCount != y.firstTileBeyondCount || x.lossReported != y.lossReported ||
            x.tileProperties.size() != y.tileProperties.size())
            return "tileset " + std::to_string(i);
        for (size_t t = 0; t < x.tileProperties.size(); ++t) {
            if (!sameList(x.tileProperties[t], y.tileProperties[t]))
                return "tile properties of tileset " + std::to_string(i);
        }
    }
    // This text also stands for unequal lastLayerParts, so it can appear when both states hold the
    // same number of layers.
    if (a.layers.size() != b.layers.size() || a.lastLayerParts != b.lastLayerParts)
        return "layer count";
    // Positions in the messages count from 0: a mismatch in the second layer gives "layer 1".
    for (size_t i = 0; i < a.layers.size(); ++i) {
        const LayerRecord& x = a.layers[i];
        const LayerRecord& y = b.layers[i];
        if (x.width != y.width || x.height != y.height || x.tilesetIndex != y.tilesetIndex ||
            x.tiles != y.tiles || x.compressedTiles != y.compressedTiles ||
            !sameList(x.properties, y.properties) || !sameRuns(x.runs, y.runs) ||
            !sameRuns(x.collisionRuns, y.collisionRuns) || x.collisionTiles != y.collisionTiles)
            return "layer " + std::to_string(i);
    }
    if (a.objects.size() != b.objects.size())
        return "object count";
    for (size_t i = 0; i < a.objects.size(); ++i) {
        const ObjectRecord& x = a.objects[i];
        const ObjectRecord& y = b.objects[i];
        if (x.x != y.x || x.y != y.y || x.layerIndex != y.layerIndex ||
            !sameList(x.properties, y.properties) || x.pixelX != y.pixelX || x.pixelY != y.pixelY)
            return "object " + std::to_string(i);
    }
    // The pool is compared as a whole before the refs, so equal offsets below then mean equal
    // text.
    if (a.poolBytes != b.poolBytes)
        return "string pool";
    if (a.refs.size() != b.refs.size())
        return "ref count";
    for (size_t i = 0; i < a.refs.size(); ++i) {
        if (a.refs[i].keyOffset != b.refs[i].keyOffset || a.refs[i].valueOffset != b.refs[i].valueOffset)
            return "ref " + std::to_string(i);
    }
    if (!sameList(a.mapProperties, b.mapProperties))
        return "map properties";
    if (a.filesRead.size() != b.filesRead.size())
        return "files read";
    for (size_t i = 0; i < a.filesRead.size(); ++i) {
        // Only the path and its place in the order count here.
        if (a.filesRead[i].path != b.filesRead[i].path)
            return "file read " + std::to_string(i);
    }
    if (a.tileObjectCount != b.tileObjectCount || a.firstTileObject != b.firstTileObject)
        return "tile objects";
    // One text covers the infinite flag, the declared size and the four cover edges, so finite
    // maps can also end here.
    if (a.infinite != b.infinite || a.declaredWidth != b.declaredWidth ||
        a.declaredHeight != b.declaredHeight || a.chunkCover.left != b.chunkCover.left ||
        a.chunkCover.top != b.chunkCover.top || a.chunkCover.right != b.chunkCover.right ||
        a.chunkCover.bottom != b.chunkCover.bottom)
        return "chunk cover";
    // Only the number of warnings is compared, not their wording.
    if (a.warningCount != b.warningCount)
        return "warning count";
    // Each return above gives a non-empty text, so callers can test for agreement with empty().
    return std::string();
}
