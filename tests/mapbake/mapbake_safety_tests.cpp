// mapbake in everyday use: slips on the command line, interruptions and
// concurrent builds never destroy a file, and no file the conversion read
// is ever replaced by its map file.
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "formatcheck.h"
#include "mapfilereader.h"
#include "testsupport.h"

namespace {

// A map with an external tileset whose image size comes from its PNG file,
// so that the conversion reads the map, the tileset file and the image.
const std::string kMap =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<map orientation=\"orthogonal\" tilewidth=\"32\" tileheight=\"32\">\n"
    " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n"
    " <layer name=\"g\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,2,3,4</data></layer>\n"
    "</map>\n";
const std::string kTileset =
    "<tileset tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/></tileset>";

// The first 24 bytes of a PNG image of 64 x 64 pixels: what the tileset
// reader looks at.
Bytes pngHeader()
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                 'I',  'H', 'D', 'R', 0,    0,    0,    64,   0, 0, 0, 64};
    return png;
}

RunResult mapbake(const TempDir& dir, const std::vector<std::string>& args, RunOptions options = RunOptions())
{
    options.workingDirectory = dir.path;
    return runProgram(programPath("mapbake"), args, options);
}

void writeMapFiles(const TempDir& dir)
{
    for (const char* name : {"a.tmx", "b.tmx", "c.tmx"})
        writeText(dir.file(name), kMap);
    writeText(dir.file("tiles.tsx"), kTileset);
    writeBytes(dir.file("tiles.png"), pngHeader());
}

std::string leftAlone(const std::string& path)
{
    return path + " exists and is not a map file; it is left alone (remove it first if it is "
                  "yours)\n";
}

// A map whose one layer of side x side random tiles takes a while to
// compress: the writer compresses the last layer once its output is open.
std::string bigMap(int side)
{
    std::mt19937 random(3);
    Bytes tiles(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
    for (size_t i = 0; i < tiles.size(); i += 4) {
        const uint32_t id = 1 + random() % 16384;
        for (size_t b = 0; b < 4; ++b)
            tiles[i + b] = static_cast<uint8_t>(id >> (8 * b));
    }
    uLongf packedLength = compressBound(static_cast<uLong>(tiles.size()));
    Bytes packed(packedLength);
    compress2(packed.data(), &packedLength, tiles.data(), static_cast<uLong>(tiles.size()), 1);
    packed.resize(packedLength);
    const std::string size = std::to_string(side);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map orientation=\"orthogonal\" tilewidth=\"32\" tileheight=\"32\">\n"
           " <tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image width=\"4096\" "
           "height=\"4096\"/></tileset>\n"
           " <layer name=\"g\" width=\"" +
           size + "\" height=\"" + size + "\"><data encoding=\"base64\" compression=\"zlib\">" +
           base64Encode(packed) + "</data></layer>\n</map>\n";
}

}  // namespace

// A glob or a swapped pair of arguments never converts one map into
// another: the output is looked at only after every input has been read,
// and it is replaced only when it is a map file (or empty) and none of the
// files read.
TEST(MapbakeSafety, MistakenCommandLinesLeaveEveryFileAsItWas)
{
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        // mapbake *.tmx
        {{"a.tmx", "b.tmx", "c.tmx"}, leftAlone("b.tmx")},
        {{"a.tmx", "a.tmx"}, "Output a.tmx is the input a.tmx\n"},
        {{"a.tmx", "./a.tmx"}, "Output ./a.tmx is the input a.tmx\n"},
        {{"a.tmx", "tiles.tsx"}, "Output tiles.tsx is the input tiles.tsx\n"},
        {{"a.tmx", "tiles.png"}, "Output tiles.png is the input tiles.png\n"},
        {{"a.tmx", "notes.txt"}, leftAlone("notes.txt")},
        // an input that does not exist
        {{"nosuch.tmx", "a.wmap"}, "Unable to open nosuch.tmx\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TempDir dir;
        writeMapFiles(dir);
        writeText(dir.file("notes.txt"), "x");
        ASSERT_EQ(mapbake(dir, {"a.tmx"}).status, 0);
        const Bytes map = readBytes(dir.file("a.wmap"));

        const RunResult run = mapbake(dir, c.args);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        for (const char* name : {"a.tmx", "b.tmx", "c.tmx"})
            EXPECT_EQ(readText(dir.file(name)), kMap);
        EXPECT_EQ(readText(dir.file("tiles.tsx")), kTileset);
        EXPECT_EQ(readBytes(dir.file("tiles.png")), pngHeader());
        EXPECT_EQ(readText(dir.file("notes.txt")), "x");
        EXPECT_EQ(readBytes(dir.file("a.wmap")), map);
    }

    // The arguments swapped: the map file is no TMX document, and the map
    // stays.
    TempDir dir;
    writeMapFiles(dir);
    ASSERT_EQ(mapbake(dir, {"a.tmx"}).status, 0);
    const Bytes map = readBytes(dir.file("a.wmap"));
    const RunResult run = mapbake(dir, {"a.wmap", "a.tmx"});
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.err.find("TMX a.wmap is invalid (empty)\n"), std::string::npos) << run.err;
    EXPECT_EQ(readText(dir.file("a.tmx")), kMap);
    EXPECT_EQ(readBytes(dir.file("a.wmap")), map);
}

TEST(MapbakeSafety, EmptyFileOrMapFileIsReplacedAndALinkStays)
{
    TempDir dir;
    writeMapFiles(dir);
    ASSERT_EQ(mapbake(dir, {"a.tmx"}).status, 0);
    const Bytes map = readBytes(dir.file("a.wmap"));
    Bytes older = map;
    older.resize(20, 0);
    writeBytes(dir.file("older.wmap"), older);
    writeText(dir.file("empty.wmap"), "");
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    writeBytes(dir.file("real/target.wmap"), older);
    ASSERT_EQ(symlink("real/target.wmap", dir.file("link.wmap").c_str()), 0);
    for (const char* output : {"older.wmap", "empty.wmap", "link.wmap"}) {
        SCOPED_TRACE(output);
        const RunResult run = mapbake(dir, {"a.tmx", output});
        EXPECT_EQ(run.status, 0) << run.err;
        expectWellFormed(readBytes(dir.file(output)), decodeMapFile);
        EXPECT_EQ(readBytes(dir.file(output)), map);
    }
    struct stat info {};
    ASSERT_EQ(lstat(dir.file("link.wmap").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(temporaryFilesOf(dir.file("real/target.wmap")), std::vector<std::string>{});
}

// Ctrl-C or a build tool stopping the job while the map file is being
// written leaves the previous map file as it was and no temporary file.
TEST(MapbakeSafety, SignalDuringTheRunLeavesThePreviousMapFile)
{
    TempDir dir;
    writeMapFiles(dir);
    writeText(dir.file("big.tmx"), bigMap(1024));
    ASSERT_EQ(mapbake(dir, {"a.tmx", "out.wmap"}).status, 0);
    RunOptions options;
    options.workingDirectory = dir.path;
    options.timeoutSeconds = 240;  // the walk is slow in the sanitizer build
    expectStoppedRunsLeaveOutput(programPath("mapbake"), {"big.tmx", "out.wmap"}, dir.file("out.wmap"),
                                 options);
}

// Sixteen builds writing one map file at once leave one whole map file: the
// one one of them made.
TEST(MapbakeSafety, ConcurrentRunsOntoOneOutputLeaveOneWholeMapFile)
{
    TempDir dir;
    std::vector<std::string> inputs;
    for (int i = 0; i < 16; ++i) {
        inputs.push_back("m" + std::to_string(i) + ".tmx");
        writeText(dir.file(inputs.back()), bigMap(64 + 8 * i));
    }
    RunOptions options;
    options.workingDirectory = dir.path;
    expectWellFormed(expectConcurrentRunsLeaveOneOutput(programPath("mapbake"), inputs, "out.wmap", options),
                     decodeMapFile);
}
