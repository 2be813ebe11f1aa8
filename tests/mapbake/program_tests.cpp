// mapbake as a program: its command line, messages, exit status, and what it
// leaves on disk when the input or the disk fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include "convert.h"
#include "formatcheck.h"
#include "mapfilereader.h"
#include "testsupport.h"

namespace {

// The 64 x 64 image holds four 32 x 32 tiles, and the 2 x 2 layer uses ids 1 to 4 once. Tests
// below rely on this map giving exactly "5 refs", so a property added here changes the messages
// they expect.
const std::string kSmallMap =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<map orientation=\"orthogonal\" tilewidth=\"32\" tileheight=\"32\">\n"
    " <tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\"><image width=\"64\" height=\"64\"/></tileset>\n"
    " <layer name=\"g\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,2,3,4</data></layer>\n"
    "</map>\n";

// Runs the built program as a process of its own, so a test sees the exit status, output and files
// a user would, not the return value of a converter function.
RunResult mapbake(const std::vector<std::string>& args, const RunOptions& options = RunOptions())
{
    return runProgram(programPath("mapbake"), args, options);
}

// The trace puts the path into failures raised inside expectWellFormed, which is handed only the
// bytes and so cannot name the file itself.
void expectMapFile(const std::string& path)
{
    SCOPED_TRACE(path);
    expectWellFormed(readBytes(path), decodeMapFile);
}

}  // namespace

TEST(MapbakeCommand, NoArgumentPrintsBannerAndUsageOnOneLine)
{
    const RunResult r = mapbake({});
    // An exit status keeps just its low 8 bits, so 255 is also what a status of -1 looks like from
    // outside.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    // rfind with position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(r.err.rfind("wimbel-mapbake v.0.1b", 0), 0u) << r.err;
    // The banner runs straight into the usage text with no line break between them, hence the
    // digits joined to "Usage".
    const std::string usage = "2013Usage: " + programPath("mapbake") + " <TMX file> [Output WMAP]\n";
    // This must stop the test first: with a shorter message the unsigned subtraction below would
    // wrap and substr would throw.
    ASSERT_GE(r.err.size(), usage.size());
    EXPECT_EQ(r.err.substr(r.err.size() - usage.size()), usage);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST(MapbakeCommand, OutputNameFromTheInputName)
{
    // The name is cut at the first ".tmx", wherever it stands, and ".wmap" is put on:
    // "maps/a.tmx.bak" becomes "maps/a.wmap", and "old.tmx/level.tmx" is cut inside its directory
    // name to "old.wmap". The match is case-sensitive, and a name without a match keeps its whole
    // length, so "level.TMX" gives "level.TMX.wmap".
    const std::pair<const char*, const char*> cases[] = {
        {"level.tmx", "level.wmap"},     {"maps/a.tmx.bak", "maps/a.wmap"}, {"old.tmx/level.tmx", "old.wmap"},
        {"level.TMX", "level.TMX.wmap"}, {"level", "level.wmap"},           {".tmx", ".wmap"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(outputPathFor(input), output) << input;

    TempDir dir;
    mkdir(dir.file("maps").c_str(), 0755);
    writeText(dir.file("maps/a.tmx.bak"), kSmallMap);
    RunOptions in;
    // Input and derived output are both relative here, so the program has to run inside the
    // temporary directory for the result to land there.
    in.workingDirectory = dir.path;
    const RunResult r = mapbake({"maps/a.tmx.bak"}, in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "5 refs\n");
    expectMapFile(dir.file("maps/a.wmap"));
}

TEST(MapbakeCommand, SecondArgumentIsTheOutputAndAThirdIsIgnored)
{
    TempDir dir;
    writeText(dir.file("in.tmx"), kSmallMap);
    const RunResult r = mapbake({dir.file("in.tmx"), dir.file("out"), dir.file("third")});
    EXPECT_EQ(r.status, 0) << r.err;
    expectMapFile(dir.file("out"));
    // in.wmap is the name the program would have derived from the input; it must not appear beside
    // the output that was asked for.
    EXPECT_FALSE(pathExists(dir.file("in.wmap")));
    EXPECT_FALSE(pathExists(dir.file("third")));
}

TEST(MapbakeCommand, DocumentErrorsLeaveNoOutput)
{
    const struct {
        const char* name;
        std::string text;  // null: the input does not exist
        // Decides whether the input is written. The first two cases both have an empty text, so
        // this flag alone tells a missing file from an empty one.
        bool exists;
        std::string message;
    } cases[] = {
        {"missing", "", false, "Unable to open %s\n"},
        {"empty", "", true, "TMX %s is invalid (empty)\n"},
        {"map tag right after the declaration",
         "<?xml version=\"1.0\"?><map orientation=\"orthogonal\" "
         "tilewidth=\"1\" tileheight=\"1\"/>",
         true, "%s is not a TMX\n"},
        {"no map at all", "<?xml version=\"1.0\"?>\n<notmap/>\n", true, "%s is not a TMX\n"},
        {"missing orientation", "<?xml version=\"1.0\"?>\n<map tilewidth=\"1\" tileheight=\"1\"/>", true,
         "%s: the map has no \"orientation\" attribute\n"},
    };
    for (const auto& c : cases) {
        // A fresh directory per case keeps an input written for one case from turning up in the
        // next, which would spoil "missing" if the cases were reordered.
        TempDir dir;
        const std::string input = dir.file("in.tmx");
        if (c.exists)
            writeText(input, c.text);
        const RunResult r = mapbake({input, dir.file("out.wmap")});
        std::string message = c.message;
        // The expected message holds a placeholder because the input path is known only once the
        // temporary directory exists.
        const size_t at = message.find("%s");
        if (at != std::string::npos)
            message.replace(at, 2, input);
        EXPECT_EQ(r.status, 255) << c.name;
        // Mini-XML may add its own "mxml: ..." line before ours.
        ASSERT_GE(r.err.size(), message.size()) << c.name;
        // Compares the tail of the output, so lines the XML library prints first do not matter but
        // nothing may follow the program's own message.
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << c.name;
        EXPECT_FALSE(pathExists(dir.file("out.wmap"))) << c.name;
    }
}

TEST(MapbakeCommand, MalformedXmlGetsMiniXmlsDiagnosticAndOurs)
{
    TempDir dir;
    writeText(dir.file("bad.tmx"), "<?xml version=\"1.0\"?>\n<map><layer></map>\n");
    const RunResult r = mapbake({dir.file("bad.tmx"), dir.file("out.wmap")});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("mxml: "), std::string::npos) << r.err;
    // A document the library rejects gets the same message as an empty file; the library's line is
    // what tells the two apart.
    EXPECT_NE(r.err.find("TMX " + dir.file("bad.tmx") + " is invalid (empty)\n"), std::string::npos);
    EXPECT_FALSE(pathExists(dir.file("out.wmap")));
}

TEST(MapbakeCommand, FailedInputLeavesAnExistingOutputUnchanged)
{
    TempDir dir;
    // Well-formed XML that lacks the orientation, so the run fails in reading the map and not in
    // parsing the document.
    writeText(dir.file("in.tmx"), "<?xml version=\"1.0\"?>\n<map tilewidth=\"1\" tileheight=\"1\"/>");
    // Known content shows up an output that was truncated, removed or rewritten; an existence
    // check would miss two of the three.
    writeText(dir.file("out.wmap"), "previous");
    EXPECT_EQ(mapbake({dir.file("in.tmx"), dir.file("out.wmap")}).status, 255);
    EXPECT_EQ(readText(dir.file("out.wmap")), "previous");
}

TEST(MapbakeCommand, MapElementFoundWithoutTheUsualLayout)
{
    const std::string map = "<map orientation=\"orthogonal\" tilewidth=\"4\" tileheight=\"4\">\n"
                            " <properties><property name=\"p\" value=\"1\"/></properties>\n</map>\n";
    // The four documents carry the same map attributes and differ in what stands before or inside
    // the map element, so they must agree in the header word checked below.
    const std::pair<const char*, std::string> cases[] = {
        {"no declaration", map},
        {"no declaration, no children", "<map orientation=\"orthogonal\" tilewidth=\"4\" tileheight=\"4\"/>"},
        {"comment first", "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n" + map},
        {"doctype first", "<?xml version=\"1.0\"?>\n<!DOCTYPE map SYSTEM \"x.dtd\">\n" + map},
    };
    for (const auto& [name, text] : cases) {
        TempDir dir;
        writeText(dir.file("in.tmx"), text);
        const RunResult r = mapbake({dir.file("in.tmx"), dir.file("out.wmap")});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        SCOPED_TRACE(name);
        const DecodedMap read = expectWellFormed(readBytes(dir.file("out.wmap")), decodeMapFile);
        EXPECT_EQ(read.header[1], 0x55555555u);
    }
}

TEST(MapbakeFaults, OutputThatCannotBeWritten)
{
    TempDir dir;
    writeText(dir.file("in.tmx"), kSmallMap);
    mkdir(dir.file("adir").c_str(), 0755);
    // Two ways for opening to fail: a parent directory that does not exist, and a path that is
    // itself a directory.
    const std::string cases[] = {dir.file("missing/out.wmap"), dir.file("adir")};
    for (const auto& out : cases) {
        const RunResult r = mapbake({dir.file("in.tmx"), out});
        EXPECT_EQ(r.status, 255) << out;
        // The refs line comes before the error, which shows that the map is converted before the
        // output is opened.
        EXPECT_EQ(r.err, "5 refs\nUnable to open " + out + "\n");
    }
    struct stat info;
    // The directory is empty, so a cleanup that called remove() on the failed output would succeed
    // in deleting it.
    ASSERT_EQ(stat(dir.file("adir").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(MapbakeFaults, FullDiskRemovesThePartialFile)
{
    TempDir dir;
    writeText(dir.file("in.tmx"), kSmallMap);
    RunOptions limited;
    limited.fileSizeLimit = 60;  // the header fits, the blocks do not
    const RunResult r = mapbake({dir.file("in.tmx"), dir.file("out.wmap")}, limited);
    EXPECT_EQ(r.status, 255);
    // The message says "write" where the test above expects "open": here the file was created and
    // failed later, so there is something to clean up.
    EXPECT_EQ(r.err, "5 refs\nUnable to write " + dir.file("out.wmap") + "\n");
    EXPECT_FALSE(pathExists(dir.file("out.wmap")));
}

TEST(MapbakeFaults, DeviceOutputIsWrittenAndLeftInPlace)
{
    TempDir dir;
    writeText(dir.file("in.tmx"), kSmallMap);
    // With enough rights, removing the output or renaming a finished file over it would destroy
    // the device node, so the checks below look at what kind of file is left.
    const RunResult r = mapbake({dir.file("in.tmx"), "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(MapbakeFaults, DecompressionBombInALayerIsCut)
{
    // 256 MiB of zeros compress to a few hundred KiB; the 1 x 1 layer needs 4 bytes.
    const size_t size = size_t{256} << 20;
    std::vector<uint8_t> zeros(1 << 20, 0);
    z_stream zs{};
    deflateInit(&zs, 9);
    Bytes stream(1 << 20);
    size_t produced = 0;
    // Feeds the same 1 MiB block 256 times, so the test does not need the whole 256 MiB in memory.
    for (size_t fed = 0; fed < size; fed += zeros.size()) {
        zs.next_in = zeros.data();
        zs.avail_in = uInt(zeros.size());
        // Z_FINISH goes with the last block alone, when fed is 255 MiB and the sum reaches size.
        // Without it the stream would lack its end.
        const int flush = fed + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            // Keeps at least 64 KiB free for deflate. The resize can move the buffer, which is why
            // next_out is set again from produced on each pass.
            if (stream.size() - produced < 65536)
                stream.resize(stream.size() * 2);
            zs.next_out = stream.data() + produced;
            zs.avail_out = uInt(stream.size() - produced);
            deflate(&zs, flush);
            // avail_out was counted from produced to the end of the buffer, so what is left of it
            // gives the new total directly.
            produced = stream.size() - zs.avail_out;
        } while (zs.avail_in > 0 || (flush == Z_FINISH && zs.avail_out == 0));
    }
    deflateEnd(&zs);
    stream.resize(produced);
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Base64 without "=" padding: missing bytes of the last group count as zero and four
    // characters are still written. A single last byte 0xFF gives n = 0xFF0000 and "/wAA", which
    // decodes to the byte and two zeros after the end of the stream.
    for (size_t i = 0; i + 2 < stream.size() + 2; i += 3) {
        uint32_t n = uint32_t(stream[i]) << 16;
        n |= i + 1 < stream.size() ? uint32_t(stream[i + 1]) << 8 : 0;
        n |= i + 2 < stream.size() ? uint32_t(stream[i + 2]) : 0;
        for (int k = 3; k >= 0; --k)
            text += alphabet[(n >> (6 * k)) & 63];
    }
    TempDir dir;
    writeText(dir.file("bomb.tmx"),
              "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"1\" tileheight=\"1\">"
              "<layer name=\"a\" width=\"1\" height=\"1\"><data encoding=\"base64\" compression=\"zlib\">" +
                  text + "</data></layer></map>");
    const RunResult r = mapbake({dir.file("bomb.tmx"), dir.file("out.wmap")}, RunOptions{"", 60, -1, {}});
    // Surplus data is no error: the layer gets the 4 bytes it needs and the run succeeds.
    EXPECT_EQ(r.status, 0) << r.err;
    expectMapFile(dir.file("out.wmap"));
}

TEST(MapbakeFaults, DeeplyNestedDocumentAndManyProperties)
{
    std::string deep =
        "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"1\" tileheight=\"1\">"
        "<properties><property name=\"a\" value=\"b\">";
    // A walk that called itself for each level would need 100000 stack frames here.
    for (int i = 0; i < 100000; ++i)
        deep += "<x>";
    for (int i = 0; i < 100000; ++i)
        deep += "</x>";
    deep += "</property></properties></map>";
    std::string wide =
        "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" tilewidth=\"1\" tileheight=\"1\"><properties>";
    for (int i = 0; i < 100000; ++i)
        wide += "<property name=\"n" + std::to_string(i) + "\" value=\"v\"/>";
    wide += "</properties></map>";
    // The counts are the number of properties plus 3: one gives 4, and 100000 give 100003. The
    // nested x elements add nothing.
    const std::pair<std::string, std::string> cases[] = {{deep, "4 refs\n"}, {wide, "100003 refs\n"}};
    for (const auto& [text, refs] : cases) {
        TempDir dir;
        writeText(dir.file("in.tmx"), text);
        const RunResult r = mapbake({dir.file("in.tmx"), dir.file("out.wmap")});
        EXPECT_FALSE(r.timedOut);
        // Cuts the message shown on failure, since a run on input this large could print a great
        // deal.
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
        EXPECT_EQ(r.err, refs);
        expectMapFile(dir.file("out.wmap"));
    }
}

// Documents the fuzzer found. Mini-XML loses nodes of its own on both (a
// document it rejects, text after the root element); the run must still end
// as it should. Its leak reports are kept out with the fuzzing suppressions.
TEST(MapbakeFaults, FuzzFoundDocuments)
{
    RunOptions options;
    options.environment = {xmlLeakSuppression()};
    TempDir dir;
    const std::string rejected = sourcePath("tests/mapbake/fixtures/rejected-attribute.tmx");
    RunResult r = mapbake({rejected, dir.file("a.wmap")}, options);
    EXPECT_EQ(r.status, 255);
    // The whole output is compared, so the library's own wording is part of the expectation and a
    // change in it fails this test.
    EXPECT_EQ(r.err, "mxml: Missing value for attribute 'tilehe' in element map on line 1.\n"
                     "TMX " +
                         rejected + " is invalid (empty)\n");
    EXPECT_FALSE(pathExists(dir.file("a.wmap")));

    r = mapbake({sourcePath("tests/mapbake/fixtures/text-after-map.tmx"), dir.file("b.wmap")}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "5 refs\n");
    expectMapFile(dir.file("b.wmap"));

    // A NUL byte inside a tag: Mini-XML's string loader read past the end
    // of such an input, but mapbake reads its map from a file, which
    // Mini-XML rejects cleanly, with and without --details.
    const std::string nul = sourcePath("tests/mapbake/fixtures/nul-in-tag.tmx");
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--details"}}) {
        std::vector<std::string> args = extra;
        // The option has to come before the two paths, so they are appended to the copy.
        args.insert(args.end(), {nul, dir.file("c.wmap")});
        r = mapbake(args, options);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "mxml: Bad control character 0x00 not allowed by XML standard.\n"
                         "mxml: Missing close tag </map> under parent <?xml version=\"1.0\"?> on line 2.\n"
                         "TMX " +
                             nul + " is invalid (empty)\n");
        EXPECT_FALSE(pathExists(dir.file("c.wmap")));
    }
}
