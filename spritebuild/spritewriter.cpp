/*
 * Collects the identities of the files read and the marks of a sprite file, then leaves the
 * verdict on the output path to outputMayReplace.
 */
#include "spritewriter.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

bool spriteMayReplace(FILE* input, const char* inputPath, const char* outputPath,
                      const std::vector<std::string>& otherInputs)
{
    std::vector<ReadFile> inputs;
    struct stat inputInfo {};
    // Asking the open stream, not the path, describes the file actually read even if the path has
    // since come to name another.
    if (fstat(fileno(input), &inputInfo) == 0)
        recordReadFile(inputs, inputPath, inputInfo);
    recordReadPaths(inputs, otherInputs);
    // The record is written in the host's byte order, its magic too.
    uint8_t magic[sizeof kSpriteMagic];
    std::memcpy(magic, &kSpriteMagic, sizeof magic);
    OutputFormat spriteFile;
    spriteFile.kind = "a sprite file";
    spriteFile.magic = magic;
    spriteFile.magicLength = sizeof magic;
    spriteFile.exactSize = kSpriteFileSize;
    return outputMayReplace(outputPath, spriteFile, inputs);
}
