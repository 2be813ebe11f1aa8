// A map file drawn as the editor draws the map: every layer in layer order,
// its tiles cut from the tileset images the map file names, in the cell
// placement and drawing order of the map's orientation, image layers and
// tile objects included, each layer at its offset with its opacity and
// tint. What the drawing needs beyond the map file's tables (the tileset
// images and how to cut them, the layers' looks, the objects' shapes) comes
// from the entries that mapbake --details writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing.h"
#include "mapfilereader.h"
#include "pngimage.h"

struct RenderOptions {
    uint32_t scale = 1;               // each pixel drawn as scale x scale pixels
    std::vector<std::string> layers;  // only the layers of these names; all when empty
    bool collision = false;           // each cell's collision value drawn over the picture
    // The largest picture drawn, in pixels after scaling: a damaged or
    // hand-made map file may claim a picture of any size.
    uint64_t pixelLimit = uint64_t{1} << 28;
};

// One collision value found and the colour it is drawn in.
struct CollisionColour {
    uint32_t value = 0;
    Colour colour;
    uint64_t cells = 0;
};

struct MapPicture {
    RgbaImage picture;
    std::vector<CollisionColour> legend;  // by value, with --collision
    std::vector<std::string> imagesRead;  // the paths of the images the picture was drawn from
};

// Draws map, decoded from the file mapName names, taking its images
// relative to folder ("" for the current folder). False, with message set
// to the one line (ending in a line feed) that says why, when the map
// cannot be drawn: nothing of a partial picture is kept.
bool renderMap(const DecodedMap& map, const char* mapName, const std::string& folder,
               const RenderOptions& options, MapPicture& result, std::string& message);

// The folder that the IMAGE paths of the map file at path start from: its
// own folder, with a trailing "/"; "" for a path without one.
std::string imageFolderOf(const std::string& path);
