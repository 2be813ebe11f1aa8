/*
 * Opens a file first and judges it afterwards by fstat on the descriptor, so the file checked is
 * the file read even if its name is replaced meanwhile. The stream opener wraps the descriptor
 * openers, which share one check. Reading to the end is a separate step on the stream.
 */
#include "inputfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

OpenResult openRegularDescriptor(const char* path, int& descriptor, struct stat& info)
{
    return openRegularDescriptorAt(AT_FDCWD, path, descriptor, info);
}

OpenResult openRegularDescriptorAt(int directory, const char* name, int& descriptor, struct stat& info)
{
    descriptor = -1;
    const int fd = openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return OpenResult::failed;
    if (fstat(fd, &info) != 0) {
        // close may change errno, which the caller reads on failed.
        const int error = errno;
        close(fd);
        errno = error;
        return OpenResult::failed;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return OpenResult::notRegular;
    }
    descriptor = fd;
    return OpenResult::opened;
}

OpenResult openRegularFile(const char* path, FileHandle& file, struct stat& info)
{
    file.reset();
    int fd = -1;
    const OpenResult result = openRegularDescriptor(path, fd, info);
    if (result != OpenResult::opened)
        return result;
    // Regular files ignore O_NONBLOCK, but clear it so the stream behaves
    // exactly as an ordinary open one.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns fd and closes it; on failure fd is still ours to close.
    file.reset(fdopen(fd, "rb"));
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
        return OpenResult::failed;
    }
    return OpenResult::opened;
}

bool readRestOfFile(std::FILE* file, std::string& text)
{
    char buffer[65536];
    size_t got = 0;
    // 70000 bytes arrive as 65536, then 4464, then 0; an error also ends in 0, so ferror tells
    // them apart.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return !std::ferror(file);
}
