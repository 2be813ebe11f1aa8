#include "turnedtiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>

#include "diagnostics.h"
#include "dirlist.h"
#include "layerreader.h"
#include "linetext.h"
#include "mapwriter.h"
#include "outputfile.h"
#include "tilesetreader.h"

namespace {

// The program named in the images' Software text: the mark of an image
// mapbake may replace or remove.
constexpr char kSoftware[] = "mapbake";

// The flip bits of a form: the tile word's top three flags shifted down.
constexpr int kFlipShift = 29;
constexpr uint32_t kFlipHorizontal = kFlipHorizontalBit >> kFlipShift;
constexpr uint32_t kFlipVertical = kFlipVerticalBit >> kFlipShift;
constexpr uint32_t kFlipDiagonal = kFlipDiagonalBit >> kFlipShift;

// Most bytes one turned image may take in memory, well beyond any tileset a
// game draws, so that a grid declared huge cannot make it take gigabytes.
constexpr int64_t kMaxTurnedImageBytes = int64_t{1} << 30;

// The reasons a form cannot be baked, as the warning ends in them.
constexpr char kNotSquare[] = "its tiles are not square";
constexpr char kHexagonalTurn[] =
    "a hexagonal map turns it by 60 or 120 degrees, which no tile of the grid can show";
constexpr char kOutsideImage[] = "the tile lies outside its tileset's image";
constexpr char kNotPng[] = "only PNG images can be turned";
constexpr char kNoImageFile[] = "its tileset's image names no file";
constexpr char kNoTileset[] = "the layer has no tileset";
constexpr char kTooLarge[] = "the image of its tileset's turned forms would be too large";

// Reads one image for turning, once: its pixels with the editor's
// transparent colour made transparent, or the reason it cannot be turned.
// The file is recorded among those read, so the map file and the images
// never replace it and the dependency file names it.
void readTurnSource(ConverterState& state, const ImageSource& source, TurnSource& turn)
{
    if (turn.read)
        return;
    turn.read = true;
    if (source.path.empty()) {
        turn.problem = kNoImageFile;
        return;
    }
    std::string why;
    if (!readPngFile(source.path.c_str(), turn.image, why)) {
        if (why == "not a PNG image") {
            turn.problem = kNotPng;
        } else {
            char text[512];
            std::snprintf(text, sizeof text, "its image \"%s\" cannot be read: %s",
                          escapedText(source.path).c_str(), why.c_str());
            turn.problem = text;
        }
        turn.image = RgbaImage();
    }
    recordReadPath(state.filesRead, source.path);
    if (!turn.problem.empty() || !source.hasTransparentColor)
        return;
    std::vector<uint8_t>& pixels = turn.image.pixels;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (std::equal(source.transparentColor, source.transparentColor + 3, &pixels[i]))
            pixels[i + 3] = 0;
    }
}

// The tiles of the editor's grid along one side of an image: as many as
// fit from the margin on, spacing between them; 0 for a grid that cannot
// be laid out.
int64_t gridCount(int64_t imageSize, int64_t tileSize, int64_t spacing, int64_t margin)
{
    if (tileSize <= 0 || tileSize + spacing <= 0 || margin < 0 || imageSize - margin < tileSize)
        return 0;
    return (imageSize - margin + spacing) / (tileSize + spacing);
}

// The grid of a tileset's image, once it is read: its columns, the ids
// inside it and F.
void layOutGrid(TilesetRecord& tileset)
{
    TurnedForms& turned = tileset.turned;
    const RgbaImage& image = turned.sheet.image;
    const int64_t columns = gridCount(image.width, tileset.tileWidth, tileset.spacing, tileset.margin);
    const int64_t rows = gridCount(image.height, tileset.tileHeight, tileset.spacing, tileset.margin);
    if (columns == 0 || columns * rows > kMaxTilesetTiles)
        return;  // every tile lies outside the grid
    turned.columns = static_cast<int32_t>(columns);
    turned.imageTiles = static_cast<int32_t>(columns * rows);
    // The first row whose top lies at or below the image's bottom edge, so
    // that not even a strip below the last full row is covered...
    const int64_t pitch = int64_t{tileset.tileHeight} + tileset.spacing;
    const int64_t below = int64_t{image.height} - tileset.margin;
    int64_t firstRow = below <= 0 ? 0 : (below + pitch - 1) / pitch;
    // ...and no id of the tile count as the tileset gives it is taken.
    firstRow = std::max<int64_t>(firstRow, (tileset.tileCount + columns - 1) / columns);
    turned.firstId = static_cast<int32_t>(std::min<int64_t>(firstRow * columns, kMaxTilesetTiles));
}

// The id of a tileset's form 0: F, or a collection's tile count.
int64_t firstFormId(const TilesetRecord& tileset)
{
    return tileset.collection ? tileset.tileCount : tileset.turned.firstId;
}

// The height of the image that holds the forms up to id.
int64_t sheetHeightFor(const TilesetRecord& tileset, int64_t id)
{
    const int64_t row = id / tileset.turned.columns;
    const int64_t bottom = tileset.margin + row * (tileset.tileHeight + tileset.spacing) + tileset.tileHeight;
    return std::max<int64_t>(tileset.turned.sheet.image.height, bottom);
}

// The reason tile id cannot be drawn with flips, or null when it can.
const char* turnProblem(ConverterState& state, TilesetRecord& tileset, int32_t id, uint32_t flips)
{
    TurnedForms& turned = tileset.turned;
    const bool diagonal = (flips & kFlipDiagonal) != 0;
    if (tileset.collection) {
        const auto source = tileset.turnSources.find(id);
        if (id < 0 || id >= tileset.tileCount || source == tileset.turnSources.end())
            return kOutsideImage;
        TurnSource& tile = turned.tiles[id];
        readTurnSource(state, source->second, tile);
        if (!tile.problem.empty())
            return tile.problem.c_str();
        if (diagonal && tile.image.width != tile.image.height)
            return kNotSquare;
        return nullptr;
    }
    if (!turned.sheet.read) {
        readTurnSource(state, tileset.imageSource, turned.sheet);
        if (turned.sheet.problem.empty())
            layOutGrid(tileset);
    }
    if (!turned.sheet.problem.empty())
        return turned.sheet.problem.c_str();
    if (diagonal && tileset.tileWidth != tileset.tileHeight)
        return kNotSquare;
    if (id < 0 || id >= turned.imageTiles)
        return kOutsideImage;
    return nullptr;
}

// The id of the form of tile id with flips, numbered when first met; null
// reason when it has one, else why not.
const char* formOf(ConverterState& state, TilesetRecord& tileset, int32_t id, uint32_t flips,
                   uint32_t& formId)
{
    TurnedForms& turned = tileset.turned;
    const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(id)) << 3 | flips;
    const auto known = turned.formOfKey.find(key);
    if (known != turned.formOfKey.end()) {
        formId = static_cast<uint32_t>(firstFormId(tileset) + known->second);
        return nullptr;
    }
    // The first form of a tileset reads its image and lays out its grid.
    if (const char* problem = turnProblem(state, tileset, id, flips))
        return problem;
    const int64_t next = firstFormId(tileset) + static_cast<int64_t>(turned.forms.size());
    if (next >= kMaxTilesetTiles)
        return kTooLarge;
    if (!tileset.collection &&
        sheetHeightFor(tileset, next) * int64_t{turned.sheet.image.width} * 4 > kMaxTurnedImageBytes)
        return kTooLarge;
    turned.formOfKey.emplace(key, static_cast<uint32_t>(turned.forms.size()));
    turned.forms.push_back(key);
    formId = static_cast<uint32_t>(next);
    return nullptr;
}

void countUnturned(std::vector<UnturnedCells>& unturned, const char* reason, size_t index)
{
    for (UnturnedCells& cells : unturned) {
        if (cells.reason == reason) {
            ++cells.count;
            return;
        }
    }
    unturned.push_back(UnturnedCells{reason, 1, index});
}

// Draws tile (width x height pixels at sourceX, sourceY of source) at
// targetX, targetY of target as the editor draws it with flips: turned over
// its main diagonal first, then mirrored left to right, then top to bottom.
void drawTurned(const RgbaImage& source, uint32_t sourceX, uint32_t sourceY, uint32_t width, uint32_t height,
                uint32_t flips, RgbaImage& target, uint32_t targetX, uint32_t targetY)
{
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t fromX = x;
            uint32_t fromY = y;
            if (flips & kFlipVertical)
                fromY = height - 1 - fromY;
            if (flips & kFlipHorizontal)
                fromX = width - 1 - fromX;
            if (flips & kFlipDiagonal)
                std::swap(fromX, fromY);
            const size_t from = (size_t{sourceY + fromY} * source.width + sourceX + fromX) * 4;
            const size_t to = (size_t{targetY + y} * target.width + targetX + x) * 4;
            std::copy(&source.pixels[from], &source.pixels[from] + 4, &target.pixels[to]);
        }
    }
}

// The tileset's image with its forms in the rows below it.
bool bakeSheet(const TilesetRecord& tileset, RgbaImage& baked)
{
    const TurnedForms& turned = tileset.turned;
    const RgbaImage& image = turned.sheet.image;
    const int64_t lastId = int64_t{turned.firstId} + static_cast<int64_t>(turned.forms.size()) - 1;
    if (!makeRgbaImage(baked, image.width, static_cast<uint32_t>(sheetHeightFor(tileset, lastId))))
        return false;
    std::copy(image.pixels.begin(), image.pixels.end(), baked.pixels.begin());
    const uint32_t columns = static_cast<uint32_t>(turned.columns);
    const uint32_t width = static_cast<uint32_t>(tileset.tileWidth);
    const uint32_t height = static_cast<uint32_t>(tileset.tileHeight);
    const uint32_t margin = static_cast<uint32_t>(tileset.margin);
    auto left = [&](uint32_t id) {
        return margin + id % columns * (width + static_cast<uint32_t>(tileset.spacing));
    };
    auto top = [&](uint32_t id) {
        return margin + id / columns * (height + static_cast<uint32_t>(tileset.spacing));
    };
    for (size_t k = 0; k < turned.forms.size(); ++k) {
        const uint32_t tile = static_cast<uint32_t>(turned.forms[k] >> 3);
        const uint32_t flips = static_cast<uint32_t>(turned.forms[k] & 7);
        const uint32_t id = static_cast<uint32_t>(turned.firstId) + static_cast<uint32_t>(k);
        drawTurned(image, left(tile), top(tile), width, height, flips, baked, left(id), top(id));
    }
    return true;
}

// One form of a collection: its tile's image turned.
bool bakeCollectionForm(const TilesetRecord& tileset, uint64_t form, RgbaImage& baked)
{
    const RgbaImage& image = tileset.turned.tiles.at(static_cast<int32_t>(form >> 3)).image;
    if (!makeRgbaImage(baked, image.width, image.height))
        return false;
    drawTurned(image, 0, 0, image.width, image.height, static_cast<uint32_t>(form & 7), baked, 0, 0);
    return true;
}

// With --details a collection tile's list begins with IMAGE, its own
// image, which a renderer draws it from; a form drawn from its original's
// list would show the tile unturned. So each form gets a list of its own:
// IMAGE naming the form's image, then the original's other entries, the
// same strings.
void giveFormsTheirImages(ConverterState& state, TilesetRecord& tileset,
                          const std::vector<std::string>& names)
{
    TurnedForms& turned = tileset.turned;
    turned.formLists.assign(turned.forms.size(), PropertyList());
    for (size_t k = 0; k < turned.forms.size(); ++k) {
        PropertyList& list = turned.formLists[k];
        appendRef(state, "IMAGE", names[k].c_str(), list);
        const PropertyList& original = tileset.tileProperties[static_cast<size_t>(turned.forms[k] >> 3)];
        size_t index =
            original.indices.empty() ? state.refs.size() : static_cast<size_t>(original.indices.front());
        for (bool first = true; index < state.refs.size(); ++index, first = false) {
            const PropertyRef ref = state.refs[index];
            if (ref.keyOffset == kTerminatorWord && ref.valueOffset == kTerminatorWord)
                break;
            if (first && std::strcmp(&state.poolBytes[ref.keyOffset], "IMAGE") == 0)
                continue;
            list.indices.push_back(static_cast<int32_t>(state.refs.size()));
            state.refs.push_back(ref);
        }
        appendRef(state, nullptr, nullptr, list);
    }
}

// The output's path without a final ".wmap": what the images' names begin
// with.
std::string imageStem(const char* outputPath)
{
    std::string stem = outputPath;
    const std::string extension = ".wmap";
    if (stem.size() >= extension.size() &&
        stem.compare(stem.size() - extension.size(), extension.size(), extension) == 0)
        stem.resize(stem.size() - extension.size());
    return stem;
}

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether name is one of the names turned images of the map file stem
// names take: stem-turned-N.png or stem-turned-N-ID.png.
bool isTurnedImageName(const std::string& name, const std::string& stemName)
{
    const std::string prefix = stemName + "-turned-";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    size_t at = prefix.size();
    for (int part = 0; part < 2; ++part) {
        const size_t digits = at;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])))
            ++at;
        if (at == digits)
            return false;
        if (name.compare(at, std::string::npos, ".png") == 0)
            return true;
        if (part == 1 || at >= name.size() || name[at] != '-')
            return false;
        ++at;
    }
    return false;
}

// Removes what earlier runs onto the same map file wrote and this one did
// not: images that no tileset turns any longer. Only images mapbake wrote
// go; anything else of such a name stays.
void removeStaleImages(const ConverterState& state, const char* outputPath)
{
    const std::string stem = imageStem(outputPath);
    const std::string directory = directoryOf(stem);
    std::vector<DirEntry> entries;
    if (!listDirectory(directory.empty() ? "." : directory.c_str(), entries))
        return;
    const std::set<std::string> written(state.imagesWritten.begin(), state.imagesWritten.end());
    for (const DirEntry& entry : entries) {
        if (!entry.isRegular || !isTurnedImageName(entry.name, fileNameOf(stem)))
            continue;
        const std::string path = directory + entry.name;
        if (written.count(path) == 0 && pngFileWrittenBy(path.c_str(), kSoftware))
            std::remove(path.c_str());
    }
}

// The flags of a tile word that the editor draws: the 120-degree flag only
// on a hexagonal map.
uint32_t drawnFlags(const ConverterState& state, uint32_t word)
{
    uint32_t flags = word & kTileFlagBits;
    if (!state.hexagonal)
        flags &= ~kRotated120Bit;
    return flags;
}

// Why drawn flags of a tile cannot become a form whatever the tile: the
// rotations of a hexagonal map; null when they can.
const char* flagsProblem(const ConverterState& state, uint32_t flags)
{
    if (state.hexagonal && (flags & (kRotated120Bit | kFlipDiagonalBit)))
        return kHexagonalTurn;
    return nullptr;
}

}  // namespace

void turnLayerCells(ConverterState& state, int32_t tilesetIndex, std::vector<uint32_t>& tiles,
                    const std::vector<FlaggedCell>& flagged, std::vector<UnturnedCells>& unturned)
{
    for (const FlaggedCell& cell : flagged) {
        if ((cell.word & ~kTileFlagBits) == 0)
            continue;  // an empty cell shows nothing to turn
        const uint32_t flags = drawnFlags(state, cell.word);
        if (flags == 0) {
            // Unturned: only the first tile, stored as 0, needs a form.
            uint32_t formId = 0;
            if (tilesetIndex >= 0 && tiles[cell.index] == 0 &&
                !formOf(state, state.tilesets[static_cast<size_t>(tilesetIndex)], 0, 0, formId))
                tiles[cell.index] = formId;
            continue;
        }
        const char* problem = tilesetIndex < 0 ? kNoTileset : flagsProblem(state, flags);
        uint32_t formId = 0;
        if (!problem) {
            TilesetRecord& tileset = state.tilesets[static_cast<size_t>(tilesetIndex)];
            problem =
                formOf(state, tileset, static_cast<int32_t>(tiles[cell.index]), flags >> kFlipShift, formId);
        }
        if (problem)
            countUnturned(unturned, problem, cell.index);
        else
            tiles[cell.index] = formId;
    }
}

bool objectFormBakes(ConverterState& state, int32_t tilesetIndex, uint32_t tile, uint32_t flags)
{
    flags = drawnFlags(state, flags);
    if (flags == 0 || tilesetIndex < 0 || flagsProblem(state, flags))
        return false;
    TilesetRecord& tileset = state.tilesets[static_cast<size_t>(tilesetIndex)];
    return !turnProblem(state, tileset, static_cast<int32_t>(tile), flags >> kFlipShift);
}

void queueObjectForm(ConverterState& state, int32_t ref, int32_t tilesetIndex, uint32_t tile, uint32_t flags)
{
    state.objectForms.push_back(
        ConverterState::ObjectForm{ref, tilesetIndex, tile, drawnFlags(state, flags)});
}

uint32_t turnedTableTileCount(const TilesetRecord& tileset)
{
    const TurnedForms& turned = tileset.turned;
    if (turned.forms.empty())
        return static_cast<uint32_t>(tileset.tileCount);
    return static_cast<uint32_t>(firstFormId(tileset) + static_cast<int64_t>(turned.forms.size()));
}

const PropertyList* turnedTableList(const TilesetRecord& tileset, uint32_t id)
{
    if (id < static_cast<uint32_t>(tileset.tileCount))
        return &tileset.tileProperties[id];
    const TurnedForms& turned = tileset.turned;
    const uint32_t base = static_cast<uint32_t>(firstFormId(tileset));
    if (id < base)
        return nullptr;
    if (id - base < turned.formLists.size())
        return &turned.formLists[id - base];
    const uint32_t original = static_cast<uint32_t>(turned.forms[id - base] >> 3);
    return original < static_cast<uint32_t>(tileset.tileCount) ? &tileset.tileProperties[original] : nullptr;
}

bool prepareTurnedImages(ConverterState& state, const char* outputPath, std::vector<TurnedImage>& images)
{
    // Objects meet their forms after every layer; a form the layers
    // numbered already keeps its id.
    for (const ConverterState::ObjectForm& object : state.objectForms) {
        TilesetRecord& tileset = state.tilesets[static_cast<size_t>(object.tilesetIndex)];
        uint32_t formId = 0;
        if (!formOf(state, tileset, static_cast<int32_t>(object.tile), object.flags >> kFlipShift, formId))
            replaceRefValue(state, object.ref, std::to_string(formId));
    }
    const std::string stem = imageStem(outputPath);
    const OutputFormat ours = pngOutputFormat("an image mapbake wrote", kSoftware);
    for (size_t n = 0; n < state.tilesets.size(); ++n) {
        TilesetRecord& tileset = state.tilesets[n];
        const TurnedForms& turned = tileset.turned;
        if (turned.forms.empty())
            continue;
        const std::string sheetName = stem + "-turned-" + std::to_string(n);
        for (size_t k = 0; k < (tileset.collection ? turned.forms.size() : 1); ++k) {
            TurnedImage image;
            image.path = sheetName;
            if (tileset.collection)
                image.path += "-" + std::to_string(tileset.tileCount + static_cast<int64_t>(k));
            image.path += ".png";
            if (!outputMayReplace(image.path.c_str(), ours, state.filesRead))
                return false;
            RgbaImage baked;
            const bool made = tileset.collection ? bakeCollectionForm(tileset, turned.forms[k], baked)
                                                 : bakeSheet(tileset, baked);
            if (!made) {
                reportMapError(state, "not enough memory to make the image %s", image.path.c_str());
                return false;
            }
            image.png = compressLater(state, [baked = std::move(baked)]() {
                CompressedBlock block;
                std::string why;
                block.ok = encodePng(baked, kSoftware, block.stream, why);
                return block;
            });
            images.push_back(std::move(image));
        }
        if (tileset.collection) {
            if (state.options.details) {
                std::vector<std::string> names;
                for (size_t k = 0; k < turned.forms.size(); ++k)
                    names.push_back(fileNameOf(sheetName) + "-" +
                                    std::to_string(tileset.tileCount + static_cast<int64_t>(k)) + ".png");
                giveFormsTheirImages(state, tileset, names);
            }
            continue;
        }
        // The layers bound to the tileset are drawn from the new image,
        // named as the map file's folder sees it.
        const std::string imageName = fileNameOf(sheetName) + ".png";
        for (const LayerRecord& layer : state.layers) {
            if (layer.tilesetIndex == static_cast<int32_t>(n) && layer.imageRef >= 0)
                replaceRefValue(state, layer.imageRef, imageName);
        }
    }
    return true;
}

bool writeMapWithTurnedImages(ConverterState& state, const char* outputPath, std::vector<TurnedImage>& images)
{
    // Every image is written and flushed once the map file is written and
    // before it takes its place, so that a full disk or a write error stops
    // the run while the earlier files all stand; the images take their
    // places right after the map file.
    std::deque<OutputFile> outputs;
    const auto writeImages = [&]() {
        for (TurnedImage& image : images) {
            std::vector<uint8_t> png;
            if (!collect(image.png, png)) {
                reportMapError(state, "not enough memory to make the image %s", image.path.c_str());
                return false;
            }
            outputs.emplace_back();
            OutputFile& output = outputs.back();
            if (!openOutput(output, image.path.c_str())) {
                reportMessage("Unable to open %s\n", image.path.c_str());
                return false;
            }
            if (!writeOutput(output, png.data(), png.size()) || !seekOutput(output, 0, SEEK_CUR)) {
                reportMessage("Unable to write %s\n", image.path.c_str());
                return false;
            }
        }
        return true;
    };
    if (!writeMapFile(state, outputPath, writeImages))
        return false;
    for (size_t i = 0; i < images.size(); ++i) {
        if (!closeOutput(outputs[i])) {
            reportMessage("Unable to write %s\n", images[i].path.c_str());
            return false;
        }
        state.imagesWritten.push_back(images[i].path);
    }
    removeStaleImages(state, outputPath);
    return true;
}
