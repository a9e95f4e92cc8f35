// Helpers shared by the tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

namespace qt_test {

// A GBK byte string from a UTF-8 literal: G(u8"第1章").
using plat::text::G;
// UTF-8 (for messages and comparisons) from GBK bytes.
std::string U(std::string_view gbk);
// Bytes from a hex text such as "D6 D0 41".
std::string Hex(std::string_view hex);
// Hex text of bytes, for failure messages.
std::string ToHex(std::string_view bytes);

// Folder names whose last character ends in the byte 0x5C, '\\' (GBK): 忠誠 D6 D2 D5 5C, 謀,
// 衆, 禱. A trim of the path's last separator byte by byte cuts such a name.
std::vector<std::string> NamesEndingInBackslashByte();

// Reads a whole file (path in GBK); fails the test when it cannot.
std::string ReadAll(std::string_view path);
void WriteAll(std::string_view path, std::string_view data);

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// A private temporary folder that is also the settings folder (QUILLO_HOME) while it lives.
class TestHome {
 public:
  TestHome();
  const std::string& Path() const { return dir_.Path(); }
  std::string Join(std::string_view name) const { return dir_.Join(name); }

 private:
  plat::fs::TempDir dir_{"quillo-test"};
  ScopedEnv env_;
};

}  // namespace qt_test
