/*
 * Splits a command line into options and arguments, then answers lookups on the options found.
 * startCommandLine runs parseCommandLine, then the command's own checks, and only when all of them
 * pass points the caller's argc and argv into the CommandLine, so that object must outlive their
 * use. The lookups at the end read the option list filled by the parse and expect names with their
 * dashes.
 */
#include "cmdline.h"

#include "diagnostics.h"
#include "linetext.h"
#include "wholenumber.h"
#include "wimbelversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const CommandOption kHelpOption = {"--help", nullptr, "print this help and exit"};
const CommandOption kVersionOption = {"--version", nullptr, "print the version and exit"};

// Names must match in full, dashes included, so an abbreviated option is unknown.
const CommandOption* findOption(const CommandSpec& command, const std::string& name)
{
    for (const CommandOption& option : command.options)
        if (name == option.name)
            return &option;
    return nullptr;
}

// The usage line with every "%s" replaced by the program name as invoked (a
// usage line may name the program more than once).
std::string usageLine(const CommandSpec& command, const char* invoked)
{
    std::string line;
    for (const char* c = command.usageFormat; *c; ++c) {
        // The format is scanned by hand rather than given to printf, so a % in the invoked name or
        // elsewhere in the line is copied as it stands. The extra step skips the "s".
        if (c[0] == '%' && c[1] == 's') {
            line += invoked;
            ++c;
        } else {
            line += *c;
        }
    }
    return line;
}

// The left column of the help: "--depfile" with the value name "FILE" gives "--depfile FILE", a
// flag just its name.
std::string optionLabel(const CommandOption& option)
{
    std::string label = option.name;
    if (option.valueName)
        label += std::string(" ") + option.valueName;
    return label;
}

void printHelp(const CommandSpec& command, const char* invoked)
{
    std::fputs(usageLine(command, invoked).c_str(), stdout);
    std::printf("%s\n", command.summary);
    if (command.arguments && command.arguments[0] != '\0')
        std::printf("\nArguments:\n%s", command.arguments);

    std::vector<CommandOption> all = command.options;
    all.push_back(kHelpOption);
    all.push_back(kVersionOption);
    // Starts at 2, the length of the "--" row printed last, and grows to the longest label:
    // "--depfile FILE" makes it 14.
    size_t width = 2;
    for (const CommandOption& option : all)
        width = std::max(width, optionLabel(option).size());
    std::printf("\nOptions (before the arguments):\n");
    for (const CommandOption& option : all)
        std::printf("  %-*s  %s\n", static_cast<int>(width), optionLabel(option).c_str(), option.help);
    std::printf("  %-*s  %s\n", static_cast<int>(width), "--",
                "end the options; what follows is an argument even if it begins with -");
}

// The usage line that follows a refused option's own line.
int refuse(const CommandSpec& command, const char* invoked)
{
    std::fputs(usageLine(command, invoked).c_str(), stderr);
    return -1;
}

}  // namespace

bool parseCommandLine(const CommandSpec& command, int argc, char** argv, CommandLine& line, int& exitStatus)
{
    const char* invoked = programName(argc, argv, command.programName);
    line = CommandLine();
    // Without even a program name the run goes on with argc 0 and a lone null, which keeps argv
    // null-terminated.
    if (argc <= 0) {
        line.argv.push_back(nullptr);
        return true;
    }
    line.argv.push_back(argv[0]);

    int next = 1;
    for (; next < argc; ++next) {
        const char* word = argv[next];
        // A lone "-" counts as an argument. The loop stops without consuming the word, so the copy
        // after the loop starts with it.
        if (word[0] != '-' || word[1] == '\0')
            break;
        // The "--" itself is stepped over here and so never reaches the arguments.
        if (std::strcmp(word, "--") == 0) {
            ++next;
            break;
        }
        // "--name=value" and "--name value" both give a value.
        const char* equals = std::strchr(word, '=');
        // Only the first "=" splits the word: "--name=a=b" gives the name "--name" and the value
        // "a=b".
        const std::string name = equals ? std::string(word, equals) : std::string(word);
        if (name == kHelpOption.name && !equals) {
            printHelp(command, invoked);
            // Flushing now lets a failed write, such as to a full disk, show in the exit status
            // instead of passing as success.
            exitStatus = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : -1;
            return false;
        }
        if (name == kVersionOption.name && !equals) {
            std::printf("%s (%s) %s\n", command.programName, WIMBEL_PROJECT_NAME, WIMBEL_VERSION);
            exitStatus = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : -1;
            return false;
        }
        const CommandOption* option = findOption(command, name);
        // A flag written with "=" is refused here too. "--help=x" also ends here unless the
        // command lists such an option, since the tests above want no "=".
        if (!option || (equals && !option->valueName)) {
            reportMessage("Unknown option %s\n", word);
            exitStatus = refuse(command, invoked);
            return false;
        }
        OptionValue given{name, ""};
        if (option->valueName) {
            if (equals) {
                given.value = equals + 1;
            } else if (next + 1 < argc) {
                // The next word is taken whatever it looks like, so "--depfile --" makes "--" the
                // value and does not end the options.
                given.value = argv[++next];
            }
            // Catches both "--name=" and a name that is the last word; a value can therefore never
            // be empty.
            if (given.value.empty()) {
                reportMessage("Option %s needs a value\n", name.c_str());
                exitStatus = refuse(command, invoked);
                return false;
            }
        }
        line.options.push_back(given);
    }
    for (; next < argc; ++next)
        line.argv.push_back(argv[next]);
    // Counted before the closing null is added, so argc leaves the null out as main's does.
    line.argc = static_cast<int>(line.argv.size());
    line.argv.push_back(nullptr);
    return true;
}

bool startCommandLine(const CommandSpec& command, int& argc, char**& argv, CommandLine& line)
{
    int exitStatus = 0;
    if (!parseCommandLine(command, argc, argv, line, exitStatus)) {
        line.exitStatus = exitStatus;
        return false;
    }
    // Set ahead of the checks so that either failure below returns with -1 already in place; 0 is
    // stored only once both have passed.
    line.exitStatus = -1;
    if (command.checkOptions && !command.checkOptions(line))
        return false;
    // argc counts the program name, hence the 1 taken off.
    if (line.argc - 1 < command.leastArguments) {
        const char* invoked = programName(line.argc, line.argv.data(), command.programName);
        if (command.printShortUsage)
            command.printShortUsage(invoked);
        else
            refuse(command, invoked);
        return false;
    }
    line.exitStatus = 0;
    argc = line.argc;
    argv = line.argv.data();
    return true;
}

const char* optionValue(const CommandLine& line, const char* name)
{
    // Searched from the back so that a repeated option's last value wins. The pointer belongs to
    // line and is valid only while its options stay unchanged.
    for (auto it = line.options.rbegin(); it != line.options.rend(); ++it)
        if (it->name == name)
            return it->value.c_str();
    return nullptr;
}

bool hasOption(const CommandLine& line, const char* name)
{
    // A flag is stored with an empty value, which still gives a non-null pointer.
    return optionValue(line, name) != nullptr;
}

bool numberOption(const CommandLine& line, const char* name, unsigned low, unsigned high, unsigned fallback,
                  unsigned& value)
{
    const char* text = optionValue(line, name);
    // Stored first, so value holds the fallback even when false is returned.
    value = fallback;
    if (!text)
        return true;
    // Digits alone: not even "-0" is taken.
    int64_t number = 0;
    // Comparing in 64 bits keeps a high of 4294967295 from wrapping to a negative number.
    if (*text == '-' || !parseWholeNumber(text, number) || number < int64_t{low} || number > int64_t{high}) {
        reportMessage("Option %s takes a whole number from %u to %u, not \"%s\"\n", name, low, high,
                      escapedText(text).c_str());
        return false;
    }
    value = static_cast<unsigned>(number);
    return true;
}
