/*
 * Passes program paths between programs through text values under one registry key; the read makes
 * sure the key exists, and gives empty for a value of another type.
 */
#include "platform/registry/program_paths.h"

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"

namespace plat::registry {

std::string ReadDownloaderPath() {
  CreateKey(kQuilloJarKey);
  auto v = QueryValue(kQuilloJarKey, kExePathNameValue);
  if (!v || v->type != ValueType::Sz) return {};
  return v->text;
}

bool RecordProgramPath(const char* value) {
  const std::string path = fs::ProgramPath();
  return !path.empty() && SetString(kQuilloJarKey, value, path);
}

}  // namespace plat::registry
