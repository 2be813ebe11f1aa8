// The map view: the summary of a known file line by line, the JSON
// document checked by a JSON parser, and wimbel-inspect run on map files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>

#include "mapfixture.h"
#include "testsupport.h"
#include "views.h"

namespace {

// Collects what inspectMapFile writes to a stdio stream into a string, going through a temporary
// file. Each call also checks that the returned verdict equals wellFormed(report), so a test using
// this helper covers that agreement without asking for it. The caller owns the report and reads
// the violations from it afterwards.
std::string inspect(const Bytes& file, bool json, FormatReport& report)
{
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    ViewOptions options;
    options.json = json;
    const bool verdict = inspectMapFile(viewOf(file), options, out, report);
    EXPECT_EQ(verdict, wellFormed(report)) << "the view's verdict disagrees with its report";
    std::fflush(out);
    // The same stream is written and then read. C requires a flush or a reposition between the
    // two, and the rewind also moves back to the first byte.
    std::rewind(out);
    std::string text;
    char buffer[4096];
    size_t n;
    // Appending by count rather than as a C string keeps any NUL byte the view might print.
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
        text.append(buffer, n);
    std::fclose(out);
    return text;
}

// Runs a short Python program on a JSON document; the document must parse.
RunResult python(const std::string& json, const std::string& program)
{
    // The document travels as a file, not inside the program text, so nothing in it needs quoting.
    // With -c, sys.argv[1] is the first argument after the program. json.load raises on invalid
    // JSON, which gives a nonzero status, and the caller's program finds the result in d.
    TempDir dir;
    writeText(dir.file("doc.json"), json);
    return runProgram(
        "/usr/bin/python3",
        {"-c", "import json, sys\nd = json.load(open(sys.argv[1]))\n" + program, dir.file("doc.json")});
}

RunResult inspector(const std::vector<std::string>& args)
{
    return runProgram(programPath("wimbel-inspect"), args);
}

// Until the inspector's command line is in place its program is a stand-in
// that accepts anything; its tests wait for the real one.
bool inspectorReady()
{
    return inspector({}).status != 0;
}

// "FILE: offset N: what"
bool isViolationLine(const std::string& line, const std::string& file)
{
    const std::string lead = file + ": offset ";
    // A line shorter than the lead simply compares unequal here, so the scan below starts inside
    // the line or at its end.
    if (line.compare(0, lead.size(), lead) != 0)
        return false;
    size_t at = lead.size();
    const size_t digits = at;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
        ++at;
    // For "cut.wmap: offset 164: object" the scan stops behind 164. At least one digit, the ": "
    // and at least one character of text must be there.
    return at > digits && line.compare(at, 2, ": ") == 0 && line.size() > at + 2;
}

// Bakes the example map with mapbake. The baked file stays in dir as village.wmap, so a caller may
// use the path and ignore the returned bytes.
Bytes villageMap(const TempDir& dir)
{
    const RunResult r = runProgram(programPath("mapbake"),
                                   {sourcePath("examples/mapbake/village.tmx"), dir.file("village.wmap")});
    EXPECT_EQ(r.status, 0) << r.err;
    return readBytes(dir.file("village.wmap"));
}

}  // namespace

TEST(InspectMapView, SummaryOfTheHandWrittenFile)
{
    FormatReport report;
    const std::string text = inspect(assemble(smallMap()), false, report);
    EXPECT_TRUE(report.violations.empty());
    // The cell counts follow from the tile words 0, 1, 65537, 2, 0, 1. Two are zero; 65537 is
    // 0x10001, tile 1 with a collision bit, so the distinct ids are 0, 1 and 2; and tile 2 lies
    // beyond a tileset of 2 tiles, whose ids are 0 and 1.
    EXPECT_EQ(
        text,
        "map file: not orthogonal (0x55555566), tiles 32 x 16\n"
        "layers: 1, objects: 2, refs: 9, string pool: 22 bytes\n"
        "map properties:\n"
        "  a = 1\n"
        "layer 0 \"g\": 3 x 2 tiles, tileset tile height 24, 2 tiles in the tileset\n"
        "  cells: 6, zero (empty or tile 0): 2, distinct tile ids: 3, with collision bits: 1, beyond the tileset: 1\n"
        "  properties:\n"
        "    NAME = g\n"
        "  tile properties:\n"
        "    tile 1:\n"
        "      w = t\n"
        "object 0 at (2, -1) on layer 0 \"g\"\n"
        "  NAME = d\n"
        "object 1 at (0, 0), before every layer\n");
}

TEST(InspectMapView, SummaryOfADamagedFileShowsWhatCanBeRead)
{
    MapFixture f = smallMap();
    f.header[11] = 1;  // the map's list starts inside the layer's
    f.pool[6] = '\n';  // "g" loses its NUL: "g\na"
    f.index[1] = 25;   // the tile property block runs past the end
    FormatReport report;
    const std::string text = inspect(assemble(f), false, report);
    EXPECT_FALSE(report.violations.empty());
    EXPECT_NE(text.find("map properties:\n  (list at ref 1 cannot be followed)\n"), std::string::npos)
        << text;
    // The line feed in the name must come out as a backslash and an n, otherwise the name would
    // break the summary's line in two.
    EXPECT_NE(text.find("layer 0 \"g\\na\": 3 x 2 tiles"), std::string::npos) << text;
    EXPECT_NE(text.find("  tile properties: (tile property table not readable)\n"), std::string::npos)
        << text;
    // The objects come last in the summary, so this line shows that the view carried on past the
    // unreadable parts before them.
    EXPECT_NE(text.find("object 1 at (0, 0), before every layer\n"), std::string::npos) << text;
}

TEST(InspectMapView, JsonHoldsTheWholeContent)
{
    FormatReport report;
    const std::string json = inspect(assemble(smallMap()), true, report);
    EXPECT_TRUE(report.violations.empty());
    // JSON object keys are strings, hence str() around the ref number used to look into lists.
    // Tiles appear as raw words, 65537 included, and tileProperties holds ref numbers: 8 leads to
    // an empty list and 6 to w = t. Ref 2 is the pair of pool offsets 7 and 9, and offset 7 is the
    // text a.
    const RunResult r = python(
        json, "l = d['layers'][0]\n"
              "print(d['format'], d['orientation'], d['header']['refCount'])\n"
              "print(l['name'], l['width'], l['height'], l['tiles'], l['tileProperties'])\n"
              "print(d['lists'][str(d['header']['mapPropertiesRef'])], d['lists']['6'], d['lists']['8'])\n"
              "print(d['objects'][0], d['refs'][1], d['refs'][2])\n"
              "print(d['stringPool'][2])\n");
    EXPECT_EQ(r.status, 0) << r.err << json;
    EXPECT_EQ(
        r.out,
        "map not orthogonal 9\n"
        "g 3 2 [0, 1, 65537, 2, 0, 1] [8, 6]\n"
        "[['a', '1']] [['w', 't']] []\n"
        "{'x': 2, 'y': -1, 'layerIndex': 0, 'propertiesRef': 4, 'properties': [['NAME', 'd']]} None [7, 9]\n"
        "{'offset': 7, 'text': 'a'}\n");
}

TEST(InspectMapView, JsonGivesEachPropertyListWhereItStands)
{
    const char* program = "l = d['layers'][0]\n"
                          "print(d['properties'], l['properties'], l['tilePropertyLists'])\n"
                          "print([o['properties'] for o in d['objects']])\n";
    MapFixture broken = smallMap();
    // Each object takes four words, the last being its properties ref, so word 3 belongs to object
    // 0. The table has 9 refs, which puts 99 outside.
    broken.objects[3] = 99;  // object 0's list starts beyond the refs
    const struct {
        const char* label;
        MapFixture fixture;
        std::string out;
    } cases[] = {
        {"sound", smallMap(), "[['a', '1']] [['NAME', 'g']] [[], [['w', 't']]]\n[[['NAME', 'd']], []]\n"},
        {"a list that cannot be followed", broken,
         "[['a', '1']] [['NAME', 'g']] [[], [['w', 't']]]\n[None, []]\n"},
    };
    // Both fixtures run the same program. A list that cannot be followed must be null (None in
    // Python), distinct from the empty list that object 1 really has.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FormatReport report;
        const std::string json = inspect(assemble(c.fixture), true, report);
        const RunResult r = python(json, program);
        EXPECT_EQ(r.status, 0) << r.err << json;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(InspectMapView, JsonOfADamagedFileStaysValid)
{
    MapFixture f = smallMap();
    // 0xC3 opens a two-byte UTF-8 sequence, so copying it into the document unescaped would make
    // the document invalid.
    f.pool[0] = 0xC3;  // not UTF-8 on its own
    f.layers[4] = 36;  // the tile block no longer inflates
    f.header[7] = 99;  // and neither does the layer table
    FormatReport report;
    const Bytes file = assemble(f);
    // Byte 200 falls inside the object block, which covers 164 to 206. The pool and the refs
    // before it stay whole, so the map's list at ref 2 can still be shown, while the layer table
    // is gone.
    const Bytes cut(file.begin(), file.begin() + 200);
    for (const Bytes& damaged : {assemble(f), cut}) {
        // The report is shared by both rounds. Without this the first round's violations would
        // satisfy the check below in the second.
        report.violations.clear();
        const std::string json = inspect(damaged, true, report);
        EXPECT_FALSE(report.violations.empty());
        const RunResult r = python(json, "print(d['layers'], d['lists']['2'])\n");
        EXPECT_EQ(r.status, 0) << r.err << json;
        EXPECT_EQ(r.out, "None [['a', '1']]\n");
    }
}

TEST(InspectProgram, SummaryAndJsonOfABakedMap)
{
    if (!inspectorReady())
        GTEST_SKIP() << "wimbel-inspect does not take its command line yet";
    TempDir dir;
    // Called for the file it leaves in dir; the returned bytes are not needed.
    villageMap(dir);
    const std::string path = dir.file("village.wmap");
    RunResult r = inspector({path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* line :
         {"map file: orthogonal (0x55555555), tiles 16 x 16\n",
          "layers: 2, objects: 3, refs: 27, string pool: 229 bytes\n",
          "layer 0 \"ground\": 10 x 8 tiles, tileset tile height 0, 8 tiles in the tileset\n",
          // The decoration layer's line directly followed by its cells line.
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
          "layer 1 \"decoration\": 10 x 8 tiles, tileset tile height 0, 8 tiles in the tileset\n"
          "  cells: 80, zero (empty or tile 0): 66, distinct tile ids: 4, with collision bits: 8, "
          "beyond the tileset: 0\n",
          "  tile properties: the same table as layer 0\n",
          "    tile 6:\n      loot = gold\n      amount = 50\n",
          "object 2 at (3, 6) on layer 1 \"decoration\"\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    r = inspector({"--json", path});
    EXPECT_EQ(r.status, 0) << r.err;
    const RunResult parsed =
        python(r.out, "print(len(d['layers'][1]['tiles']), d['layers'][1]['tiles'][7])\n");
    // 80 is 10 x 8 cells. Cell 7 holds 65536, or 0x10000: tile id 0 with a collision bit set,
    // which a reader looking at the id alone would take for an empty cell.
    EXPECT_EQ(parsed.status, 0) << parsed.err << r.out;
    EXPECT_EQ(parsed.out, "80 65536\n");
}

TEST(InspectProgram, DamagedMapListsItsViolationsAndFails)
{
    if (!inspectorReady())
        GTEST_SKIP() << "wimbel-inspect does not take its command line yet";
    TempDir dir;
    const Bytes file = assemble(smallMap());
    // The object block starts at 164 and takes 43 bytes, up to 207. Cut at 200, the file has 36 of
    // them left, the number expected in the message below.
    writeBytes(dir.file("cut.wmap"), Bytes(file.begin(), file.begin() + 200));
    MapFixture f = smallMap();
    f.objects[3] = 99;
    f.trailing = {0};
    writeBytes(dir.file("bad.wmap"), assemble(f));
    const std::string cut = dir.file("cut.wmap");
    const std::string bad = dir.file("bad.wmap");
    // Both files go into one run, so the violations of the second show that the inspector does not
    // stop at the first damaged file.
    const RunResult r = inspector({cut, bad});
    EXPECT_EQ(r.status, 255);
    std::istringstream lines(r.err);
    // Every line on the error stream must be a violation of one of the two files; other chatter
    // there fails the test.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(isViolationLine(line, cut) || isViolationLine(line, bad)) << line;
    for (const std::string& line :
         {cut +
              ": offset 164: object table block of 43 bytes runs past the end of the file (36 bytes left)\n",
          bad + ": offset 312: 1 bytes after the last section\n",
          bad + ": offset 164: object 0 properties: list at ref 99 lies outside the ref table (9 refs)\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
}
