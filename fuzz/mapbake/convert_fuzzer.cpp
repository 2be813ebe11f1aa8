// The whole conversion of a TMX document held in memory: loading, the map
// walk with its groups, the readers, object templates, the layer data
// decoders and the writer, which writes a real map file that the map reader
// then decodes; any violation of the map file's rules is a finding. The map
// is walked while the document is read, as mapbake walks it, and again over
// the loaded tree: any difference between the two walks is a finding too. The
// document stands in a folder that holds two templates, chest.tx and
// templates/sign.tx, so that instances of them are read as the editor's
// maps name them; the chest's class property gives instances classes to
// override member by member. The options are taken from the input's
// length: the layer options from its two lowest bits, --strict from the
// next one (a strict conversion that warned must fail and leave the
// previous output as it was), --project, with a project of custom types
// whose classes fill in members, from the fourth, --details from the
// fifth and --turned-tiles from the sixth: the folder also holds tiles.png,
// a tileset image of 2 x 2 tiles of 4 x 4 pixels, which a map can name, and
// every image a run writes must decode. The document is read through a file, as mapbake reads it: while
// walked from a file descriptor, and as a tree from a stream over the
// input's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <mxml.h>

#include "convert.h"
#include "inputs.h"
#include "pngimage.h"
#include "mapfilereader.h"
#include "mapstream.h"
#include "projecttypes.h"
#include "walkcompare.h"

namespace {

void quietXmlErrors(const char*)
{
}

const char kChestTemplate[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template>\n"
    " <object name=\"chest\" type=\"loot\" width=\"16\" height=\"16\">\n"
    "  <properties>\n   <property name=\"gold\" type=\"int\" value=\"10\"/>\n"
    "   <property name=\"lock\" type=\"class\" propertytype=\"Lock\">\n    <properties>\n"
    "     <property name=\"key\" type=\"class\" propertytype=\"Key\">\n      <properties>\n"
    "       <property name=\"color\" value=\"red\"/>\n      </properties>\n     </property>\n"
    "     <property name=\"picks\" type=\"int\" value=\"3\"/>\n    </properties>\n   </property>\n"
    "   <property name=\"note\">two\nlines</property>\n  </properties>\n </object>\n</template>\n";
const char kSignTemplate[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template>\n"
                             " <object name=\"sign\" type=\"info\" gid=\"3\"/>\n</template>\n";

const char kProject[] = R"({"propertyTypes": [
  {"id": 1, "name": "Key", "type": "class", "members": [
    {"name": "color", "type": "string", "value": "grey"},
    {"name": "teeth", "type": "int", "value": 3}]},
  {"id": 2, "name": "Lock", "type": "class", "members": [
    {"name": "key", "type": "class", "propertyType": "Key", "value": {"teeth": 5}},
    {"name": "picks", "type": "int", "value": 1}]},
  {"id": 3, "name": "loot", "type": "class", "useAs": ["object"], "members": [
    {"name": "gold", "type": "int", "value": 1},
    {"name": "lock", "type": "class", "propertyType": "Lock", "value": {}}]}]})";

void writeFile(const std::string& path, const char* text)
{
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

// The map's path: fuzz.tmx in a folder made once, with the templates.
std::string inputPath()
{
    static std::string path = [] {
        char name[] = "/tmp/mapbake-fuzz-map.XXXXXX";
        const std::string folder = mkdtemp(name) ? name : "/tmp";
        mkdir((folder + "/templates").c_str(), 0755);
        writeFile(folder + "/chest.tx", kChestTemplate);
        writeFile(folder + "/templates/sign.tx", kSignTemplate);
        writeFile(folder + "/types.tiled-project", kProject);
        RgbaImage tiles;
        std::vector<uint8_t> png;
        std::string why;
        if (!makeRgbaImage(tiles, 8, 8))
            std::abort();
        for (size_t i = 0; i < tiles.pixels.size(); ++i)
            tiles.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
        if (!encodePng(tiles, "fuzz", png, why))
            std::abort();
        if (FILE* file = std::fopen((folder + "/tiles.png").c_str(), "wb")) {
            std::fwrite(png.data(), 1, png.size(), file);
            std::fclose(file);
        }
        return folder + "/fuzz.tmx";
    }();
    return path;
}

const ProjectTypes* projectTypes()
{
    static ProjectTypes types;
    static const bool loaded = [] {
        const std::string map = inputPath();
        return loadProjectTypes(map.substr(0, map.rfind('/')) + "/types.tiled-project", types);
    }();
    if (!loaded)
        std::abort();
    return &types;
}

// A file of this process's own below /tmp, made once per prefix.
std::string scratchFile(const char* prefix)
{
    std::string name = std::string("/tmp/") + prefix + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd >= 0)
        close(fd);
    return name;
}

// The input written to a file of its own and opened, so that it is read
// from a file descriptor as mapbake reads its map; -1 when that fails.
int inputFile(const uint8_t* data, size_t size)
{
    static const std::string path = scratchFile("mapbake-fuzz-input");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return -1;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        return -1;
    return open(path.c_str(), O_RDONLY);
}

// Beside the map, so that turned images land in the map's folder.
std::string outputPath()
{
    static const std::string path = inputPath().substr(0, inputPath().rfind('/')) + "/fuzz.wmap";
    return path;
}

// A run that reports success must leave a well-formed map file, read back
// as the inspector reads one.
void expectWellFormedMap(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path.c_str(), bytes))
        std::abort();
    DecodedMap map;
    FormatReport report;
    const bool verdict = decodeMapFile(viewOf(bytes), map, report);
    if (verdict && wellFormed(report))
        return;
    printViolations(path.c_str(), report);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mxmlSetErrorCallback(quietXmlErrors);
    // Loaded exactly as mapbake loads documents: from a file, with no top
    // node, so that the XML declaration becomes the root. Mini-XML itself
    // loses nodes on some documents loaded this way (one it rejects, text
    // after the root element); fuzz/lsan.supp keeps those out of the leak
    // reports.
    DocumentHandle root;
    std::vector<uint8_t> bytes(data, data + size);
    if (size > 0) {
        FILE* stream = fmemopen(bytes.data(), size, "r");
        if (!stream)
            std::abort();
        root.reset(loadDocumentFile(stream));
        std::fclose(stream);
    }
    // The options, chosen by the input's length so that every input
    // of the corpus is read with each of them as the fuzzer grows it.
    ConversionOptions options;
    options.tilesetNames = (size & 1) != 0;
    options.splitMixedLayers = (size & 2) != 0;
    options.strict = (size & 4) != 0;
    options.project = (size & 8) != 0 ? projectTypes() : nullptr;
    options.details = (size & 16) != 0;
    options.turnedTiles = (size & 32) != 0;
    ConverterState streamed;
    streamed.options = options;
    const int fd = inputFile(data, size);
    if (fd < 0)
        std::abort();
    MapLoad load = loadAndWalkFile(streamed, fd, inputPath());
    close(fd);
    if (load.loaded != (root != nullptr))
        std::abort();  // both loads must agree on what is XML
    if (!root)
        return 0;
    if (load.walked) {
        mxml_node_t* mapElement = findMapElement(root.get());
        if (!mapElement)
            std::abort();
        ConverterState tree;
        tree.options = options;
        beginConversion(tree, inputPath());
        const bool treeOk = readMap(tree, mapElement);
        if (treeOk != load.ok || !walkDifference(tree, streamed).empty())
            std::abort();
    }
    const std::string out = outputPath();
    std::vector<uint8_t> before;
    if (options.strict && !readWholeFile(out.c_str(), before))
        std::abort();
    const bool converted = convertLoaded(streamed, load, inputPath(), out.c_str());
    if (options.strict && streamed.warningCount > 0) {
        std::vector<uint8_t> after;
        if (converted || !readWholeFile(out.c_str(), after) || after != before)
            std::abort();
    } else if (converted) {
        expectWellFormedMap(out);
        for (const std::string& image : streamed.imagesWritten) {
            RgbaImage decoded;
            std::string why;
            if (!readPngFile(image.c_str(), decoded, why))
                std::abort();
        }
    }
    return 0;
}
