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

// Converts the document loaded from inputPath (the loader's root, not null)
// and writes the map file to outputPath: finds the map element, walks it,
// reports the ref count and writes the file. False after its message.
bool convertDocument(ConverterState& state, mxml_node_t* root, const std::string& inputPath,
                     const char* outputPath);
