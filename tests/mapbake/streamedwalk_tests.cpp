// The walk while the document is read against the walk over the loaded
// tree: the same map element chosen, the same state, the same messages in
// the same order, the same map file; messages withdrawn when the document
// turns out not to be XML; and only the top of the document kept.
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "convert.h"
#include "mapstream.h"
#include "projecttypes.h"
#include "testsupport.h"
#include "walkcompare.h"
#include "walkconversion.h"
#include "xmlfixture.h"

namespace {

size_t nodeCount(mxml_node_t* root)
{
    size_t count = 0;
    for (mxml_node_t* node = root; node; node = mxmlWalkNext(node, root, MXML_DESCEND))
        ++count;
    return count;
}

const char kSmall[] = "orientation=\"orthogonal\" tilewidth=\"8\" tileheight=\"8\"";

// One map converted with both walks, with the given project and options:
// the same success, messages and state.
void expectWalksAlike(const std::string& path, const ProjectTypes* project, bool details)
{
    SCOPED_TRACE(project ? "with the project" : "without a project");
    SCOPED_TRACE(details ? "with --details" : "without --details");
    const std::string text = readText(path);
    ConverterState tree;
    tree.options.project = project;
    tree.options.details = details;
    testing::internal::CaptureStderr();
    XmlTree root = loadXml(text);
    mxml_node_t* mapElement = root ? findMapElement(root.get()) : nullptr;
    bool treeOk = false;
    if (mapElement) {
        beginConversion(tree, path);
        treeOk = readMap(tree, mapElement);
    }
    const std::string treeErr = testing::internal::GetCapturedStderr();

    ConverterState streamed;
    streamed.options.project = project;
    streamed.options.details = details;
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << path;
    testing::internal::CaptureStderr();
    const MapLoad load = loadAndWalkFile(streamed, fd, path);
    bool streamedOk = load.ok;
    if (load.loaded && !load.walked) {
        // Kept whole: walked afterwards, as the conversion does.
        mxml_node_t* kept = findMapElement(load.root.get());
        ASSERT_EQ(kept != nullptr, mapElement != nullptr) << path;
        if (kept) {
            beginConversion(streamed, path);
            streamedOk = readMap(streamed, kept);
        }
    }
    const std::string streamedErr = testing::internal::GetCapturedStderr();
    close(fd);
    if (!mapElement)
        return;
    // What the editor writes starts with an XML declaration and a line
    // break, which the walk while reading takes.
    const size_t declarationEnd = text.find("?>");
    if (text.rfind("<?xml", 0) == 0 && declarationEnd != std::string::npos &&
        text.compare(declarationEnd + 2, 1, "\n") == 0) {
        EXPECT_TRUE(load.walked) << path;
    }
    EXPECT_EQ(streamedOk, treeOk) << path;
    EXPECT_EQ(streamedErr, treeErr) << path;
    EXPECT_EQ(walkDifference(tree, streamed), "") << path;
}

}  // namespace

TEST(MapbakeStreamedWalk, EveryFixtureAndExampleWalksAlikeWhileRead)
{
    // The editor's maps and the examples, without and with the editor's
    // project; the two documents on which Mini-XML loses nodes of its own
    // are run in MapbakeFaults.
    ProjectTypes types;
    ASSERT_TRUE(loadProjectTypes(sourcePath("tests/mapbake/fixtures/editor/types.tiled-project"), types));
    std::vector<std::string> maps;
    collectFiles(sourcePath("tests/mapbake/fixtures/editor"), ".tmx", maps);
    collectFiles(sourcePath("tests/mapbake/fixtures/external"), ".tmx", maps);
    collectFiles(sourcePath("examples"), ".tmx", maps);
    ASSERT_GE(maps.size(), 5u);
    const ProjectTypes* const projects[] = {nullptr, &types};
    for (const bool details : {false, true}) {
        for (const ProjectTypes* project : projects) {
            for (const std::string& path : maps)
                expectWalksAlike(path, project, details);
        }
    }
}

TEST(MapbakeStreamedWalk, TheSameMapElementIsChosenWhateverStandsAroundIt)
{
    const std::string map = std::string("<map ") + kSmall +
                            "><properties><property name=\"k\" value=\"v\"/>" + "</properties></map>";
    const struct {
        const char* name;
        std::string text;
        bool walkedWhileRead;
    } cases[] = {
        {"declaration and line break", "<?xml version=\"1.0\"?>\n" + map + "\n", true},
        {"no declaration", map, false},
        {"map tag right after the declaration", "<?xml version=\"1.0\"?>" + map, false},
        {"map tag right after the declaration, a comment after it",
         "<?xml version=\"1.0\"?>" + map + "<!-- end -->", false},
        {"a doctype before the map", "<?xml version=\"1.0\"?>\n<!DOCTYPE map>\n" + map, true},
        {"a comment before the map", "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n" + map, true},
        {"another element before the map", "<?xml version=\"1.0\"?>\n<note/>\n" + map, true},
        {"a map inside another element", "<?xml version=\"1.0\"?>\n<other>" + map + "</other>\n", false},
        {"no map", "<?xml version=\"1.0\"?>\n<notmap/>\n", false},
        {"a map inside the map",
         "<?xml version=\"1.0\"?>\n<map " + std::string(kSmall) + ">" + map + "</map>", true},
        {"a map as the second child of a root map", "<map>\n" + map + "</map>", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        expectSameConversion(dir, c.text, dir.file("in.tmx"), c.name);
        ConverterState state;
        testing::internal::CaptureStderr();
        const MapLoad load = loadAndWalkText(state, c.text.c_str(), "in.tmx");
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(load.loaded) << c.name;
        EXPECT_EQ(load.walked, c.walkedWhileRead) << c.name;
    }
}

TEST(MapbakeStreamedWalk, MessagesStandInTheTreeWalksOrder)
{
    // A group's warning comes before what its layers report, even when its
    // properties stand after them; an error ends the walk, and a group
    // still open then is warned of with all its properties.
    const std::string flipped = "<layer name=\"f\" width=\"1\" height=\"1\"><data encoding=\"csv\">2147483649"
                                "</data></layer>";
    const std::string tileset = "<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                                "<image width=\"8\" height=\"8\"/></tileset>";
    const std::string props =
        "<properties><property name=\"a\" value=\"1\"/><property name=\"b\" value=\"2\"/>"
        "</properties>";
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"properties after a layer that warns",
         tileset + "<group name=\"g\">" + flipped + props + "</group>"},
        {"an error inside the group, properties after it",
         tileset + "<group name=\"g\"><layer name=\"bad\"/>" + props + "</group>" + flipped},
        {"nested groups", tileset + "<group name=\"outer\"><group name=\"inner\">" + flipped + props +
                              "</group>" + props + "</group>"},
        {"a layer refused before its data is read",
         tileset + "<group name=\"g\">" + props + "<layer name=\"bad\" width=\"-1\" height=\"1\"/></group>"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string text =
            "<?xml version=\"1.0\"?>\n<map " + std::string(kSmall) + ">" + c.body + "</map>";
        expectSameConversion(dir, text, dir.file("in.tmx"), c.name);
    }
    TempDir dir;
    const WalkOutcome out =
        convertText(dir,
                    "<?xml version=\"1.0\"?>\n<map " + std::string(kSmall) + ">" + tileset +
                        "<group name=\"g\">" + flipped + props + "</group></map>",
                    "in.tmx", true);
    const size_t group = out.err.find("group \"g\" has 2 properties");
    const size_t layer = out.err.find("layer \"f\"");
    ASSERT_NE(group, std::string::npos) << out.err;
    ASSERT_NE(layer, std::string::npos) << out.err;
    EXPECT_LT(group, layer) << out.err;
}

TEST(MapbakeStreamedWalk, ADocumentThatIsNotXmlWithdrawsTheWalksMessages)
{
    // The walk reports the bad layer while reading; the document then turns
    // out to be malformed, and only that is reported, as the tree walk
    // (which never starts) reports it.
    TempDir dir;
    const std::string input = dir.file("in.tmx");
    writeText(input, "<?xml version=\"1.0\"?>\n<map " + std::string(kSmall) +
                         "><layer name=\"bad\"/><objectgroup></map>\n");
    const RunResult r = runProgram(programPath("mapbake"), {input, dir.file("out.wmap")});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err.find("bad"), std::string::npos) << r.err;
    const std::string invalid = "TMX " + input + " is invalid (empty)\n";
    ASSERT_GE(r.err.size(), invalid.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - invalid.size()), invalid);
    EXPECT_FALSE(pathExists(dir.file("out.wmap")));
}

TEST(MapbakeStreamedWalk, OnlyTheTopOfTheDocumentIsKept)
{
    std::string body = "<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"><image width=\"64\" "
                       "height=\"64\"/></tileset>\n";
    for (int i = 0; i < 20; ++i)
        body += " <layer name=\"l" + std::to_string(i) +
                "\" width=\"4\" height=\"1\">\n  <data encoding=\"csv\">\n1,2,3,4\n</data>\n </layer>\n";
    body += " <objectgroup name=\"o\">\n";
    for (int i = 0; i < 500; ++i)
        body += "  <object id=\"" + std::to_string(i) +
                "\" x=\"8\" y=\"8\">\n   <properties>\n    <property name=\"p\" value=\"v\"/>\n"
                "   </properties>\n  </object>\n";
    body += " </objectgroup>\n";
    const std::string text =
        "<?xml version=\"1.0\"?>\n<map " + std::string(kSmall) + ">\n" + body + "</map>\n";
    ConverterState state;
    testing::internal::CaptureStderr();
    const MapLoad load = loadAndWalkText(state, text.c_str(), "in.tmx");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(load.loaded && load.walked && load.ok);
    EXPECT_EQ(state.objects.size(), 500u);
    EXPECT_EQ(state.layers.size(), 20u);
    // The declaration and the line break after it.
    EXPECT_LE(nodeCount(load.root.get()), 2u);
}
