// The layer inflater on any bytes: never produces more than the layer needs
// and never takes more memory than the stream can deliver.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "layerdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t limit = (size_t{data[0]} << 16) | (size_t{data[1]} << 8);
    std::vector<uint32_t> tiles;
    size_t length = 0;
    if (inflateBlock(data + 2, size - 2, limit, tiles, length) &&
        (length > limit || tiles.size() != (length + 3) / 4))
        std::abort();
    return 0;
}
