/*
 * Maps the first command-line word to a handler and returns that handler's exit status. Command
 * constructors fill the table during static initialization, before main looks anything up. An
 * unknown or absent word prints the commands in name order and returns 2.
 */
#include <cstdio>
#include <map>
#include <string>

#include "tools/quillo-tool/command.h"
#include "platform/process/file_size_signal.h"

namespace tool {
namespace {
struct Entry {
  const char* usage;
  const char* help;
  Handler run;
};
// The function-local static is built on first use, so Command objects in other source files can
// register in whatever order they are constructed.
std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> r;
  return r;
}
}  // namespace

Command::Command(const char* name, const char* usage, const char* help, Handler run) {
  Registry()[name] = Entry{usage, help, run};
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "quillo-tool: %s\n", message.c_str());
  return 1;
}

int Usage(const char* name) {
  auto it = Registry().find(name);
  if (it != Registry().end()) std::fprintf(stderr, "usage: quillo-tool %s %s\n", name, it->second.usage);
  return 2;
}

}  // namespace tool

int main(int argc, char** argv) {
  plat::process::IgnoreFileSizeSignal();  // a full disk fails a write, never kills
  auto& reg = tool::Registry();
  if (argc < 2 || reg.find(argv[1]) == reg.end()) {
    std::fprintf(stderr, "usage: quillo-tool COMMAND ARGS...\n");
    for (const auto& [name, e] : reg) std::fprintf(stderr, "  %-10s %-40s %s\n", name.c_str(), e.usage, e.help);
    return 2;
  }
  tool::Args args(argv + 2, argv + argc);
  return reg[argv[1]].run(args);
}
