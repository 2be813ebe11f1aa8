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

// With --details an object group is a layer of 0 x 0 tiles that its objects
// belong to: begun before its first object, its list (NAME, its looks,
// DRAWORDER, its own properties) made after its last, once its properties
// elements, wherever they stand among the objects, are all read. Without
// --details both do nothing. False after its message.
void beginObjectGroupLayer(ConverterState& state);
bool finishObjectGroupLayer(ConverterState& state, mxml_node_t* groupElement);
