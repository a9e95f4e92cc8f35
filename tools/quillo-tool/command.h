// Subcommands of the development driver register themselves with a static Command object:
//   static tool::Command cmd{"proj-dump", "FILE", "print a project", &RunProjDump};
// A command gets its arguments after the subcommand name, prints in UTF-8 and returns the
// exit status (0 success; non-zero after a message on stderr).
#pragma once

#include <string>
#include <vector>

namespace tool {

using Args = std::vector<std::string>;
using Handler = int (*)(const Args& args);

struct Command {
  Command(const char* name, const char* usage, const char* help, Handler run);
};

// Prints "quillo-tool: <message>" on stderr and returns 1, for `return Fail("...")`.
int Fail(const std::string& message);
// Prints the usage line of the named command on stderr and returns 2.
int Usage(const char* name);

}  // namespace tool
