// Starting programs: an argv vector through posix_spawn, never a shell, no splitting and
// no quoting. The elements reach the program byte for byte; argv[0] is the program, looked
// up on PATH when it holds no '/'. The child gets the caller's folder and environment and
// none of the caller's open files beyond standard input, output and error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plat::process {

struct StartResult {
  bool started = false;
  int exitCode = -1;  // when waited for: the exit status, or 128 + signal number
};

// Starts the program. With wait, blocks until it ends and reports its exit code; without,
// the child is reaped in the background when it ends.
StartResult Start(const std::vector<std::string>& argv, bool wait = false);

// The argv that opens target with the desktop (xdg-open), or nullopt when target is neither
// an http/https URL nor an existing local file or folder (given as an operating-system
// path; a relative path is made absolute).
std::optional<std::vector<std::string>> DesktopOpenArgv(const std::string& target);
// Opens target with the desktop; false when it is refused or xdg-open could not start.
bool OpenWithDesktop(const std::string& target);

}  // namespace plat::process
