// dirpack: packs every file of a directory, uncompressed, into one archive.
#include "cmdline.h"
#include "depfile.h"
#include "diagnostics.h"
#include "frozentexts.h"
#include "packer.h"

namespace {

const CommandSpec kCommand = {
    "dirpack",
    kPackerUsage,
    "Packs every file of a directory, uncompressed, into one archive.",
    "  <source directory>  the directory to pack\n"
    "  <output filename>   the archive to write\n",
    2,
    {kDepfileOption},
};

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    if (!startCommandLine(kCommand, argc, argv, line))
        return line.exitStatus;
    const char* sourcePath = argv[1];
    const char* archivePath = argv[2];

    // The source is listed, and the output found replaceable, before the
    // output is touched, so a mistyped or swapped command line destroys
    // nothing.
    const SourceListing source = listSource(sourcePath);
    if (!sourceListed(source) || !archiveMayReplace(archivePath))
        return -1;

    // The archive is written to a temporary file that takes the output's
    // place only when finishArchive has closed it; a run that fails leaves
    // the previous output as it was.
    OutputFile archive;
    if (!startArchive(archive, archivePath))
        return -1;
    ArchivePlan plan;
    if (!writeDirectoryPass(source, archive, plan))
        return -1;
    uint32_t copied = 0;
    if (!copyContentPass(source, archive, plan, copied))
        return -1;
    if (!finishArchive(archive, plan, copied))
        return -1;
    if (const char* depfile = optionValue(line, "--depfile")) {
        std::vector<std::string> inputs = {sourcePath};
        for (const PackedFile& file : plan.files)
            inputs.push_back(joinPath(sourcePath, source.entries[file.listingIndex].name));
        if (!writeDepfile(depfile, archivePath, inputs))
            return -1;
    }
    return 0;
}
