// wimbel-inspect: shows what a map file, table file, archive or sprite file
// holds and checks every structural rule of its format, or writes an
// archive's files out under a directory.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "bytes.h"
#include "archiveformat.h"
#include "cmdline.h"
#include "diagnostics.h"
#include "extract.h"
#include "tableformat.h"
#include "mapformat.h"
#include "report.h"
#include "spriteformat.h"
#include "views.h"
#include "inputs.h"
#include "render.h"

namespace {

enum class FileFormat { unknown, map, table, archive, sprite };

// The format is told by the magic at offset 0. An archive is known by its
// first magic alone, so that a damaged second magic is reported as a
// violation of the archive rather than as an unknown file.
FileFormat detectFormat(ByteView file)
{
    uint32_t bigEndian = 0;
    uint32_t littleEndian = 0;
    if (!bigEndian32At(file, 0, bigEndian) || !littleEndian32At(file, 0, littleEndian))
        return FileFormat::unknown;
    if (bigEndian == kMapMagic)
        return FileFormat::map;
    if (bigEndian == kTableMagic)
        return FileFormat::table;
    if (bigEndian == kArchiveMagic1)
        return FileFormat::archive;
    if (littleEndian == kSpriteMagic)
        return FileFormat::sprite;
    return FileFormat::unknown;
}

// Each %s is the program name as invoked.
constexpr char kUsage[] =
    "Usage: %s [--json] FILE... | %s --extract DIR ARCHIVE | %s --render OUT.png FILE [SHEET]\n";

const CommandSpec kCommand = {
    "wimbel-inspect",
    kUsage,
    "Shows what a map file, table file, archive or sprite file holds and checks\n"
    "every rule of its format, writes an archive's files out under a directory,\n"
    "or draws a map file or a sprite file as a PNG picture.",
    "  FILE...  the files to inspect; each one's format is told by its magic\n"
    "  ARCHIVE  with --extract, the archive whose files are written\n"
    "  FILE     with --render, a map file converted with mapbake --details (its\n"
    "           images are read relative to its folder), or a sprite file\n"
    "  SHEET    with --render, the sheet image a sprite file is cut from\n",
    1,
    {
        {"--json", nullptr, "print one JSON document per file, one to a line"},
        {"--extract", "DIR", "write the files of ARCHIVE under DIR instead"},
        {"--render", "OUT.png", "draw FILE into the PNG OUT.png: a map as the editor draws it"},
        {"--scale", "N", "with --render, draw each pixel as N x N pixels (1 to 16)"},
        {"--layer", "NAME", "with --render, draw only the layers named NAME (may be given again)"},
        {"--collision", nullptr, "with --render, draw each cell's collision value over the map"},
    },
};

int usage(const char* program)
{
    std::fprintf(stderr, kUsage, program, program, program);
    return -1;
}

bool hasRenderOption(const CommandLine& line)
{
    for (const char* name : {"--scale", "--layer", "--collision"})
        if (hasOption(line, name))
            return true;
    return false;
}

// --render: a map file alone, or a sprite file and the sheet it is cut from.
int render(const char* program, const CommandLine& line, const char* outPath, int argc, char** argv)
{
    RenderOptions options;
    unsigned scale = 1;
    if (!numberOption(line, "--scale", 1, 16, 1, scale))
        return -1;
    options.scale = scale;
    for (const OptionValue& option : line.options)
        if (option.name == "--layer")
            options.layers.push_back(option.value);
    options.collision = hasOption(line, "--collision");
    if (argc < 2 || argc > 3 || hasOption(line, "--json") || hasOption(line, "--extract"))
        return usage(program);
    std::vector<uint8_t> bytes;
    if (!readWholeFile(argv[1], bytes))
        return -1;
    const ByteView file = viewOf(bytes);
    bool drawn = false;
    try {
        switch (detectFormat(file)) {
        case FileFormat::map:
            if (argc != 2)
                return usage(program);
            drawn = renderMapFile(outPath, argv[1], file, options);
            break;
        case FileFormat::sprite:
            if (argc != 3 || options.collision || !options.layers.empty())
                return usage(program);
            drawn = renderSpriteFile(outPath, argv[1], file, argv[2], options);
            break;
        default:
            std::fprintf(stderr, "%s: neither a map file nor a sprite file; nothing drawn\n", argv[1]);
            return -1;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory to draw it\n", argv[1]);
        return -1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output\n", program);
        return -1;
    }
    return drawn ? 0 : -1;
}

// Stands in for the document of a file that could not be decoded, so that
// the documents stay one to a line in the order of the arguments.
void printNoDocument(const ViewOptions& options)
{
    if (options.json)
        std::printf("{\"format\":null}\n");
}

bool inspectBytes(const char* path, ByteView file, const ViewOptions& options, FormatReport& report)
{
    switch (detectFormat(file)) {
    case FileFormat::map:
        inspectMapFile(file, options, stdout, report);
        return true;
    case FileFormat::table:
        inspectTableFile(file, options, stdout, report);
        return true;
    case FileFormat::archive:
        inspectArchiveFile(file, options, stdout, report);
        return true;
    case FileFormat::sprite:
        inspectSpriteFile(file, options, stdout, report);
        return true;
    case FileFormat::unknown:
        break;
    }
    std::fprintf(stderr, "%s: unknown format: no map, table, archive or sprite file magic at offset 0\n",
                 path);
    return false;
}

// Inspects one file: its summary or JSON document to standard output, its
// violations to standard error. True when it was read and is well formed.
bool inspectFile(const char* path, const ViewOptions& options)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        printNoDocument(options);
        return false;
    }
    FormatReport report;
    bool known = false;
    try {
        known = inspectBytes(path, viewOf(bytes), options, report);
    } catch (const std::bad_alloc&) {
        // Lengths are checked against the file, but a block may still
        // inflate to more than this machine holds.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: not enough memory to decode it\n", path);
        printNoDocument(options);
        return false;
    }
    if (!known) {
        printNoDocument(options);
        return false;
    }
    // The summary comes first, so that the violations follow what was read.
    std::fflush(stdout);
    printViolations(path, report);
    return wellFormed(report);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* program = programName(argc, argv, "wimbel-inspect");
    CommandLine line;
    if (!startCommandLine(kCommand, argc, argv, line))
        return line.exitStatus;

    if (const char* outPath = optionValue(line, "--render"))
        return render(program, line, outPath, argc, argv);
    if (hasRenderOption(line))
        return usage(program);
    if (const char* directory = optionValue(line, "--extract")) {
        if (argc != 2 || hasOption(line, "--json"))
            return usage(program);
        return extractArchive(directory, argv[1]) ? 0 : -1;
    }
    ViewOptions options;
    options.json = hasOption(line, "--json");
    const int first = 1;

    bool allWellFormed = true;
    const bool several = argc - first > 1;
    for (int i = first; i < argc; ++i) {
        // Several summaries are told apart by a heading; JSON documents
        // stand one to a line, in the order of the arguments.
        if (several && !options.json)
            std::printf("%s==> %s <==\n", i == first ? "" : "\n", argv[i]);
        if (!inspectFile(argv[i], options))
            allWellFormed = false;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output\n", program);
        return -1;
    }
    return allWellFormed ? 0 : -1;
}
