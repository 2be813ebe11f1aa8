// --strict: a map that warns is not converted. Its warnings are printed as
// without the option, then one line that counts them; the run fails and
// leaves the output and the dependency file as they were.
#include <gtest/gtest.h>

#include "mapbakerun.h"

namespace {

// A map with a flipped tile in a group that has a property: two warnings.
const char kTwoWarnings[] =
    "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"8\" tileheight=\"8\">"
    "<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"><image width=\"8\" height=\"8\"/></tileset>"
    "<group name=\"g\"><properties><property name=\"a\" value=\"1\"/></properties>"
    "<layer name=\"f\" width=\"1\" height=\"1\"><data encoding=\"csv\">2147483649</data></layer>"
    "</group></map>\n";

}  // namespace

TEST(MapbakeStrict, AMapThatWarnsIsNotConvertedAndLeavesEverythingAsItWas)
{
    TempDir dir;
    writeText(dir.file("two.tmx"), kTwoWarnings);
    const struct {
        const char* name;
        std::string input;
        std::string notConverted;  // empty: converted as without --strict
    } cases[] = {
        {"no warning", editorFixture("layers-csv.tmx"), ""},
        {"one warning", editorFixture("infinite-zlib.tmx"),
         "not converted: --strict makes the warning above an error"},
        {"two warnings", dir.file("two.tmx"), "not converted: --strict makes the 2 warnings above errors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        const std::string output = out.file("out.wmap");
        const std::string depfile = out.file("out.d");
        const RunResult plain = mapbake({c.input, output});
        ASSERT_EQ(plain.status, 0) << plain.err;
        const Bytes plainFile = readBytes(output);

        // An earlier output and dependency file: the previous good run's.
        ASSERT_EQ(mapbake({editorFixture("groups.tmx"), output}).status, 0);
        const Bytes previous = readBytes(output);
        writeText(depfile, "earlier rule\n");

        for (const char* jobs : {"1", "4"}) {
            SCOPED_TRACE(jobs);
            const RunResult strict =
                mapbake({"--strict", "--jobs", jobs, "--depfile", depfile, c.input, output});
            if (c.notConverted.empty()) {
                EXPECT_EQ(strict.status, 0) << strict.err;
                EXPECT_EQ(strict.err, plain.err);
                EXPECT_EQ(readBytes(output), plainFile);
                EXPECT_NE(readText(depfile), "earlier rule\n");
                continue;
            }
            // The warnings exactly as without --strict, then the count
            // instead of the ref count line.
            EXPECT_EQ(strict.status, 255);
            EXPECT_EQ(strict.err, warningsOf(plain.err) + c.input + ": " + c.notConverted + "\n");
            EXPECT_EQ(readBytes(output), previous);
            EXPECT_EQ(readText(depfile), "earlier rule\n");
            EXPECT_TRUE(temporaryFilesOf(output).empty());
        }
        if (!c.notConverted.empty()) {
            // Without an earlier output none is made.
            const RunResult strict = mapbake({"--strict", c.input, out.file("new.wmap")});
            EXPECT_EQ(strict.status, 255);
            EXPECT_FALSE(pathExists(out.file("new.wmap")));
        }
    }
}
