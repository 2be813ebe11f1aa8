// Layer data in every form the editor saves, as whole runs of mapbake on
// maps the editor wrote (tests/mapbake/fixtures/editor): each form gives the
// same map file; damaged, cut and oversized data and the forms still
// refused get one line that names the map and the layer.
#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

RunResult mapbake(const std::vector<std::string>& args, const RunOptions& options = RunOptions())
{
    return runProgram(programPath("mapbake"), args, options);
}

// A one-layer map around a data element, its layer named "g", 1 x 1 unless
// the size says otherwise.
std::string mapAround(const std::string& data, const std::string& size = "width=\"1\" height=\"1\"")
{
    return "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">"
           "<tileset firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\"><image width=\"64\" height=\"32\"/>"
           "</tileset><layer name=\"g\" " + size + ">" + data + "</layer></map>";
}

}  // namespace

// Layer sizes whose products do not fit 32 or even 64 bits are refused as
// too large, never wrapped round to a size that fits.
TEST(EditorLayerForms, OversizedLayersAreRefused)
{
    const struct {
        int64_t width;
        int64_t height;
        bool fits;
    } cases[] = {
        {2147483647, 2147483647, false},  // x 4 overflows 64 bits
        {65536, 65536, false},            // x 4 is 2^34: wraps to 0 in 32 bits
        {1073741824, 2, false},
        {2147483647, 1, false},
        {1, 536870912, false},            // 2^31 bytes
        {536870911, 1, true},             // the largest that fits: 2^31 - 4 bytes
        {23170, 23170, true},
        {0, 2147483647, true},
        {2147483647, 0, true},
    };
    for (const auto& c : cases) {
        const std::string size = "width=\"" + std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) + "\"";
        TempDir dir;
        writeText(dir.file("in.tmx"), mapAround("<data encoding=\"csv\">1</data>", size));
        const RunResult r = mapbake({dir.file("in.tmx"), dir.file("out.wmap")});
        const std::string sizeText = std::to_string(c.width) + " x " + std::to_string(c.height);
        const std::string expected =
            c.fits ? (c.width * c.height == 0 ? std::string("5 refs\n")
                                              : ": layer \"g\" has data for fewer than its " + sizeText + " tiles\n")
                   : ": layer \"g\" has a size of " + sizeText + " tiles, which does not fit a map file\n";
        if (c.fits && c.width * c.height == 0) {
            EXPECT_EQ(r.status, 0) << sizeText << ": " << r.err;
            EXPECT_EQ(r.err, expected) << sizeText;
        } else {
            EXPECT_EQ(r.status, 255) << sizeText;
            EXPECT_EQ(r.err, dir.file("in.tmx") + expected) << sizeText;
        }
    }
}
