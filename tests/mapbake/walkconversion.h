// Converting one map text with both walks, over the loaded tree and while
// the document is read, which must print the same messages and write the
// same file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "convert.h"
#include "dirlist.h"
#include "mapmodel.h"
#include "mapstream.h"
#include "testsupport.h"
#include "xmlfixture.h"

// What converting one map text came to.
struct WalkOutcome {
    bool ok = false;
    std::string err;
    Bytes file;  // empty when no file was written
};

// The options of the program a conversion here runs with.
struct WalkOptions {
    bool splitMixedLayers = false;  // --split-mixed-layers
    bool tilesetNames = false;      // --tileset-names
    bool details = false;           // --details
};

// Converts text into dir as the input path names it (the text need not be
// that file's), over the loaded tree or while reading.
inline WalkOutcome convertText(const TempDir& dir, const std::string& text, const std::string& inputPath,
                               bool streamed, const WalkOptions& options = WalkOptions())
{
    WalkOutcome outcome;
    const std::string output = dir.file(streamed ? "streamed.wmap" : "tree.wmap");
    ConverterState state;
    state.options.splitMixedLayers = options.splitMixedLayers;
    state.options.tilesetNames = options.tilesetNames;
    state.options.details = options.details;
    state.options.outputDirectory = directoryOf(output);
    testing::internal::CaptureStderr();
    if (streamed) {
        MapLoad load = loadAndWalkText(state, text.c_str(), inputPath);
        outcome.ok = convertLoaded(state, load, inputPath, output.c_str());
    } else {
        XmlTree tree = loadXml(text);
        if (tree)
            outcome.ok = convertDocument(state, tree.get(), inputPath, output.c_str());
        else
            std::fprintf(stderr, "TMX %s is invalid (empty)\n", inputPath.c_str());
    }
    outcome.err = testing::internal::GetCapturedStderr();
    if (pathExists(output))
        outcome.file = readBytes(output);
    return outcome;
}

// Converts text with both walks, which must agree in success, messages and
// file; returns the outcome of the walk while reading.
inline WalkOutcome expectSameConversion(const TempDir& dir, const std::string& text,
                                        const std::string& inputPath, const std::string& label,
                                        const WalkOptions& options = WalkOptions())
{
    const WalkOutcome tree = convertText(dir, text, inputPath, false, options);
    WalkOutcome streamed = convertText(dir, text, inputPath, true, options);
    EXPECT_EQ(streamed.ok, tree.ok) << label;
    EXPECT_EQ(streamed.err, tree.err) << label;
    EXPECT_EQ(streamed.file, tree.file) << label;
    return streamed;
}
