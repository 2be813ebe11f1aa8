// The floor for kvpack's benchmark: lists a directory, reads every
// regular file whole and deflates its bytes at level 9 in one call, the work
// that any packer of these sections cannot avoid. floor <directory>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    DIR* dir = opendir(argv[1]);
    if (!dir)
        return 1;
    unsigned long long packed = 0;
    std::vector<unsigned char> text, stream;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = std::string(argv[1]) + "/" + entry->d_name;
        FILE* file = std::fopen(path.c_str(), "rb");
        struct stat info {};
        if (!file || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
            return 1;
        text.resize(static_cast<size_t>(info.st_size));
        if (std::fread(text.data(), 1, text.size(), file) != text.size())
            return 1;
        std::fclose(file);
        z_stream zs{};
        if (deflateInit(&zs, 9) != Z_OK)
            return 1;
        stream.resize(deflateBound(&zs, text.size()));
        zs.next_in = text.data();
        zs.avail_in = static_cast<uInt>(text.size());
        zs.next_out = stream.data();
        zs.avail_out = static_cast<uInt>(stream.size());
        if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
            return 1;
        packed += stream.size() - zs.avail_out;
        deflateEnd(&zs);
    }
    closedir(dir);
    std::fprintf(stderr, "%llu bytes packed\n", packed);
    return 0;
}
