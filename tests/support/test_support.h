// Helpers shared by the tests.
#pragma once

#include <chrono>
#include <functional>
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

// Waits for another thread or process: polls cond until it holds or the bound passes (a
// generous one: tests run on busy machines). True when it held; the caller fails the test
// naming what never happened.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds bound = std::chrono::seconds(30));
// The first line of the file once it is whole (ends in a line break), as a process that
// tells its pid with echo writes it; empty while the file is missing or has no whole line.
std::string FirstLine(std::string_view path);
// Whether the process pid (as text) has ended: it is gone, or a zombie its parent has yet to
// reap. Only for a pid of digits (an empty one would name /proc/stat).
bool ProcessEnded(const std::string& pid);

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

// A file size limit (RLIMIT_FSIZE, the soft one) for the lifetime of the object, with SIGXFSZ
// ignored as the programs ignore it: a write past the limit fails with EFBIG, as on a full
// disk. Processes started meanwhile inherit it. Set() tells whether the limit took.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(unsigned long long bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  bool Set() const { return set_; }

 private:
  unsigned long long oldSoft_ = 0;
  void (*oldHandler_)(int) = nullptr;
  bool armed_ = false;  // the old values were taken and are put back
  bool set_ = false;
};

// A soft limit on open descriptors (RLIMIT_NOFILE) of those open now plus extra, for the
// lifetime of the object: what the code under test opens beyond extra at once fails (EMFILE).
class ScopedOpenFileLimit {
 public:
  explicit ScopedOpenFileLimit(unsigned extra);
  ~ScopedOpenFileLimit();
  ScopedOpenFileLimit(const ScopedOpenFileLimit&) = delete;
  ScopedOpenFileLimit& operator=(const ScopedOpenFileLimit&) = delete;
  bool Set() const { return set_; }

 private:
  unsigned long long oldSoft_ = 0;
  bool set_ = false;
};

// A folder for temporary folders on a file system in memory (/dev/shm) when there is one,
// else $TMPDIR (or /tmp): for tests that make and remove many thousands of folders, which a
// disk that discards each freed block takes seconds for.
std::string MemoryTempParent();

// Makes the folder path (GBK; its parent must exist) with a chain of depth folders "d" below
// it, each inside the one before, and a file "f" in the last: a tree deeper than any path
// may name (the chain is made through descriptors). True when it was made whole.
bool MakeDeepTree(std::string_view path, int depth);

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
