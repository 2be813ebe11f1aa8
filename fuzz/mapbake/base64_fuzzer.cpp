// The base64 decoder on any text: never reads or writes out of bounds, and
// gives three bytes per group it decodes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "layerdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so reading one past the text is caught.
    std::vector<char> text(data, data + size);
    std::vector<uint8_t> decoded;
    if (!base64Decode(text.data(), text.size(), decoded))
        return 0;
    if (decoded.size() % 3 != 0 || decoded.size() > (size / 4) * 3)
        std::abort();
    return 0;
}
