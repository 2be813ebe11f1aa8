// The whole conversion of a TMX document held in memory: loading, the map
// walk, the readers, the layer data decoders and the writer, which writes a
// real map file that is then checked for its magic.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <mxml.h>

#include "convert.h"

namespace {

void quietXmlErrors(const char*) {}

std::string outputPath()
{
    static std::string path = [] {
        char name[] = "/tmp/mapbake-fuzz.XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mxmlSetErrorCallback(quietXmlErrors);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Loaded exactly as mapbake loads documents: with no top node, so that
    // the XML declaration becomes the root. Mini-XML itself loses nodes on
    // some documents loaded this way (one it rejects, text after the root
    // element); fuzz/lsan.supp keeps those out of the leak reports.
    mxml_node_t* root = loadDocumentString(text.c_str());
    if (!root)
        return 0;
    ConverterState state;
    const std::string out = outputPath();
    if (convertDocument(state, root, "fuzz.tmx", out.c_str())) {
        FILE* file = std::fopen(out.c_str(), "rb");
        unsigned char magic[4] = {};
        if (!file || std::fread(magic, 1, 4, file) != 4 || magic[0] != 0xFF || magic[3] != 0x0E)
            std::abort();  // a run that reports success must leave a map file
        std::fclose(file);
    }
    deleteDocument(root);
    return 0;
}
