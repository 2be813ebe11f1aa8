// mapbake's view of the map file: the layout, and the name the converter
// writes into every map's properties.
#pragma once

#include "../formats/mapformat.h"

constexpr int kLayerHeaderWords = kLayerEntryWords;

constexpr const char* kGeneratorName = "wimbel-mapbake v.0.1b";
