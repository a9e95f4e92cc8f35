#include "downloader_app/project_opener.h"

#include <vector>

#include "framework/desktop.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/program_paths.h"
#include "platform/registry/registry.h"

namespace dlapp {

namespace {

// What xdg-mime answers to a query, its line end removed; empty when it could not run.
std::string XdgMimeQuery(std::vector<std::string> args) {
  plat::process::RunOptions options;
  options.maxOutput = 4096;
  args.insert(args.begin(), {"xdg-mime", "query"});
  const auto r = plat::process::Run(args, options);
  if (!r.started || r.exitCode != 0) return {};
  std::string out = r.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

bool ProjectTypeHasHandler() {
  return XdgMimeQuery({"default", kProjectMimeType}).find(".desktop") != std::string::npos;
}

bool OpenProjectWithDesktop(const std::string& path) {
  // The desktop opens the file with the program it finds for the type it sees in the file, and
  // without a running desktop environment that type is found by content (text/plain for a
  // project): only when the file is seen as a project does the desktop start the maker.
  if (ProjectTypeHasHandler() && XdgMimeQuery({"filetype", plat::fs::OsPath(path)}) == kProjectMimeType &&
      fw::Desktop().OpenFile(path))
    return true;
  const auto maker = plat::registry::QueryValue(plat::registry::kQuilloJarKey, plat::registry::kExeCreateBookNameValue);
  if (!maker || maker->type != plat::registry::ValueType::Sz || maker->text.empty()) return false;
  return fw::Desktop().StartProgram(maker->text, {path});
}

}  // namespace dlapp
