// The options every program shares: --help, --version, "--" to end the
// options, and each program's own options, all before the arguments. The
// first argument that does not begin with "-" (or a lone "-") ends the
// options as well, so everything after it reaches the program as it did
// before there were options.
#pragma once

#include <string>
#include <vector>

struct CommandOption {
    const char* name;       // "--depfile"
    const char* valueName;  // "FILE" when the option takes a value, nullptr for a flag
    const char* help;       // one line for --help
};

struct CommandLine;

struct CommandSpec {
    const char* programName;             // the name --version prints
    const char* usageFormat;             // the usage line; each %s is the program name as invoked
    const char* summary;                 // what the program does, one line
    const char* arguments;               // the arguments, one "  NAME  what it is" line each
    int leastArguments;                  // how many of them a run needs
    std::vector<CommandOption> options;  // besides --help and --version
    // startCommandLine's checks, in this order once the options are read:
    // the options' values (checkOptions, false after its own message); then
    // the count of arguments, at least leastArguments, or else the usage line
    // on standard error (printShortUsage prints a program's own instead,
    // given the program name as invoked). Either failure ends the run with -1.
    bool (*checkOptions)(const CommandLine& line) = nullptr;
    void (*printShortUsage)(const char* invoked) = nullptr;
};

struct OptionValue {
    std::string name;
    std::string value;  // empty for a flag
};

struct CommandLine {
    // The program name as invoked followed by the arguments, without the
    // options, null-terminated: what main's argc and argv held before there
    // were options.
    int argc = 0;
    std::vector<char*> argv;
    std::vector<OptionValue> options;  // in the order given
    int exitStatus = 0;                // the run's exit status when startCommandLine ends it
};

// Parses argv against command. True when the program runs on with line; false
// when the run is over already, with its exit status in exitStatus: 0 after
// --help or --version (printed on standard output), -1 after an unknown
// option or an option without its value (one line naming it and the usage
// line on standard error).
bool parseCommandLine(const CommandSpec& command, int argc, char** argv, CommandLine& line, int& exitStatus);

// The start of every program's main: parses argc and argv against command
// as parseCommandLine does and makes the command's checks. When the program
// runs on, argc and argv are pointed at line's arguments without the
// options, so the rest of main reads them as it did before there were
// options; false when the run is over already, its exit status in
// line.exitStatus.
bool startCommandLine(const CommandSpec& command, int& argc, char**& argv, CommandLine& line);

// The value of the option given last, or nullptr when it was not given.
const char* optionValue(const CommandLine& line, const char* name);
bool hasOption(const CommandLine& line, const char* name);

// The whole number given to option name, which must lie from low to high;
// fallback when the option was not given. False, after one line naming the
// option and what it takes, when the value is no such number.
bool numberOption(const CommandLine& line, const char* name, unsigned low, unsigned high, unsigned fallback,
                  unsigned& value);
