// The four format readers and their views on arbitrary bytes: every input
// is decoded as each format in turn, as a summary and as JSON, so a damaged
// file of any kind reaches every check and every printer. The sanitizers
// catch any read out of bounds; a view must also never call a file well
// formed while listing violations for it, nor the other way round.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "views.h"

namespace {

using Inspect = bool (*)(ByteView, const ViewOptions&, std::FILE*, FormatReport&);

std::FILE* sink()
{
    static std::FILE* devNull = std::fopen("/dev/null", "w");
    return devNull;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteView file{data, size};
    for (Inspect inspect : {inspectMapFile, inspectTableFile, inspectArchiveFile, inspectSpriteFile}) {
        for (bool json : {false, true}) {
            ViewOptions options;
            options.json = json;
            FormatReport report;
            const bool verdict = inspect(file, options, sink(), report);
            if (verdict != wellFormed(report))
                std::abort();
            for (const Violation& violation : report.violations) {
                // Offsets name a byte of the file, or its end.
                if (violation.offset > size || violation.what.empty())
                    std::abort();
            }
        }
    }
    return 0;
}
