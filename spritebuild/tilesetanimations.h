// The tile animations of a tileset saved by the Tiled editor: each tile with
// an animation is one direction, its frames the tiles it shows for their
// durations. A tile's int property "direction" (0 to 31) places it; the
// other animated tiles take, in tile id order, the lowest directions that no
// tile claims. The cells are the tiles of the tileset's one image.
#pragma once

#include "gridsheet.h"
#include "spriteformat.h"

#include <mxml.h>

// Fills sprite from its defaults and the animations of the tileset in the
// loaded document root. False, after one message naming inputName, when
// the document is not a tileset or its animations do not fit the record.
// With layout, the tiles may lie apart on the image (spacing and margin)
// or each on an image of its own (a collection): layout gets the images,
// read from inputName's folder, and where each played tile lies, and the
// frames' cells index layout's frames; the name and the cell size are left
// to the grid.
bool readTilesetAnimations(mxml_node_t* root, const char* inputName, SpriteFile& sprite,
                           SheetSources* layout = nullptr);
