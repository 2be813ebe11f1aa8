// Walking the map while its document is read. Mini-XML hands every node
// over as it reads it, and the walk keeps only what it has yet to read: the
// top of the document, and one element of the map at a time (a tileset, the
// map's properties, a layer, an object), which is read once it is complete
// and then let go. A layer's tiles are handed over for compression as soon
// as the next ordinary layer begins, while the rest of the document is
// still being read.
//
// The walk reads the elements in the same order and through the same
// readers as the walk over a loaded tree (readMap), with the same messages
// in the same order: they are held until the document has been read, and
// withdrawn for the loader's own message when it is not XML. A document
// whose map element cannot be told from its top alone (no XML declaration,
// or the map tag right after it) is kept whole and walked afterwards.
#pragma once

#include <string>

#include "mapmodel.h"
#include "tmxdocument.h"

struct MapLoad {
    // What the loader kept: the top of the document, or all of it when the
    // map was not walked while read.
    DocumentHandle root;
    // False when the document is empty or Mini-XML rejected it (its
    // diagnostic is on stderr).
    bool loaded = false;
    // The map element was walked while read; ok tells whether that walk
    // succeeded (its messages are on stderr).
    bool walked = false;
    bool ok = false;
};

// Loads the document read from fd (from inputPath, for messages) and walks
// its map into state on the way.
MapLoad loadAndWalkFile(ConverterState& state, int fd, const std::string& inputPath);

// The same for a document in memory.
MapLoad loadAndWalkText(ConverterState& state, const char* text, const std::string& inputPath);

// The conversion after a load: "TMX %s is invalid (empty)" when nothing was
// loaded; the walk over the loaded tree when the map was not walked while
// read; then the map file written to outputPath. False after its message.
bool convertLoaded(ConverterState& state, MapLoad& load, const std::string& inputPath,
                   const char* outputPath);
