// dirpack: packs every file of a directory, uncompressed, into one archive.
#include "diagnostics.h"
#include "packer.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        printUsage(programName(argc, argv, "dirpack"));
        return -1;
    }
    const char* sourcePath = argv[1];
    const char* archivePath = argv[2];

    // A run that fails removes its partial archive: the OutputFile discards
    // itself unless finishArchive closed it.
    OutputFile archive;
    if (!startArchive(archive, archivePath))
        return -1;
    const SourceListing source = listSource(sourcePath);

    ArchivePlan plan;
    if (!writeDirectoryPass(source, archive, plan))
        return -1;
    uint32_t copied = 0;
    if (!copyContentPass(source, archive, plan, copied))
        return -1;
    if (!finishArchive(archive, plan, copied))
        return -1;
    return 0;
}
