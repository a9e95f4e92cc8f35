// The part file a download writes into: opened for writing with other writers shut
// out, positioned for appending or emptied, written piece by piece. The destructor
// closes the file (and so releases the lock) on every way out; Close is for the one way
// that needs to know whether the bytes reached the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fs/fs.h"

namespace dl {

class PartFile {
 public:
  // Opens (creating it when missing) and locks the file: false when it cannot.
  bool Open(const std::string& path);
  // Keeps the first `size` bytes and positions after them; false when the file is
  // shorter or cannot be cut or positioned.
  bool KeepPrefix(std::int64_t size);
  bool Write(const char* data, std::size_t n);
  // Flushes and closes: false when a write did not reach the file.
  bool Close();

 private:
  plat::fs::File file_;
};

// Empties the part file at path when it exists (a range that the server refused).
bool TruncatePartFile(const std::string& path);

}  // namespace dl
