// The options all six programs share: --help, --version, "--" and unknown
// options, run against the built programs.
#include "testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// What the shared tests need to know about one program. Tests that only start a program fill in
// the name and leave the rest empty.
struct Program {
    std::string name;
    std::string usage;                 // the usage line, %s for the program path
    std::vector<std::string> options;  // its own options, as --help lists them
};

// A new program added here is covered by the help, version and unknown option tests. An option is
// looked for in --help only if it is in this table.
const std::vector<Program> kPrograms = {
    {"mapbake", "Usage: %s <TMX file> [Output WMAP]\n", {}},
    {"kvpack", "Usage: %s <source directory> <output filename>\n", {}},
    {"dirpack", "Usage: %s <source directory> <output filename>\n", {}},
    {"spritebuild", "Usage: %s <input> <output>\n", {}},
    {"posebox", "Usage: %s <sprite> <direction>\n", {}},
    {"wimbel-inspect",
     "Usage: %s [--json] FILE... | %s --extract DIR ARCHIVE | %s --render OUT.png FILE [SHEET]\n",
     {"--json", "--extract DIR", "--render OUT.png", "--scale N", "--layer NAME", "--collision"}},
};

// Replaces every "%s" and not just the first, since the line for wimbel-inspect names the program
// three times.
std::string usageFor(const Program& program)
{
    std::string line;
    const std::string path = programPath(program.name);
    for (size_t i = 0; i < program.usage.size(); ++i) {
        // Near the end of the text compare takes only the characters that are left, so a final "%"
        // is copied like any other character.
        if (program.usage.compare(i, 2, "%s") == 0) {
            line += path;
            ++i;
        } else {
            line += program.usage[i];
        }
    }
    return line;
}

// An empty working directory is the default for tests whose arguments name no files.
RunResult run(const Program& program, const std::vector<std::string>& args,
              const std::string& workingDirectory = "")
{
    RunOptions options;
    options.workingDirectory = workingDirectory;
    // posebox starts the game library only when its arguments are complete.
    options.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    return runProgram(programPath(program.name), args, options);
}

TEST(CommonCommandLine, HelpPrintsUsageArgumentsAndOptionsOnStandardOutput)
{
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const RunResult result = run(program, {"--help"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        const std::string usage = usageFor(program);
        // Only the start of the output is compared, because the argument and option lists follow
        // the usage line.
        EXPECT_EQ(result.out.substr(0, usage.size()), usage);
        std::vector<std::string> listed = program.options;
        listed.insert(listed.end(), {"--help", "--version", "--"});
        // The line break and two spaces before the option and the space after it make the match
        // exact: without the last one, "--" would be found in the line for "--help".
        for (const std::string& option : listed)
            EXPECT_NE(result.out.find("\n  " + option + " "), std::string::npos) << option;
        EXPECT_NE(result.out.find("\nArguments:\n"), std::string::npos);
    }
}

TEST(CommonCommandLine, VersionPrintsNameAndProjectVersion)
{
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const RunResult result = run(program, {"--version"});
        EXPECT_EQ(result.status, 0);
        // The macro is a string literal that the compiler joins to its neighbours, so the version
        // comes from the build.
        EXPECT_EQ(result.out, program.name + " (wimbeltools) " WIMBEL_TEST_VERSION "\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(CommonCommandLine, BadOptionsNameTheOptionAndGiveTheUsageLine)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // Each case has its bad option first, which the trace message relies on. The arguments after
    // it must not change the outcome.
    const std::vector<Case> cases = {
        {{"--bogus"}, "Unknown option --bogus\n"},
        {{"-x", "a", "b"}, "Unknown option -x\n"},
        // --help and --version take no value.
        {{"--help=1"}, "Unknown option --help=1\n"},
        {{"--version=2", "a"}, "Unknown option --version=2\n"},
    };
    for (const Program& program : kPrograms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(program.name + " " + c.args[0]);
            const RunResult result = run(program, c.args);
            // An exit status keeps only eight bits, so a program that ends with -1 is seen here as
            // 255.
            EXPECT_EQ(result.status, 255);
            EXPECT_EQ(result.out, "");
            // The whole of standard error is compared, so a second message or a missing usage line
            // fails the test.
            EXPECT_EQ(result.err, c.line + usageFor(program));
        }
    }
}

// A bad option value is refused before the arguments are counted: the
// refusal alone, without the usage line the missing arguments would give.
TEST(CommonCommandLine, BadOptionValueIsRefusedBeforeMissingArguments)
{
    struct Case {
        std::vector<std::string> args;
        std::string value;
    };
    // Covers both ways of giving a value, as the next argument and after "=". Either case also has
    // too few arguments for the two programs.
    const std::vector<Case> cases = {
        {{"--jobs", "0"}, "0"},
        {{"--jobs=x", "only-one"}, "x"},
    };
    for (const char* name : {"kvpack", "mapbake"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.args[0]);
            const RunResult result = runProgram(programPath(name), c.args);
            EXPECT_EQ(result.status, 255);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err,
                      "Option --jobs takes a whole number from 1 to 1024, not \"" + c.value + "\"\n");
        }
    }
}

TEST(CommonCommandLine, DoubleDashEndsTheOptions)
{
    // "-x" after "--" reaches each program as its first argument, which
    // names a file that does not exist.
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string err;
    };
    // Each case needs at least two arguments, because the trace message below prints the first
    // two.
    const std::vector<Case> cases = {
        {"mapbake", {"--", "-x"}, "Unable to open -x\n"},
        {"kvpack", {"--", "-x", "out"}, "Unable to open directory -x\nNo usable data, found, aborting...\n"},
        // Both of dirpack's passes list the directory.
        {"dirpack",
         {"--", "-x", "out"},
         "Unable to open directory -x\nUnable to open directory -x\n"
         "No usable data, found, aborting...\n"},
        {"spritebuild", {"--", "-x", "out"}, "Unable to open -x\n"},
        {"posebox",
         {"--", "-x", "0"},
         "libwimbel: -x: cannot open: No such file or directory\nUnable to open sprite -x\n"},
        {"wimbel-inspect", {"--", "-x"}, "-x: cannot open: No such file or directory\n"},
        {"wimbel-inspect", {"--json", "--", "-x"}, "-x: cannot open: No such file or directory\n"},
        // The options end at the first argument, so what follows it is
        // taken as before: here "--help" is the output path.
        {"kvpack",
         {"missing", "--help"},
         "Unable to open directory missing\nNo usable data, found, aborting...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args[0] + " " + c.args[1]);
        TempDir dir;
        // Runs inside a new empty folder, so "-x" and "missing" cannot exist and a relative output
        // would appear there.
        const RunResult result = run(Program{c.program, "", {}}, c.args, dir.path);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.err, c.err);
        // A run that fails on its input must not leave an output file behind.
        EXPECT_FALSE(pathExists(dir.file("out")));
    }
}

// The counterpart of the failing cases above: here the folder called "-x" exists, and the run has
// to succeed.
TEST(CommonCommandLine, FileNamedLikeAnOptionIsPackedAfterDoubleDash)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("-x").c_str(), 0755), 0);
    // One line with a key, a tab and a value, so that kvpack finds usable data; dirpack packs the
    // same file.
    writeText(dir.file("-x") + "/a", "k\tv\n");
    for (const char* packer : {"kvpack", "dirpack"}) {
        SCOPED_TRACE(packer);
        // The output name starts with a dash too, so both arguments must be taken as paths. Each
        // packer gets its own name, so the second check cannot be met by the first run's file.
        const std::string output = std::string("-out-") + packer;
        const RunResult result = run(Program{packer, "", {}}, {"--", "-x", output}, dir.path);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(pathExists(dir.file(output)));
    }
}

}  // namespace
