// The whole conversion of a TMX document held in memory: loading, the map
// walk, the readers, the layer data decoders and the writer, which writes a
// real map file that the map reader then decodes; any violation of the map
// file's rules is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <mxml.h>

#include "convert.h"
#include "inputs.h"
#include "mapfilereader.h"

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

// A run that reports success must leave a well-formed map file, read back
// as the inspector reads one.
void expectWellFormedMap(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path.c_str(), bytes))
        std::abort();
    DecodedMap map;
    FormatReport report;
    const bool verdict = decodeMapFile(viewOf(bytes), map, report);
    if (verdict && wellFormed(report))
        return;
    printViolations(path.c_str(), report);
    std::abort();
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
    if (convertDocument(state, root, "fuzz.tmx", out.c_str()))
        expectWellFormedMap(out);
    deleteDocument(root);
    return 0;
}
