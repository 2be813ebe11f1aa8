// The CSV value reader on any text: never stores more values than the
// capacity allows.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "layerdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t capacity = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<uint32_t> values;
    parseCsvValues(text.c_str(), values, capacity);
    if (values.size() > capacity)
        std::abort();
    return 0;
}
