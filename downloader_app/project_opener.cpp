#include "downloader_app/project_opener.h"

#include "book_engine/text/folder_utils.h"
#include "framework/desktop.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"

namespace {
constexpr const char* kMakerPathValue = "ExeCreateBookName";
}  // namespace

bool ProjectTypeHasHandler() {
  plat::process::RunOptions options;
  options.maxOutput = 4096;
  const auto r = plat::process::Run({"xdg-mime", "query", "default", kProjectMimeType}, options);
  if (!r.started || r.exitCode != 0) return false;
  return r.output.find(".desktop") != std::string::npos;
}

bool OpenProjectWithDesktop(const std::string& path) {
  if (ProjectTypeHasHandler() && fw::Desktop().OpenFile(path)) return true;
  const auto maker = plat::registry::QueryValue(book::kQuilloJarKey, kMakerPathValue);
  if (!maker || maker->type != plat::registry::ValueType::Sz || maker->text.empty()) return false;
  return fw::Desktop().StartProgram(maker->text, {path});
}
