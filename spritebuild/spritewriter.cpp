#include "spritewriter.h"

#include <sys/stat.h>

bool outputIsInput(FILE* input, const char* outputPath)
{
    struct stat inputInfo {};
    struct stat outputInfo {};
    if (fstat(fileno(input), &inputInfo) != 0 || stat(outputPath, &outputInfo) != 0)
        return false;
    return inputInfo.st_dev == outputInfo.st_dev && inputInfo.st_ino == outputInfo.st_ino;
}

bool writeSpriteFile(OutputFile& output, const SpriteFile& sprite)
{
    const bool written = writeOutput(output, &sprite, sizeof sprite);
    const bool closed = closeOutput(output);
    return written && closed;
}
