// What --details adds to an object's list after its NAME and TYPE: its id,
// its position in pixels, its shape with its size, rotation and points, the
// tile a tile object shows, a text object's text and whether it is hidden,
// each as the editor holds it, a template's where the instance sets none.
#pragma once

#include <string>

#include <mxml.h>

#include "mapmodel.h"

// The object as the walk found it: its element and, for a template
// instance, the template's object element and the template file's path.
struct ObjectSource {
    mxml_node_t* element = nullptr;
    mxml_node_t* fromTemplate = nullptr;
    std::string templatePath;
};

// Appends the object's entries to its list (no terminator) and remembers
// the refs of X and Y in object. False after its message on an attribute
// that is not a number, a point list without points or with a broken
// pair, a text with markup inside, or a tile of no tileset.
bool appendObjectDetails(ConverterState& state, const ObjectSource& source, ObjectRecord& object);

// An infinite map's objects, once its stored rectangle is known: X and Y
// taken from the rectangle's first cell, column and row.
void shiftObjectDetails(ConverterState& state, int64_t column, int64_t row);
