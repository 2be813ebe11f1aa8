// The mapbake tests read map files through the format library, which is
// written from the format and not from the writer: every file the writer's
// tests produce is thereby checked against every structural rule.
#pragma once

#include <string>

#include "mapfilereader.h"
#include "testsupport.h"

using ReadRef = MapRef;
using ReadObject = MapObject;
using ReadLayer = MapLayer;
using ReadMap = DecodedMap;
using PropertyPairs = MapPropertyList;

// Decodes a whole map file; false, with every violation in why, unless the
// file is well formed.
bool readMapFile(const Bytes& file, ReadMap& map, std::string& why);

// The properties of the list that starts at ref index first, up to the first
// terminator pair.
PropertyPairs listAt(const ReadMap& map, uint32_t first);
