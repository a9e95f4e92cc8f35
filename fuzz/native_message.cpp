// QuJarGetHost's reader: native-message frames from a pipe, their JSON, and the session's
// answer to each (the add-on's class is not registered here, so every well-formed call
// ends in the error answer after its fields were checked and its document built).
#include <fcntl.h>

#include "browser_addon/host/json.h"
#include "browser_addon/host/native_messaging.h"
#include "fuzz/fuzz_support.h"
#include "platform/fs/fd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The registry store of this process only, empty.
  static const bool home = ::setenv("QUILLO_HOME", fuzz::Folder().c_str(), 1) == 0;
  if (!home) std::abort();
  qujarget::host::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));

  const plat::fs::UniqueFd in(::open(fuzz::InputFile("frames.bin", data, size).c_str(), O_RDONLY | O_CLOEXEC));
  const plat::fs::UniqueFd out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!in || !out) std::abort();
  qujarget::host::RunHost(in.get(), out.get());
  return 0;
}
