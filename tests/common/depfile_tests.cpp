// Dependency files: the make-rule spelling of names, and what each writer's
// --depfile names after a run, or leaves alone after a failed one.
#include "depfile.h"
#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(Depfile, NamesAreEscapedAsMakeReadsThem)
{
    const struct {
        std::string name;
        std::string escaped;
    } cases[] = {
        {"maps/level.tmx", "maps/level.tmx"},
        {"my maps/a b.tmx", "my\\ maps/a\\ b.tmx"},
        {"tab\there", "tab\\\there"},
        {"#1.tsx", "\\#1.tsx"},
        {"$HOME.png", "$$HOME.png"},
        // A backslash stays unless a blank follows it: then make needs
        // 2N+1 backslashes for N of them and the blank.
        {"a\\b", "a\\b"},
        {"a\\ b", "a\\\\\\ b"},
        {"a\\\\ b", "a\\\\\\\\\\ b"},
        {"a\\#", "a\\\\#"},
        {"end\\", "end\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(depfileEscape(c.name), c.escaped) << c.name;
}

TEST(Depfile, EachInputOnItsOwnLineAndListedOnce)
{
    EXPECT_EQ(depfileText("out dir/a.wmap", {"a.tmx", "t.tsx", "a.tmx", "t.png"}),
              "out\\ dir/a.wmap: \\\n  a.tmx \\\n  t.tsx \\\n  t.png\n");
    EXPECT_EQ(depfileText("a.wmap", {}), "a.wmap:\n");
}

// A folder with one map whose external tileset gives no image size, so its
// image's header is read, one section directory, one directory to pack and
// one sprite description; paths are relative to it.
void writeInputs(const TempDir& dir)
{
    fs::create_directories(dir.file("maps/tilesets"));
    fs::copy_file(sourcePath("examples/mapbake/terrain.png"), dir.file("maps/tilesets/terrain.png"));
    writeText(dir.file("maps/tilesets/terrain.tsx"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<tileset name=\"terrain\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"8\" columns=\"4\">\n"
              " <image source=\"terrain.png\"/>\n"
              "</tileset>\n");
    writeText(dir.file("maps/level.tmx"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"16\" tileheight=\"16\">\n"
              " <tileset firstgid=\"1\" source=\"tilesets/terrain.tsx\"/>\n"
              " <layer name=\"ground\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data></layer>\n"
              "</map>\n");
    fs::create_directories(dir.file("sections"));
    writeText(dir.file("sections/b"), "k\tv\n");
    writeText(dir.file("sections/a"), "k\tv\n");
    fs::create_directories(dir.file("files/sub"));
    writeText(dir.file("files/one"), "1");
    writeText(dir.file("files/two"), "2");
    writeText(dir.file("hero.txt"), "hero.png 32 32\nD\nT 0 100\nE\n");
}

struct WriterCase {
    std::string program;
    std::vector<std::string> args;     // after --depfile FILE
    std::string depfile;               // what FILE holds after a successful run
    std::vector<std::string> badArgs;  // a run that fails on its input
};

const std::vector<WriterCase> kWriters = {
    {"mapbake",
     {"maps/level.tmx", "out/level.wmap"},
     "out/level.wmap: \\\n  maps/level.tmx \\\n  maps/tilesets/terrain.tsx \\\n  maps/tilesets/terrain.png\n",
     {"maps/missing.tmx", "out/level.wmap"}},
    // One argument: the output name is made from the input's.
    {"mapbake",
     {"maps/level.tmx"},
     "maps/level.wmap: \\\n  maps/level.tmx \\\n  maps/tilesets/terrain.tsx \\\n  maps/tilesets/terrain.png\n",
     {"maps/missing.tmx"}},
    // The subdirectory is neither compiled nor packed, so it is no input.
    {"kvpack",
     {"sections", "out/s.table"},
     "out/s.table: \\\n  sections \\\n  sections/a \\\n  sections/b\n",
     {"missing", "out/s.table"}},
    {"dirpack",
     {"files/", "out/f.pak"},
     "out/f.pak: \\\n  files/ \\\n  files/one \\\n  files/two\n",
     {"missing", "out/f.pak"}},
    {"spritebuild",
     {"hero.txt", "out/hero.spr"},
     "out/hero.spr: \\\n  hero.txt\n",
     {"missing.txt", "out/hero.spr"}},
};

RunResult runIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args)
{
    RunOptions options;
    options.workingDirectory = dir.path;
    return runProgram(programPath(program), args, options);
}

std::vector<std::string> withDepfile(const std::string& depfile, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"--depfile", depfile};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

TEST(Depfile, WritersNameEveryFileTheyRead)
{
    for (const WriterCase& writer : kWriters) {
        SCOPED_TRACE(writer.program + " " + writer.args[0]);
        TempDir dir;
        writeInputs(dir);
        fs::create_directories(dir.file("out"));
        const RunResult run = runIn(dir, writer.program, withDepfile("out/deps.d", writer.args));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readText(dir.file("out/deps.d")), writer.depfile);
        // The same run without the option writes the same output.
        const std::string output = writer.depfile.substr(0, writer.depfile.find(':'));
        const Bytes withOption = readBytes(dir.file(output));
        ASSERT_EQ(runIn(dir, writer.program, writer.args).status, 0);
        EXPECT_TRUE(readBytes(dir.file(output)) == withOption);
    }
}

TEST(Depfile, FailedRunWritesNoneAndLeavesAnEarlierOneAsItWas)
{
    for (const WriterCase& writer : kWriters) {
        SCOPED_TRACE(writer.program + " " + writer.badArgs[0]);
        TempDir dir;
        writeInputs(dir);
        fs::create_directories(dir.file("out"));
        RunResult run = runIn(dir, writer.program, withDepfile("out/new.d", writer.badArgs));
        EXPECT_EQ(run.status, 255);
        EXPECT_FALSE(pathExists(dir.file("out/new.d")));

        writeText(dir.file("out/old.d"), "earlier: rule\n");
        run = runIn(dir, writer.program, withDepfile("out/old.d", writer.badArgs));
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(readText(dir.file("out/old.d")), "earlier: rule\n");
    }
}

TEST(Depfile, DepfileThatCannotBeWrittenFailsTheRun)
{
    const struct {
        std::string depfile;
        std::string output;
        std::string err;
    } cases[] = {
        {"nodir/deps.d", "hero.spr", "Unable to write nodir/deps.d\n"},
        {"deps.d", "line\nbreak",
         "deps.d: cannot name \"line\\nbreak\" in a dependency file: it holds a line break\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depfile);
        TempDir dir;
        writeInputs(dir);
        const RunResult run = runIn(dir, "spritebuild", withDepfile(c.depfile, {"hero.txt", c.output}));
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(pathExists(dir.file(c.depfile)));
    }
}

}  // namespace
