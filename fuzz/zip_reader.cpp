// The ZIP reader: the input is an archive; every entry is extracted (up to 1 MB each).
#include "fuzz/fuzz_support.h"
#include "platform/zip/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::zip::ZipReader zip;
  if (!zip.OpenMemory(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  zip.Find("index.ppr");
  for (std::size_t i = 0; i < zip.Entries().size() && i < 64; ++i) {
    std::string out;
    zip.ExtractToMemory(i, out, 1 << 20);
  }
  return 0;
}
