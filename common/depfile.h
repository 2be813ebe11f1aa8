// Dependency files: after a successful run a writer can name every file it
// read, in the form make and ninja read ("OUTPUT: INPUT..."), so that a
// build reruns the conversion when any of them changes.
#pragma once

#include "cmdline.h"

#include <string>
#include <vector>

// The --depfile option of every writer, as a row of its option table.
inline constexpr CommandOption kDepfileOption = {
    "--depfile", "FILE", "after a successful run, write the files it read to FILE as a make rule"};

// A path as a make rule spells it: a space or TAB gets a backslash (and the
// backslashes right before it are doubled), "#" gets a backslash and "$" is
// doubled, as the compilers' -MD files do. Other backslashes stay.
std::string depfileEscape(const std::string& path);

// The whole file: the target, a colon, then each input on a line of its own
// after a backslash. An input named twice is listed once, where it first
// appears.
std::string depfileText(const std::string& target, const std::vector<std::string>& inputs);
// The same for a run with several outputs: all of them before the colon.
std::string depfileText(const std::vector<std::string>& targets, const std::vector<std::string>& inputs);

// Writes the dependency file at path, replacing an earlier one only when the
// whole new one is written. Prints "Unable to write <path>" and returns false
// when it cannot; a line break in a file name, which no make rule can hold,
// is reported as
//   <path>: cannot name "<file>" in a dependency file: it holds a line break
bool writeDepfile(const char* path, const std::string& target, const std::vector<std::string>& inputs);
// The same for a run that writes several files: the rule names each of
// targets, in their order, before the colon.
bool writeDepfile(const char* path, const std::vector<std::string>& targets,
                  const std::vector<std::string>& inputs);
