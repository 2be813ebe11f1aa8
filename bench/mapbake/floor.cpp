// The floor for the mapbake benchmark: the work that no conversion can skip,
// on one thread. It loads the document with Mini-XML, decodes every layer's
// data (base64 with zlib, or csv) into its tile words, and deflates at level
// 9, one deflate call each, every block that the map file holds (their
// inflated contents taken from extractblocks.py's file).
// floor <map.tmx> <blocks file>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <mxml.h>
#include <zlib.h>

namespace {

// Gives the six-bit value of a base64 character, 0 to 63, or -1 for anything else, so that
// base64Decode can step over padding and blanks by sign alone. The ranges follow the alphabet's
// order: 'a' gives 26 and '0' gives 52.
int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::vector<unsigned char> base64Decode(const std::string& text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : text) {
        const int value = base64Value(c);
        if (value < 0)
            continue;
        // Each character shifts in six bits, so four of them fill 24 bits, which leave as three
        // bytes, the highest first.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            bytes.push_back(static_cast<unsigned char>(bits >> 16));
            bytes.push_back(static_cast<unsigned char>(bits >> 8));
            bytes.push_back(static_cast<unsigned char>(bits));
            count = 0;
            bits = 0;
        }
    }
    // A final group of two or three characters (before its "=" padding)
    // holds one or two bytes.
    if (count == 2) {
        // Two characters carry 12 bits, of which the top 8 are the byte. "TQ==" gives 19 and 16,
        // so bits is 19 * 64 + 16 = 1232, and 1232 >> 4 is 77, the letter M.
        bytes.push_back(static_cast<unsigned char>(bits >> 4));
    } else if (count == 3) {
        // Three characters carry 18 bits: two whole bytes, then two spare bits that are dropped.
        bytes.push_back(static_cast<unsigned char>(bits >> 10));
        bytes.push_back(static_cast<unsigned char>(bits >> 2));
    }
    return bytes;
}

// Loaded without a callback, Mini-XML splits character data at white space into separate text
// nodes, so the pieces are joined again here. The blank after each keeps csv numbers apart, and
// both decoders step over it.
std::string textOf(mxml_node_t* data)
{
    std::string text;
    for (mxml_node_t* n = mxmlGetFirstChild(data); n; n = mxmlGetNextSibling(n)) {
        const char* t = mxmlGetText(n, nullptr);
        if (t) {
            text += t;
            text += ' ';
        }
    }
    return text;
}

size_t decodeLayers(mxml_node_t* tree)
{
    size_t cells = 0;
    // Each search goes on from the element found last and stays within tree, so the layers come in
    // document order.
    for (mxml_node_t* data = mxmlFindElement(tree, tree, "data", nullptr, nullptr, MXML_DESCEND); data;
         data = mxmlFindElement(data, tree, "data", nullptr, nullptr, MXML_DESCEND)) {
        mxml_node_t* layer = mxmlGetParent(data);
        const size_t count = std::strtoul(mxmlElementGetAttr(layer, "width"), nullptr, 10) *
                             std::strtoul(mxmlElementGetAttr(layer, "height"), nullptr, 10);
        std::vector<uint32_t> tiles(count);
        const std::string text = textOf(data);
        const char* encoding = mxmlElementGetAttr(data, "encoding");
        if (encoding && std::strcmp(encoding, "csv") == 0) {
            const char* p = text.c_str();
            for (size_t i = 0; i < count; ++i) {
                char* end = nullptr;
                tiles[i] = static_cast<uint32_t>(std::strtoul(p, &end, 10));
                p = end;
                while (*p == ',' || *p == ' ' || *p == '\n')
                    ++p;
            }
        } else {
            const std::vector<unsigned char> packed = base64Decode(text);
            // uncompress takes length as the room it may fill, four bytes a cell, and fails when
            // the data inflates to more. A layer of 100 by 100 cells has room for 40000 bytes.
            uLongf length = count * 4;
            if (uncompress(reinterpret_cast<Bytef*>(tiles.data()), &length, packed.data(), packed.size()) !=
                Z_OK)
                std::exit(1);
        }
        cells += tiles.size();
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    FILE* in = std::fopen(argv[1], "r");
    if (!in)
        return 1;
    mxml_node_t* tree = mxmlLoadFile(nullptr, in, MXML_NO_CALLBACK);
    std::fclose(in);
    if (!tree)
        return 1;
    const size_t cells = decodeLayers(tree);
    FILE* raw = std::fopen(argv[2], "rb");
    if (!raw)
        return 1;
    size_t total = 0;
    uint32_t length = 0;
    // A record is a 32-bit length in host byte order and then that many bytes. The loop ends when
    // no whole length is left to read, while a block cut short fails the run.
    while (std::fread(&length, sizeof length, 1, raw) == 1) {
        std::vector<unsigned char> block(length);
        if (length > 0 && std::fread(block.data(), 1, length, raw) != length)
            return 1;
        // compress2 reads out as the room it has and overwrites it with the size it used.
        // compressBound covers the worst case, so one call is enough.
        uLongf out = compressBound(length);
        std::vector<unsigned char> packed(out);
        if (compress2(packed.data(), &out, block.data(), length, 9) != Z_OK)
            return 1;
        total += out;
    }
    std::printf("%zu cells, %zu compressed bytes\n", cells, total);
    mxmlDelete(tree);
    std::fclose(raw);
    return 0;
}
