// mapbake --project: the custom types of an editor project fill in the
// class members a map does not save and the members of object classes.
// Every converted file is decoded with the map reader and checked entry by
// entry.
#include <gtest/gtest.h>

#include "mapbakerun.h"

namespace {

const std::string kProject = editorFixture("types.tiled-project");

// The members of Tree as the project gives them, below key, with height
// and the leaves' density as given.
MapPropertyList treeOf(const std::string& key, const std::string& height, const std::string& dense,
                       const std::string& variant)
{
    return {{key, ""},
            {key + ".height", height},
            {key + ".leaves", ""},
            {key + ".leaves.color", "#ff308040"},
            {key + ".leaves.dense", dense},
            {key + ".variant", variant}};
}

MapPropertyList joined(const std::vector<MapPropertyList>& parts)
{
    MapPropertyList all;
    for (const MapPropertyList& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string mapWith(const std::string& body)
{
    return std::string(kDeclaration) +
           "<map orientation=\"orthogonal\" tilewidth=\"16\" tileheight=\"16\">\n" + body + "</map>\n";
}

}  // namespace

// A class property gets the members the map leaves out, in the class's
// order, nested classes too, saved values and enums as saved; an object of
// a class meant for objects gets the class's members it does not set,
// after its own properties and before NAME and TYPE, a nested class it
// sets laid over the class's defaults for it.
TEST(MapbakeProject, MembersTheMapLeavesOutGetTheirDefaults)
{
    TempDir dir;
    const Converted out = convert(dir, editorFixture("project-defaults.tmx"), {"--project", kProject});
    EXPECT_EQ(out.run.err, "60 refs\n");
    const DecodedMap& map = out.map;
    EXPECT_EQ(mapPropertyList(map, map.header[11]),
              joined({treeOf("Tree", "3", "false", "Large"), {{"generator", "wimbel-mapbake v.0.1b"}}}));
    ASSERT_EQ(map.layers.size(), 1u);
    EXPECT_EQ(mapPropertyList(map, map.layers[0].propertiesRef),
              (MapPropertyList{
                  {"NAME", "ground"}, {"shade", ""}, {"shade.color", "#ff308040"}, {"shade.dense", "true"}}));

    const MapPropertyList chestDefaults = {{"gold", "10"}, {"locked", "true"}, {"season", "2"}};
    const std::vector<ExpectedObject> objects = {
        {1, 1,
         joined(
             {chestDefaults, treeOf("tree", "1", "false", "Small"), {{"NAME", "chest"}, {"TYPE", "Chest"}}})},
        {2, 1,
         joined({{{"gold", "99"}, {"note", "heavy"}},
                 treeOf("tree", "1", "true", "Small"),
                 {{"locked", "true"}, {"season", "2"}, {"NAME", "big chest"}, {"TYPE", "Chest"}}})},
        {3, 2,
         joined({{{"season", "3"}, {"gold", "10"}, {"locked", "true"}},
                 treeOf("tree", "1", "false", "Small"),
                 {{"NAME", "winter chest"}, {"TYPE", "Chest"}}})},
        // "plant" names no class: only its class property is resolved.
        {0, 2, joined({treeOf("Tree", "1", "false", "Small"), {{"NAME", "bush"}, {"TYPE", "plant"}}})},
    };
    expectObjects(map, objects);
}

// With the project, the class properties of tiles and of template
// instances are resolved after the instance is laid over its template.
TEST(MapbakeProject, TilesAndTemplateInstancesAreResolvedToo)
{
    TempDir dir;
    const Converted out = convert(dir, editorFixture("class-properties.tmx"), {"--project", kProject});
    const DecodedMap& map = out.map;
    ASSERT_EQ(map.layers.size(), 1u);
    ASSERT_EQ(map.layers[0].tileProperties.size(), 8u);
    EXPECT_EQ(mapPropertyList(map, map.layers[0].tileProperties[2]), treeOf("grows", "3", "false", "Small"));
    EXPECT_EQ(mapPropertyList(map, map.layers[0].propertiesRef),
              (MapPropertyList{{"NAME", "ground"},
                               {"border", ""},
                               {"border.color", "#ff102030"},
                               {"border.dense", "false"},
                               {"empty", ""},
                               {"empty.color", "#ff308040"},
                               {"empty.dense", "false"}}));
    ASSERT_EQ(map.objects.size(), 4u);
    // The instance's Tree sets height and density over the template's,
    // which sets everything else: nothing is left to the defaults.
    EXPECT_EQ(mapPropertyList(map, map.objects[1].propertiesRef),
              (MapPropertyList{{"Tree", ""},
                               {"Tree.height", "9"},
                               {"Tree.leaves", ""},
                               {"Tree.leaves.color", "#ff20a020"},
                               {"Tree.leaves.dense", "false"},
                               {"Tree.variant", "Large"},
                               {"age", "40"},
                               {"NAME", "oak"},
                               {"TYPE", "plant"}}));
}

// A map that uses none of the project's types converts to the same bytes
// with the project as without it, and every map converts as it did without
// the option.
TEST(MapbakeProject, MapsWithoutTheTypesAreUnchanged)
{
    std::vector<std::string> maps;
    collectFiles(sourcePath("tests/mapbake/fixtures/editor"), ".tmx", maps);
    collectFiles(sourcePath("examples/mapbake"), ".tmx", maps);
    for (const std::string& input : maps) {
        if (input.find("class-properties") != std::string::npos ||
            input.find("project-defaults") != std::string::npos)
            continue;
        SCOPED_TRACE(input);
        TempDir plain;
        TempDir with;
        const Converted a = convert(plain, input);
        const Converted b = convert(with, input, {"--project", kProject});
        EXPECT_EQ(a.file, b.file);
        EXPECT_EQ(a.run.err, b.run.err);
    }
}

// The project is one of the files the run read: the dependency file names
// it after the map.
TEST(MapbakeProject, TheDependencyFileNamesTheProject)
{
    TempDir dir;
    writeText(dir.file("map.tmx"), mapWith(" <properties><property name=\"p\" value=\"1\"/></properties>\n"));
    writeText(dir.file("types.tiled-project"), "{\"propertyTypes\": []}");
    RunOptions options;
    options.workingDirectory = dir.path;
    const RunResult r = runProgram(
        programPath("mapbake"),
        {"--depfile", "out.d", "--project", "types.tiled-project", "map.tmx", "out.wmap"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("out.d")), "out.wmap: \\\n  map.tmx \\\n  types.tiled-project\n");
}

// Member defaults read as the map would hold them; a class without
// "useAs" (Tiled 1.8 writes none) is meant for objects, one with it only
// when it lists "object"; a member class the project does not define, or an
// enum, has no members.
TEST(MapbakeProject, DefaultsReadAsTheMapWouldHoldThem)
{
    TempDir dir;
    writeText(dir.file("p.tiled-project"),
              R"({"propertyTypes": [
  {"id": 1, "name": "Kinds", "type": "enum", "storageType": "string", "values": ["a", "b"]},
  {"id": 2, "name": "All", "type": "class", "members": [
    {"name": "f", "type": "float", "value": 0.1},
    {"name": "whole", "type": "float", "value": 2.0},
    {"name": "big", "type": "float", "value": 1e20},
    {"name": "n", "type": "int", "value": -3},
    {"name": "b", "type": "bool", "value": false},
    {"name": "c", "type": "color", "value": "#ff000000"},
    {"name": "path", "type": "file", "value": "a b/c.png"},
    {"name": "o", "type": "object", "value": 7},
    {"name": "none", "type": "string"},
    {"name": "k", "type": "string", "propertyType": "Kinds", "value": "b"},
    {"name": "unknown", "type": "class", "propertyType": "Missing", "value": {"x": 1}},
    {"name": "enumClass", "type": "class", "propertyType": "Kinds"}]},
  {"id": 3, "name": "Tile", "type": "class", "useAs": ["property", "tile"],
   "members": [{"name": "t", "type": "int", "value": 1}]},
  {"id": 4, "name": "Thing", "type": "class", "useAs": ["object"],
   "members": [{"name": "t", "type": "int", "value": 2}]}]})");
    writeText(dir.file("map.tmx"), mapWith(" <objectgroup>\n"
                                           "  <object name=\"all\" type=\"All\"/>\n"
                                           "  <object name=\"tile\" type=\"Tile\"/>\n"
                                           "  <object name=\"thing\" class=\"Thing\"/>\n"
                                           " </objectgroup>\n"));
    const Converted out = convert(dir, dir.file("map.tmx"), {"--project", dir.file("p.tiled-project")});
    ASSERT_EQ(out.map.objects.size(), 3u);
    EXPECT_EQ(mapPropertyList(out.map, out.map.objects[0].propertiesRef),
              (MapPropertyList{{"f", "0.1"},
                               {"whole", "2"},
                               {"big", "1e+20"},
                               {"n", "-3"},
                               {"b", "false"},
                               {"c", "#ff000000"},
                               {"path", "a b/c.png"},
                               {"o", "7"},
                               {"none", ""},
                               {"k", "b"},
                               {"unknown", ""},
                               {"enumClass", ""},
                               {"NAME", "all"},
                               {"TYPE", "All"}}));
    EXPECT_EQ(mapPropertyList(out.map, out.map.objects[1].propertiesRef),
              (MapPropertyList{{"NAME", "tile"}, {"TYPE", "Tile"}}));
    EXPECT_EQ(mapPropertyList(out.map, out.map.objects[2].propertiesRef),
              (MapPropertyList{{"t", "2"}, {"NAME", "thing"}, {"TYPE", "Thing"}}));
}

// A project that cannot be used ends the run with one line naming it,
// before the map is read: no output, no dependency file, an earlier output
// left as it was.
TEST(MapbakeProject, UnusableProjectsAreRefusedInOneLine)
{
    TempDir dir;
    writeText(dir.file("map.tmx"), mapWith(""));
    // Classes C0 to C<count - 1>, each holding the next.
    const auto chainOf = [](int count) {
        std::string chain = "{\"propertyTypes\": [";
        for (int i = 0; i < count; ++i) {
            chain += std::string(i ? "," : "") + "{\"name\": \"C" + std::to_string(i) +
                     "\", \"type\": \"class\", \"members\": [";
            if (i + 1 < count)
                chain += "{\"name\": \"m\", \"type\": \"class\", \"propertyType\": \"C" +
                         std::to_string(i + 1) + "\"}";
            chain += "]}";
        }
        return chain + "]}";
    };
    const std::string chain = chainOf(65);
    // Refused on the way down, not after a recursion as deep as the chain.
    const std::string longChain = chainOf(200000);
    // Eight classes of eight members of the next: 8^7 members for the first.
    std::string wide = "{\"propertyTypes\": [";
    for (int i = 0; i < 8; ++i) {
        wide += std::string(i ? "," : "") + "{\"name\": \"W" + std::to_string(i) +
                "\", \"type\": \"class\", \"members\": [";
        for (int m = 0; m < 8; ++m) {
            wide += std::string(m ? "," : "") + "{\"name\": \"m" + std::to_string(m) + "\", \"type\": " +
                    (i < 7 ? "\"class\", \"propertyType\": \"W" + std::to_string(i + 1) + "\"}" : "\"int\"}");
        }
        wide += "]}";
    }
    wide += "]}";
    const std::string shape = ": the project holds no custom types in the editor's form: ";
    const struct {
        const char* name;
        const char* text;  // null: no file
        std::string message;
    } cases[] = {
        {"missing", nullptr, ": the project cannot be opened: No such file or directory"},
        {"empty", "", ": the project is not JSON: the file is empty"},
        {"an XML file", "<?xml version=\"1.0\"?>\n<map/>",
         ": the project is not JSON: parse error at line 1, column 1: syntax error while parsing value - invalid "
         "literal; last read: '<'"},
        {"cut off", "{\"propertyTypes\": [\n{\"name\": \"A\",",
         ": the project is not JSON: parse error at line 2, column 14: syntax error while parsing object key - "
         "unexpected end of input; expected string literal"},
        {"no list", "{\"folders\": [\".\"]}", shape + "it has no \"propertyTypes\" list"},
        {"an array", "[]", shape + "it has no \"propertyTypes\" list"},
        {"not a list", "{\"propertyTypes\": {}}", shape + "it has no \"propertyTypes\" list"},
        {"a nameless type", "{\"propertyTypes\": [{\"type\": \"enum\"}, {\"type\": \"class\"}]}",
         shape + "custom type 1 has no \"name\" or \"type\""},
        {"a number for a type", "{\"propertyTypes\": [7]}",
         shape + "custom type 1 has no \"name\" or \"type\""},
        {"members not a list",
         "{\"propertyTypes\": [{\"name\": \"A\", \"type\": \"class\", \"members\": 3}]}",
         shape + "class \"A\" has members that are not a list of members with a \"name\" and a \"type\""},
        {"a member without a type",
         "{\"propertyTypes\": [{\"name\": \"A\\n\", \"type\": \"class\", \"members\": [{\"name\": \"m\"}]}]}",
         shape + "class \"A\\n\" has members that are not a list of members with a \"name\" and a \"type\""},
        {"a class in itself",
         "{\"propertyTypes\": [{\"name\": \"A\", \"type\": \"class\", \"members\": [{\"name\": \"b\", \"type\": "
         "\"class\", \"propertyType\": \"B\"}]}, {\"name\": \"B\", \"type\": \"class\", \"members\": [{\"name\": "
         "\"a\", \"type\": \"class\", \"propertyType\": \"A\"}]}]}",
         shape + "class \"A\" contains itself"},
        {"65 classes deep", chain.c_str(), shape + "class \"C0\" holds classes nested more than 64 deep"},
        {"200000 classes deep", longChain.c_str(),
         shape + "class \"C0\" holds classes nested more than 64 deep"},
        {"too many members", wide.c_str(),
         shape + "its classes hold more than 262144 members with those of their nested classes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = dir.file("p.tiled-project");
        std::remove(project.c_str());
        if (c.text)
            writeText(project, c.text);
        writeText(dir.file("out.wmap"), "");
        const RunResult r = mapbake({"--depfile", dir.file("out.d"), "--project", project,
                                     dir.file("map.tmx"), dir.file("out.wmap")});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, project + c.message + "\n");
        EXPECT_EQ(readText(dir.file("out.wmap")), "");
        EXPECT_FALSE(pathExists(dir.file("out.d")));
    }
    const RunResult folder = mapbake({"--project", dir.path, dir.file("map.tmx"), dir.file("out.wmap")});
    EXPECT_EQ(folder.status, 255);
    EXPECT_EQ(folder.err, dir.path + ": the project is not a regular file\n");

    // 64 classes one inside another are used: an object of the outermost
    // gets its 63 nested members.
    writeText(dir.file("p.tiled-project"), chainOf(64));
    writeText(dir.file("chain.tmx"),
              mapWith(" <objectgroup><object name=\"o\" type=\"C0\"/></objectgroup>\n"));
    const Converted used = convert(dir, dir.file("chain.tmx"), {"--project", dir.file("p.tiled-project")});
    ASSERT_EQ(used.map.objects.size(), 1u);
    const MapPropertyList list = mapPropertyList(used.map, used.map.objects[0].propertiesRef);
    ASSERT_EQ(list.size(), 65u);
    EXPECT_EQ(list[62].first.size(), 63u * 2 - 1);  // "m.m. ... .m"
}
