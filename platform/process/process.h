// Starting programs: an argv vector through fork and exec, never a shell, no splitting and
// no quoting. Two ways: Run waits (and collects the output), StartDetached lets the program
// go; RunCommandLine (command_line.h) is StartDetached for GBK paths and texts. The elements reach the program byte for byte; argv[0] is the program, looked
// up on PATH when it holds no '/'. The child gets the caller's folder and environment and
// none of the caller's open files beyond standard input, output and error.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

namespace plat::process {

// Starts the program and lets it go, leaving neither a zombie nor a thread behind: a short-lived
// intermediate process starts it and is waited for at once, so the program is reaped by the
// system. It runs in a session of its own (it outlives the caller's process group), with
// standard input and output on /dev/null (the caller's may be a pipe to another program)
// and the caller's standard error. True when the program was executed.
bool StartDetached(const std::vector<std::string>& argv);

// Options of Run: the child's working folder (an operating-system path; empty keeps the
// caller's), how much of its standard output and error (merged) to keep, and when to end it.
struct RunOptions {
  std::string workingDir;
  std::size_t maxOutput = 64 * 1024;  // the first bytes are kept; the rest is read and dropped
  bool keepLast = false;              // the last maxOutput bytes are kept instead of the first
  // When a stop can come, the program runs in a process group of its own, and once the stop
  // is requested the whole group (the program and whatever it started) is ended: SIGTERM,
  // then SIGKILL kStopGrace later. The stop is looked at every few milliseconds.
  std::stop_token stop;
  // When not zero, the program's whole group is ended in the same way once it has run this
  // long (it then also runs in a group of its own).
  std::chrono::milliseconds timeout{0};
};
constexpr std::chrono::milliseconds kStopGrace{300};
struct RunResult {
  bool started = false;
  int exitCode = -1;      // the exit status, or 128 + signal number
  std::string output;     // standard output and error, up to maxOutput bytes
  bool stopped = false;   // ended because its stop was requested
  bool timedOut = false;  // ended because it ran longer than the time-out
  int startError = 0;     // not started: the system's error number (ENOENT, EACCES ...)
};
// Starts the program in its own working folder (the caller's folder never changes), collects
// its output and waits for it to end (or ends it, see RunOptions). Run returns when the
// program has ended, with what it wrote until then, even when something it started still
// holds its output open: that is not waited for, not read further, and not ended (it
// runs on, and a write to the closed output fails). The program never outlives the
// caller: it gets SIGKILL when the calling thread or its process ends while the program
// runs (also by kill -9); what the program starts itself is not covered, except by the stop
// and the time-out, which end its whole process group.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options);

}  // namespace plat::process
