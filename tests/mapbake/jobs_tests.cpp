// mapbake --jobs: the blocks made on several threads are exactly the bytes
// that one thread makes, for every map in the tree and for large generated
// maps; a bad count is refused before anything is read.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "formatcheck.h"
#include "mapfilereader.h"
#include "testsupport.h"

namespace {

RunResult mapbake(const std::vector<std::string>& args)
{
    // Mini-XML leaks text nodes of some damaged documents among the fuzz
    // seeds; the sanitizer build would otherwise add its report to the
    // messages compared.
    RunOptions options;
    options.environment = {xmlLeakSuppression()};
    return runProgram(programPath("mapbake"), args, options);
}

// Converts map with each --jobs count (and the options given) and expects
// one outcome for all: the same exit status and messages, and, where it
// converts, the same bytes. The run on one thread is handed back.
RunResult expectSameForEveryJobCount(const std::string& map, const TempDir& dir,
                                     const std::vector<std::string>& options = {})
{
    SCOPED_TRACE(map);
    const auto withOptions = [&options](std::vector<std::string> args) {
        args.insert(args.begin() + 2, options.begin(), options.end());
        return args;
    };
    RunResult single = mapbake(withOptions({"--jobs", "1", map, dir.file("one.wmap")}));
    const Bytes expected = single.status == 0 ? readBytes(dir.file("one.wmap")) : Bytes();
    for (const char* jobs : {"2", "3", "8"}) {
        SCOPED_TRACE(jobs);
        const RunResult r = mapbake(withOptions({"--jobs", jobs, map, dir.file("many.wmap")}));
        EXPECT_EQ(r.status, single.status);
        EXPECT_EQ(r.err, single.err);
        if (single.status == 0) {
            EXPECT_EQ(readBytes(dir.file("many.wmap")), expected);
        }
    }
    return single;
}

// A map of several tilesets with tile properties, ordinary and collision
// layers in csv, objects between the layers, at a size where the blocks are
// large enough for the threads to overlap. An infinite one holds each layer
// in chunks of 16 x 16 cells, each layer's chunks a little further left and
// up than the last one's, so that every layer is placed in a rectangle
// larger than its own chunks. With mixed, the ordinary layers take their
// tiles from all three tilesets.
std::string generatedMap(int size, int layers, int objects, unsigned seed, bool infinite = false,
                         bool mixed = false)
{
    std::mt19937 random(seed);
    std::string tmx = "<?xml version=\"1.0\"?>\n<map orientation=\"isometric\" tilewidth=\"32\" "
                      "tileheight=\"16\"" +
                      std::string(infinite ? " width=\"8\" height=\"8\" infinite=\"1\"" : "") +
                      ">\n<properties><property name=\"seed\" value=\"" + std::to_string(seed) +
                      "\"/></properties>\n";
    for (int t = 0; t < 3; ++t) {
        tmx += "<tileset firstgid=\"" + std::to_string(1 + t * 64) + "\" tilewidth=\"32\" tileheight=\"" +
               std::to_string(16 + 8 * t) + "\"><image width=\"256\" height=\"" +
               std::to_string(8 * (16 + 8 * t)) + "\"/>";
        for (int id = 0; id < 64; id += 5)
            tmx += "<tile id=\"" + std::to_string(id) + "\"><properties><property name=\"k\" value=\"" +
                   std::to_string(t * 100 + id) + "\"/></properties></tile>";
        tmx += "</tileset>\n";
    }
    for (int l = 0; l < layers; ++l) {
        const bool collision = l % 3 == 2;
        const int tileset = l % 3;
        tmx += "<layer name=\"" + std::string(collision ? "collision" : "l" + std::to_string(l)) +
               "\" width=\"" + std::to_string(size) + "\" height=\"" + std::to_string(size) +
               "\"><properties><property name=\"n\" value=\"" + std::to_string(l) +
               "\"/></properties><data encoding=\"csv\">";
        const int chunk = infinite ? 16 : size;
        for (int i = 0; i < size * size; ++i) {
            if (infinite && i % (chunk * chunk) == 0) {
                const int index = i / (chunk * chunk);
                const int column = (index % (size / chunk)) * chunk - size / 2 - 5 * l;
                const int row = (index / (size / chunk)) * chunk - size / 2 - 3 * l;
                tmx += (i ? "</chunk>" : "") + std::string("<chunk x=\"") + std::to_string(column) +
                       "\" y=\"" + std::to_string(row) + "\" width=\"16\" height=\"16\">";
            }
            const unsigned from = mixed ? unsigned(random() % 3) : unsigned(tileset);
            const unsigned id = collision ? random() % 4 : 1 + 64 * from + random() % 64;
            tmx += (i % (chunk * chunk) ? "," : "") + std::to_string(id);
        }
        tmx += std::string(infinite ? "</chunk>" : "") + "</data></layer>\n<objectgroup>";
        for (int o = 0; o < objects / layers; ++o)
            tmx += "<object name=\"o" + std::to_string(o) + "\" type=\"t\" x=\"" +
                   std::to_string(random() % 4096) + "\" y=\"" + std::to_string(random() % 4096) +
                   "\"><properties><property name=\"v\" value=\"" + std::to_string(random()) +
                   "\"/></properties></object>";
        tmx += "</objectgroup>\n";
    }
    return tmx + "</map>\n";
}

}  // namespace

TEST(MapbakeJobs, EveryMapOfTheTreeGivesTheSameBytesOnAnyNumberOfThreads)
{
    std::vector<std::string> maps;
    for (const char* folder : {"examples", "tests", "fuzz/corpus"})
        collectFiles(sourcePath(folder), ".tmx", maps);
    ASSERT_FALSE(maps.empty());
    TempDir dir;
    for (const std::string& map : maps) {
        expectSameForEveryJobCount(map, dir);
        expectSameForEveryJobCount(map, dir, {"--split-mixed-layers"});
    }
}

TEST(MapbakeJobs, LargeGeneratedMapsGiveTheSameBytesOnAnyNumberOfThreads)
{
    TempDir dir;
    const struct {
        int size, layers, objects;
        bool infinite;
    } cases[] = {{256, 7, 3000, false}, {64, 12, 20000, false}, {512, 2, 10, false}, {256, 8, 3000, true}};
    unsigned seed = 1;
    for (const auto& c : cases) {
        const std::string map = dir.file("generated" + std::to_string(seed) + ".tmx");
        writeText(map, generatedMap(c.size, c.layers, c.objects, seed++, c.infinite));
        const RunResult single = expectSameForEveryJobCount(map, dir);
        ASSERT_EQ(single.status, 0) << single.err;
        const DecodedMap decoded = expectWellFormed(readBytes(dir.file("many.wmap")), decodeMapFile);
        if (c.infinite) {
            // The chunks of the last layer stand furthest left and up.
            EXPECT_NE(single.err.find("stored as the 291 x 277 tiles from column -163, row -149"),
                      std::string::npos)
                << single.err;
            EXPECT_EQ(decoded.layers.at(0).width, 291u);
        }
    }
    // Split layers: each becomes three, all compressed once the next
    // ordinary layer begins, collision layers folded into all three.
    const std::string map = dir.file("mixed.tmx");
    writeText(map, generatedMap(256, 7, 3000, seed, false, true));
    expectSameForEveryJobCount(map, dir, {"--split-mixed-layers"});
    const DecodedMap decoded = expectWellFormed(readBytes(dir.file("many.wmap")), decodeMapFile);
    EXPECT_EQ(decoded.layers.size(), 15u);
    // The same on an infinite map: the split layers are placed at the end.
    const std::string infinite = dir.file("infinite-mixed.tmx");
    writeText(infinite, generatedMap(128, 7, 300, seed + 1, true, true));
    const RunResult split = expectSameForEveryJobCount(infinite, dir, {"--split-mixed-layers"});
    ASSERT_EQ(split.status, 0) << split.err;
    const DecodedMap placed = expectWellFormed(readBytes(dir.file("many.wmap")), decodeMapFile);
    ASSERT_EQ(placed.layers.size(), 15u);
    for (const auto& layer : placed.layers)
        EXPECT_EQ(layer.width, placed.layers.front().width);
}

TEST(MapbakeJobs, ACountThatIsNoWholeNumberFromOneIsRefusedBeforeAnythingIsRead)
{
    TempDir dir;
    for (const char* jobs : {"0", "-1", "x", "2x", "1025", "99999999999999999999", " 2"}) {
        SCOPED_TRACE(jobs);
        const RunResult r = mapbake({"--jobs", jobs, dir.file("missing.tmx"), dir.file("out.wmap")});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err,
                  "Option --jobs takes a whole number from 1 to 1024, not \"" + std::string(jobs) + "\"\n");
        EXPECT_FALSE(pathExists(dir.file("out.wmap")));
    }
}
