#include "platform/registry/program_paths.h"

#include "platform/registry/registry.h"

namespace plat::registry {

std::string ReadDownloaderPath() {
  CreateKey(kQuilloJarKey);
  auto v = QueryValue(kQuilloJarKey, kExePathNameValue);
  if (!v || v->type != ValueType::Sz) return {};
  return v->text;
}

}  // namespace plat::registry
