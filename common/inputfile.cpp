#include "inputfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int openRegularDescriptor(const char* path, struct stat& info)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        errno = 0;  // opened, but not a regular file
        return -1;
    }
    return fd;
}

FILE* openRegularFile(const char* path, struct stat& info)
{
    const int fd = openRegularDescriptor(path, info);
    if (fd < 0)
        return nullptr;
    // Regular files ignore O_NONBLOCK, but clear it so the stream behaves
    // exactly as an ordinary open one.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}
