/*
 * Judges whether the output path may be replaced, then writes the finished record. The check has
 * to come before the output is opened, since it looks at what the path names now.
 */
#include "spritewriter.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

bool spriteMayReplace(FILE* input, const char* inputPath, const char* outputPath)
{
    std::vector<ReadFile> inputs;
    struct stat inputInfo {};
    if (fstat(fileno(input), &inputInfo) == 0)
        recordReadFile(inputs, inputPath, inputInfo);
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

bool writeSpriteFile(OutputFile& output, const SpriteFile& sprite)
{
    const bool written = writeOutput(output, &sprite, sizeof sprite);
    // Closed even after a failed write; calling it inside the && below would skip it then.
    const bool closed = closeOutput(output);
    return written && closed;
}
