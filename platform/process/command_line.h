// Starting a program named by GBK texts, as the programs keep paths and arguments.
#pragma once

#include <string>
#include <vector>

namespace plat::process {

// Starts the program argv[0] (a GBK path) with the arguments argv[1..] (GBK texts, each one
// argument, never split or given to a shell) and does not wait; no zombie and no thread is
// left behind (StartDetached). Non-zero when it started.
int RunCommandLine(const std::vector<std::string>& argv);

// The program's arguments as the one text they stand for (a path or an address that may
// hold spaces): joined by single spaces, white space at both ends trimmed (TrimWhite).
std::string JoinedArguments(const std::vector<std::string>& args);

}  // namespace plat::process
