// The object reader of the map walk: the objects of every object group go,
// in document order, into one object table, each with its position in whole
// tiles, the last layer read before it and its properties, name and type.
#pragma once

#include <mxml.h>

#include "mapmodel.h"

// Each reader returns false, after its message, on input the map file
// cannot be made from.
bool readObjectGroup(ConverterState& state, mxml_node_t* groupElement);
bool readObject(ConverterState& state, mxml_node_t* objectElement);
