// The registry store: the input is registry.ini in a private settings folder; values are
// read, one is written (the store is read again under its lock) and one deleted.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QUILLO_HOME", fuzz::Folder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace reg = plat::registry;
  fuzz::InputFile("registry.ini", data, size);
  const char* key = "HKLM\\Software\\QuilloJar";
  reg::KeyExists(key);
  reg::QueryValue(key, "Path");
  reg::QueryValue("HKEY_CURRENT_USER\\Software", "");
  reg::SetString(key, "Path", "/tmp/x");
  reg::SetDword(key, "Count", 7);
  reg::DeleteValue(key, "Count");
  reg::QueryValue(key, "Path");
  return 0;
}
