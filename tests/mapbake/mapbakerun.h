// Running mapbake on a map and reading back what it wrote: the program
// itself, the editor-made fixtures, a conversion decoded with the map
// reader, the warnings a run printed and a table of the objects a map file
// should hold.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formatcheck.h"
#include "mapfilereader.h"
#include "testsupport.h"

inline RunResult mapbake(const std::vector<std::string>& args, const RunOptions& options = RunOptions())
{
    return runProgram(programPath("mapbake"), args, options);
}

// Path of a file the editor wrote, below tests/mapbake/fixtures/editor.
inline std::string editorFixture(const std::string& name)
{
    return sourcePath("tests/mapbake/fixtures/editor/" + name);
}

// How a map file written into folder names the image at path (both
// absolute): relative to folder, "." and ".." taken by their spelling, as
// the editor's exports write it.
inline std::string imageSeenFrom(const std::string& folder, const std::string& path)
{
    return std::filesystem::path(path)
        .lexically_normal()
        .lexically_relative(std::filesystem::path(folder + "/").lexically_normal())
        .generic_string();
}

struct Converted {
    RunResult run;
    Bytes file;
    DecodedMap map;
};

// Runs mapbake with options on input into dir, which must succeed, and
// decodes the file, which must be well formed.
inline Converted convert(const TempDir& dir, const std::string& input,
                         const std::vector<std::string>& options = {})
{
    Converted c;
    const std::string output = dir.file("out.wmap");
    std::vector<std::string> args = options;
    args.push_back(input);
    args.push_back(output);
    c.run = mapbake(args);
    EXPECT_EQ(c.run.status, 0) << input << ": " << c.run.err;
    if (c.run.status != 0)
        return c;
    c.file = readBytes(output);
    c.map = expectWellFormed(c.file, decodeMapFile);
    return c;
}

// Runs mapbake on input into output, which must be refused with exit
// status 255 and the one line "<input>: <message>", making no output.
inline void expectRefused(const std::string& input, const std::string& output, const std::string& message)
{
    const RunResult r = mapbake({input, output});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, input + ": " + message + "\n");
    EXPECT_FALSE(pathExists(output));
}

// The lines a successful run printed before its closing "N refs" line.
inline std::string warningsOf(const std::string& err)
{
    const size_t refs = err.rfind(" refs\n");
    EXPECT_NE(refs, std::string::npos) << err;
    const size_t lineStart = refs == std::string::npos ? std::string::npos : err.rfind('\n', refs);
    return lineStart == std::string::npos ? std::string() : err.substr(0, lineStart + 1);
}

// What one object of a map file should hold: its cell and its list.
struct ExpectedObject {
    int32_t x;
    int32_t y;
    MapPropertyList list;
};

inline void expectObjects(const DecodedMap& map, const std::vector<ExpectedObject>& objects)
{
    ASSERT_EQ(map.objects.size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i));
        EXPECT_EQ(map.objects[i].x, objects[i].x);
        EXPECT_EQ(map.objects[i].y, objects[i].y);
        EXPECT_EQ(mapPropertyList(map, map.objects[i].propertiesRef), objects[i].list);
    }
}
