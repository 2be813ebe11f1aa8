#include "inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "inputfile.h"

namespace {

// Sizes the buffer for the whole file; a file too large for memory is told
// apart from other failures.
bool sizeBuffer(std::vector<uint8_t>& bytes, uint64_t size)
{
    if (size > bytes.max_size())
        return false;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    struct stat info {};
    int fd = -1;
    switch (openRegularDescriptor(path, fd, info)) {
    case OpenResult::opened:
        break;
    case OpenResult::notRegular:
        std::fprintf(stderr, "%s: not a regular file\n", path);
        return false;
    case OpenResult::failed:
        std::fprintf(stderr, "%s: cannot open: %s\n", path, std::strerror(errno));
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (!sizeBuffer(bytes, size)) {
        std::fprintf(stderr, "%s: too large to hold in memory (%llu bytes)\n", path,
                     static_cast<unsigned long long>(size));
        close(fd);
        return false;
    }
    // The size was taken when the file was opened; a file that shrinks
    // meanwhile is decoded as far as it was read, one that grows only up to
    // that size.
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::fprintf(stderr, "%s: read failed: %s\n", path, std::strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    close(fd);
    return true;
}

void printViolations(const char* path, const FormatReport& report)
{
    std::vector<const Violation*> ordered;
    for (const Violation& violation : report.violations)
        ordered.push_back(&violation);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Violation* a, const Violation* b) { return a->offset < b->offset; });
    for (const Violation* violation : ordered)
        std::fprintf(stderr, "%s: offset %llu: %s\n", path,
                     static_cast<unsigned long long>(violation->offset), violation->what.c_str());
}
