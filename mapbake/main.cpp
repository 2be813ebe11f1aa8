// mapbake: converts one TMX map into the game library's map file.
#include <cstdio>
#include <string>

#include "cmdline.h"
#include "convert.h"
#include "depfile.h"
#include "diagnostics.h"
#include "dirlist.h"
#include "frozentexts.h"
#include "mapstream.h"
#include "projecttypes.h"
#include "workpool.h"

namespace {

// Carries one run from command line to exit status. The option table is handed to
// startCommandLine; main then opens the map, loads the project types if a project was named, and
// starts the workers. The walk fills one ConverterState, which convertLoaded turns into the
// output. The dependency file comes last, since it lists what the conversion read and wrote. Once
// the arguments are accepted, any step that fails ends the run with -1.
const CommandSpec kCommand = {
    "mapbake",
    "Usage: %s <TMX file> [Output WMAP]\n",
    "Converts a Tiled TMX map into the game library's map file.",
    "  <TMX file>     the map to read\n"
    "  [Output WMAP]  the map file to write; without it, the TMX path cut at its\n"
    "                 first \".tmx\", with \".wmap\" appended\n",
    1,
    {
        kJobsOption,
        kDepfileOption,
        {"--tileset-names", nullptr,
         "after each layer's NAME, its tileset's name (TILESET) and image (IMAGE)"},
        {"--split-mixed-layers", nullptr,
         "store a layer of several tilesets as one layer per tileset; implies --tileset-names"},
        {"--details", nullptr,
         "also every object's shape, every layer's look, image layers and object groups as "
         "layers, tile animations; implies --tileset-names"},
        {"--turned-tiles", nullptr,
         "bake every flipped or rotated form of a tile the map uses into a new tileset image "
         "beside the map file (OUTPUT-turned-N.png), whose ids the cells (and, with --details, "
         "tile objects) store; a form that cannot be baked warns why; implies --tileset-names"},
        {"--strict", nullptr, "make every warning an error: a map that warns is not converted"},
        {"--project", "FILE", "fill in the defaults of custom types from the editor's project FILE"},
    },
    checkJobsOption,
    // The banner runs into the usage line when the map is missing.
    [](const char* invoked) { reportMessage(kMapbakeUsage, invoked); },
};

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    // argv[1] is read only after this has accepted the arguments; otherwise the status to exit
    // with is already in line.
    if (!startCommandLine(kCommand, argc, argv, line))
        return line.exitStatus;
    const std::string inputPath = argv[1];
    const std::string outputPath = argc >= 3 ? std::string(argv[2]) : outputPathFor(inputPath);

    FileHandle input(std::fopen(inputPath.c_str(), "r"));
    if (!input) {
        reportMessage("Unable to open %s\n", inputPath.c_str());
        return -1;
    }
    // Declared before state, as workers is: locals are destroyed in reverse order, so both outlive
    // the state that points to them.
    ProjectTypes project;
    const char* projectPath = optionValue(line, "--project");
    if (projectPath && !loadProjectTypes(projectPath, project))
        return -1;
    // The workers compress the layers while the rest of the document is
    // still being read.
    WorkPool workers;
    startWorkPool(workers, jobsOption(line));
    ConverterState state;
    state.options.workers = &workers;
    state.options.splitMixedLayers = hasOption(line, "--split-mixed-layers");
    state.options.details = hasOption(line, "--details");
    state.options.turnedTiles = hasOption(line, "--turned-tiles");
    // Records only whether this option itself was given; the options that imply it are not folded
    // in here.
    state.options.tilesetNames = hasOption(line, "--tileset-names");
    state.options.strict = hasOption(line, "--strict");
    // Null rather than an empty ProjectTypes when no project was named, because readProperties
    // resolves class properties whenever this pointer is set.
    state.options.project = projectPath ? &project : nullptr;
    state.options.outputDirectory = directoryOf(outputPath);
    MapLoad load = loadAndWalkFile(state, fileno(input.get()), inputPath);
    if (!convertLoaded(state, load, inputPath, outputPath.c_str()))
        return -1;
    if (const char* depfile = optionValue(line, "--depfile")) {
        // Built only after convertLoaded has succeeded, so filesRead and imagesWritten are
        // complete.
        std::vector<std::string> inputs = {inputPath};
        for (const ReadFile& read : state.filesRead)
            inputs.push_back(read.path);
        std::vector<std::string> targets = {outputPath};
        // The turned-tile images are outputs of the same run, so they stand as targets beside the
        // map file.
        targets.insert(targets.end(), state.imagesWritten.begin(), state.imagesWritten.end());
        if (!writeDepfile(depfile, targets, inputs))
            return -1;
    }
    return 0;
}
