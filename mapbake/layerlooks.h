// What --details adds to a layer's list after its NAME, TILESET and IMAGE:
// how the editor draws it (offset, opacity, visibility, tint, parallax,
// with the groups around it taken in), and for a layer bound to a tileset
// how its tiles are cut from the tileset's image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <mxml.h>

#include "mapmodel.h"

// Reads a group's looks and lays them over those of the groups around it
// (state.groupLooks), which it then joins. False after its message.
bool enterGroupLooks(ConverterState& state, mxml_node_t* groupElement);

// Leaves the innermost group entered.
void leaveGroupLooks(ConverterState& state);

// Appends OFFSETX, OFFSETY, OPACITY, VISIBLE, TINT, PARALLAXX and
// PARALLAXY where they differ from the editor's defaults: the element's
// own looks with those of the groups around it. False after its message on
// an attribute that is not a number or a colour.
bool appendLayerLooks(ConverterState& state, mxml_node_t* layerElement, const char* what, PropertyList& list);

// Appends TILEWIDTH, TILEHEIGHT and COLUMNS, then SPACING, MARGIN,
// TILEOFFSETX, TILEOFFSETY and TRANSPARENTCOLOR where they apply.
void appendTilesetCut(ConverterState& state, const TilesetRecord& tileset, PropertyList& list);

// A colour as the editor writes it ("#" optional, hexadecimal digits) as
// "#" and lower-case digits: digits is 6 (RRGGBB) or 8 (AARRGGBB), and a
// colour of 6 digits where 8 are asked for is opaque. False after the
// message "<what> has a <role> of "<text>", which is not a colour".
bool readColor(const ConverterState& state, const char* text, const char* what, const char* role,
               size_t digits, std::string& color);
