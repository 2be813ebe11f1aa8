#include "outputfile.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OutputFile::~OutputFile()
{
    if (stream)
        discardOutput(*this);
}

bool openOutput(OutputFile& output, const char* path)
{
    output.path = path;
    output.removalPath = path;
    output.failed = false;
    output.kept = false;
    output.isRegular = false;
    output.stream = std::fopen(path, "wb+");
    if (!output.stream)
        return false;
    struct stat info {};
    if (fstat(fileno(output.stream), &info) == 0 && S_ISREG(info.st_mode)) {
        output.isRegular = true;
        output.device = info.st_dev;
        output.inode = info.st_ino;
        // Through a symbolic link the data lands in the link's target, and
        // that is the file a failed run must not leave behind.
        struct stat named {};
        char resolved[PATH_MAX];
        if (lstat(path, &named) == 0 && S_ISLNK(named.st_mode) && realpath(path, resolved))
            output.removalPath = resolved;
    }
    return true;
}

bool writeOutput(OutputFile& output, const void* data, size_t length)
{
    if (output.failed || !output.stream)
        return false;
    if (length > 0 && std::fwrite(data, 1, length, output.stream) != length)
        output.failed = true;
    return !output.failed;
}

bool seekOutput(OutputFile& output, int64_t offset, int whence)
{
    if (output.failed || !output.stream)
        return false;
    if (fseeko(output.stream, static_cast<off_t>(offset), whence) != 0)
        output.failed = true;
    return !output.failed;
}

bool tellOutput(OutputFile& output, int64_t& position)
{
    if (output.failed || !output.stream)
        return false;
    const off_t at = ftello(output.stream);
    if (at < 0)
        output.failed = true;
    else
        position = at;
    return !output.failed;
}

bool closeOutput(OutputFile& output)
{
    if (!output.stream)
        return false;
    bool ok = !output.failed;
    if (std::fflush(output.stream) != 0)
        ok = false;
    if (std::fclose(output.stream) != 0)
        ok = false;
    output.stream = nullptr;
    if (!ok) {
        output.failed = true;
        discardOutput(output);
        return false;
    }
    output.kept = true;
    return true;
}

void discardOutput(OutputFile& output)
{
    if (output.stream) {
        std::fclose(output.stream);
        output.stream = nullptr;
    }
    if (output.kept || !output.isRegular)
        return;
    const char* path = output.removalPath.c_str();
    struct stat info {};
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == output.device &&
        info.st_ino == output.inode)
        unlink(path);
    output.isRegular = false;
}

bool isOutputFile(const OutputFile& output, dev_t device, ino_t inode)
{
    return output.isRegular && output.device == device && output.inode == inode;
}
