// mapbake: converts one TMX map into the game library's map file.
#include <cstdio>
#include <string>

#include "convert.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "wimbel-mapbake v.0.1b - TMX to map file converter, "
                     "(c) the wimbel developers 2013Usage: %s <TMX file> [Output WMAP]\n",
                     argc > 0 && argv[0] ? argv[0] : "mapbake");
        return -1;
    }
    const std::string inputPath = argv[1];
    const std::string outputPath = argc >= 3 ? std::string(argv[2]) : outputPathFor(inputPath);

    FileHandle input(std::fopen(inputPath.c_str(), "r"));
    if (!input) {
        std::fprintf(stderr, "Unable to open %s\n", inputPath.c_str());
        return -1;
    }
    DocumentHandle root(loadDocumentFile(input.get()));
    if (!root) {
        std::fprintf(stderr, "TMX %s is invalid (empty)\n", inputPath.c_str());
        return -1;
    }

    ConverterState state;
    if (!convertDocument(state, root.get(), inputPath, outputPath.c_str()))
        return -1;
    return 0;
}
