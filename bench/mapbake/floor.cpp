// The floor for the mapbake benchmark: only the unavoidable work of a
// conversion. It loads the same document with Mini-XML and deflates the same
// tile bytes (read from the generator's raw file) at level 9.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <mxml.h>
#include <zlib.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    FILE* in = std::fopen(argv[1], "r");
    if (!in)
        return 1;
    mxml_node_t* tree = mxmlLoadFile(nullptr, in, MXML_NO_CALLBACK);
    if (!tree)
        return 1;
    FILE* raw = std::fopen(argv[2], "rb");
    if (!raw)
        return 1;
    std::fseek(raw, 0, SEEK_END);
    const long size = std::ftell(raw);
    std::fseek(raw, 0, SEEK_SET);
    const long layerBytes = size / 4;
    std::vector<unsigned char> tiles(static_cast<size_t>(layerBytes));
    size_t total = 0;
    for (int layer = 0; layer < 4; ++layer) {
        if (std::fread(tiles.data(), 1, tiles.size(), raw) != tiles.size())
            return 1;
        uLongf out = compressBound(tiles.size());
        std::vector<unsigned char> packed(out);
        compress2(packed.data(), &out, tiles.data(), tiles.size(), 9);
        total += out;
    }
    std::printf("%zu\n", total);
    mxmlDelete(tree);
    std::fclose(in);
    std::fclose(raw);
    return 0;
}
