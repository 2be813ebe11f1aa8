// Turned tiles (--turned-tiles). A map file has no room for the editor's
// flip flags, since the upper bits of a tile word hold its collision value,
// so every turned form of a tile that the map uses becomes a tile of its
// own: the tileset's image is written anew beside the map file with rows
// added below it, one grid place per form, each drawn as the editor draws
// that flip combination, and the cells store their forms' ids. A game then
// draws the map as the editor does and needs no flags.
//
// Forms are numbered per tileset in the order first met: layers in layer
// order, cells row by row. Form k of a tileset gets the id F + k, F being
// the first id whose grid row lies wholly below the original image, so no
// form touches a pixel of it; a collection of images gets one image per
// form instead, its ids following its tile count.
//
// A map file stores a tileset's first tile as 0, which also means an empty
// cell, so a cell that shows it unturned gets a form too: the first tile
// copied unchanged, numbered with the turned forms. A game then draws every
// cell that is not 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "mapmodel.h"

// A cell that may need a form: one whose tile word carried flag bits, or
// one that shows a tileset's first tile; its place among the layer's cells
// and the word as the map gives it.
struct FlaggedCell {
    size_t index = 0;
    uint32_t word = 0;
};

// Cells that keep their tiles unflipped, for one reason: how many, and the
// place of the first.
struct UnturnedCells {
    std::string reason;
    size_t count = 0;
    size_t first = 0;
};

// Gives each flagged cell of a layer bound to tilesetIndex (-1: a layer
// without a tileset) its form's id in tiles, where the form can be baked;
// the others keep their own tile (the flags are cleared already) and are
// counted in unturned by reason, in the order the reasons are first met.
// An empty cell, and on a map that is not hexagonal the 120-degree flag,
// which the editor does not draw there, need no form. A cell showing the
// tileset's first tile unturned takes that tile's own form where it can be
// baked and otherwise stays 0 without a warning, as it is stored without
// --turned-tiles.
void turnLayerCells(ConverterState& state, int32_t tilesetIndex, std::vector<uint32_t>& tiles,
                    const std::vector<FlaggedCell>& flagged, std::vector<UnturnedCells>& unturned);

// A tile object (with --details) that shows tile of tilesetIndex with flag
// bits: true when its turned form can be baked, so that its entries carry
// the form's id as TILE and no FLIP. Reads the tileset's image when it is
// the first form met.
bool objectFormBakes(ConverterState& state, int32_t tilesetIndex, uint32_t tile, uint32_t flags);

// Records that the value of the TILE entry at ref is to become the id of
// that form, which objectFormBakes found can be baked. Objects' forms are
// numbered after every layer's, in object order, by prepareTurnedImages.
void queueObjectForm(ConverterState& state, int32_t ref, int32_t tilesetIndex, uint32_t tile, uint32_t flags);

// How many tiles the tile property table of a tileset holds: its tile
// count, grown to F + the number of forms when it has forms.
uint32_t turnedTableTileCount(const TilesetRecord& tileset);

// The list tile id of tileset's table takes: its own for an id below the
// tile count, its original tile's for a form, none (null) for the ids in
// between.
const PropertyList* turnedTableList(const TilesetRecord& tileset, uint32_t id);

// The images of one conversion's turned forms, made before the map file is
// written and put in place with it. Each is encoded by the conversion's
// workers while they compress the map file's blocks.
struct TurnedImage {
    std::string path;  // beside the map file, as messages name it
    std::future<CompressedBlock> png;
};

// After the walk: the queued tile objects' forms numbered and their TILE
// entries set, each tileset's image with its forms baked and encoded,
// the IMAGE entries of the layers bound to such a tileset pointed at their
// new image, and each image's path checked: none may be a file the
// conversion read, and an existing file is replaced only when mapbake wrote
// it. False after its message; nothing is written then.
bool prepareTurnedImages(ConverterState& state, const char* outputPath, std::vector<TurnedImage>& images);

// Writes the map file (writeMapFile) and images beside it: each image to a
// hidden temporary file first, then the map file, and only once that is in
// place the images renamed onto their paths, so that a failure leaves every
// earlier file as it was. Records the images in state.imagesWritten, then
// removes the stale images of earlier runs onto the same map file: those
// named as its turned images that this run did not write and that mapbake
// wrote. False after its message.
bool writeMapWithTurnedImages(ConverterState& state, const char* outputPath,
                              std::vector<TurnedImage>& images);
