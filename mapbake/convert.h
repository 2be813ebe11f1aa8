// The whole conversion of one TMX document into one map file, and the map
// walk.
#pragma once

#include <string>

#include <mxml.h>

#include "mapmodel.h"
#include "tmxdocument.h"

// The converter's name and version, recorded in the properties of every map
// it writes.
constexpr char kGeneratorName[] = "wimbel-mapbake v.0.1b";

// The output path for one argument: the input path cut at its first ".tmx"
// (wherever it stands), with ".wmap" appended.
std::string outputPathFor(const std::string& inputPath);

// The map element of a loaded document, or null. The node after the root's
// first child is the map element of a document that starts with an XML
// declaration and a line break; when that node is not a map element, the
// root itself or the first "map" element at the document's top level is
// taken instead.
mxml_node_t* findMapElement(mxml_node_t* root);

// Walks one map element into state: orientation, tile size, tilesets,
// layers, object groups and the map's own properties with the generator
// property. False after its message on input the map file cannot be made
// from.
bool readMap(ConverterState& state, mxml_node_t* mapElement);

// The steps of the map walk, which the walk over a loaded map element and
// the walk while the document is read (mapstream.h) take alike.

// The map's attributes: orientation word and tile size. False after its
// message.
bool readMapAttributes(ConverterState& state, mxml_node_t* mapElement);

// Before an ordinary layer: the layer before it is final, so its tiles are
// handed over for compression. False after its message.
bool finishLastLayer(ConverterState& state, mxml_node_t* nextLayer);

// The map's own properties element: its run of refs, closed by the
// generator property and a terminator pair. False after its message.
bool readMapProperties(ConverterState& state, mxml_node_t* propertiesElement);

// The warning for a group that holds count properties (none for 0): a map
// file has no groups to carry them.
void warnOfGroupProperties(const ConverterState& state, mxml_node_t* groupElement, size_t count);

// After the map element's last child: the generator property when the map
// had no properties element, an infinite map's layers placed and its
// objects moved, and the warning for tile objects. False after its message.
bool endMapWalk(ConverterState& state, bool hadProperties);

// A new conversion of the document read from inputPath: the state reset and
// the document recorded among the files read.
void beginConversion(ConverterState& state, const std::string& inputPath);

// After a successful walk: refuses the map under --strict when the walk
// warned, checks that the output may be replaced, makes the
// empty list's ref, reports the ref count and writes the map file. False
// after its message.
bool finishConversion(ConverterState& state, const char* outputPath);

// Converts the document loaded from inputPath (the loader's root, not null)
// and writes the map file to outputPath: finds the map element, walks it,
// reports the ref count and writes the file. False after its message.
bool convertDocument(ConverterState& state, mxml_node_t* root, const std::string& inputPath,
                     const char* outputPath);
