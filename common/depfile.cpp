/*
 * Builds the text of a make rule and writes it to a file. Both writeDepfile forms end in the one
 * taking several targets, which checks the names, has depfileText escape and join them, and passes
 * the result to the output file functions.
 */
#include "depfile.h"

#include "diagnostics.h"
#include "linetext.h"
#include "outputfile.h"

#include <unordered_set>

std::string depfileEscape(const std::string& path)
{
    std::string escaped;
    // Needed because backslashes are copied before it is known whether a blank follows. For one
    // backslash and a space, N is 1: it is already copied, two more are added, and the blank
    // follows three.
    size_t backslashes = 0;  // the run of backslashes just copied
    for (const char c : path) {
        if (c == ' ' || c == '\t') {
            // make reads 2N+1 backslashes before a blank as N backslashes
            // and a blank that belongs to the name.
            escaped.append(backslashes + 1, '\\');
        } else if (c == '#') {
            escaped += '\\';
        } else if (c == '$') {
            escaped += '$';
        }
        // Counts only backslashes from the path itself; any other character ends the run.
        backslashes = c == '\\' ? backslashes + 1 : 0;
        escaped += c;
    }
    return escaped;
}

std::string depfileText(const std::string& target, const std::vector<std::string>& inputs)
{
    return depfileText(std::vector<std::string>{target}, inputs);
}

std::string depfileText(const std::vector<std::string>& targets, const std::vector<std::string>& inputs)
{
    std::string text;
    for (const std::string& target : targets)
        text += (text.empty() ? "" : " ") + depfileEscape(target);
    text += ":";
    std::unordered_set<std::string> listed;
    for (const std::string& input : inputs) {
        // Inputs are compared as spelled, so "a" and "./a" are both listed.
        if (!listed.insert(input).second)
            continue;
        text += " \\\n  " + depfileEscape(input);
    }
    text += "\n";
    return text;
}

bool writeDepfile(const char* path, const std::string& target, const std::vector<std::string>& inputs)
{
    return writeDepfile(path, std::vector<std::string>{target}, inputs);
}

bool writeDepfile(const char* path, const std::vector<std::string>& targets,
                  const std::vector<std::string>& inputs)
{
    std::vector<std::string> names = inputs;
    names.insert(names.end(), targets.begin(), targets.end());
    // Targets and inputs are all checked before the output is opened, so a refused name leaves an
    // earlier file at path untouched.
    for (const std::string& name : names) {
        if (name.find_first_of("\r\n") != std::string::npos) {
            reportMessage("%s: cannot name \"%s\" in a dependency file: it holds a line break\n", path,
                          escapedText(name).c_str());
            return false;
        }
    }
    const std::string text = depfileText(targets, inputs);
    OutputFile depfile;
    if (!openOutput(depfile, path) || !writeOutput(depfile, text.data(), text.size()) ||
        !closeOutput(depfile)) {
        discardOutput(depfile);
        reportMessage("Unable to write %s\n", path);
        return false;
    }
    return true;
}
