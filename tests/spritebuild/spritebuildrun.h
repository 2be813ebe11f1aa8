// Running spritebuild as the spritebuild tests do: in a scratch folder,
// with the arguments named relative to it.
#pragma once

#include <string>
#include <vector>

#include "testsupport.h"

inline RunResult spritebuild(const TempDir& dir, const std::vector<std::string>& args,
                             RunOptions options = RunOptions())
{
    options.workingDirectory = dir.path;
    return runProgram(programPath("spritebuild"), args, options);
}
