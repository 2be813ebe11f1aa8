// The layer decompressor on any bytes: never produces more than the layer
// needs and never takes more memory than the stream can deliver. The first
// byte chooses the compression (zlib, gzip, zstd), the next two the limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "layerdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const Compression compressions[] = {Compression::zlib, Compression::gzip, Compression::zstd};
    const Compression compression = compressions[data[0] % 3];
    const size_t limit = (size_t{data[1]} << 16) | (size_t{data[2]} << 8);
    std::vector<uint32_t> tiles;
    size_t length = 0;
    if (decompressBlock(compression, data + 3, size - 3, limit, tiles, length) &&
        (length > limit || tiles.size() != (length + 3) / 4))
        std::abort();
    return 0;
}
