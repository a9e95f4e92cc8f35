/*
 * Supplies the tests with byte and hex conversions, whole-file reads and writes, bounded waits on
 * other processes, and objects that change process-wide state and restore it when destroyed.
 * Environment variables and resource limits belong to the whole process, so such objects must be
 * nested: the last one made goes first, or an older value is put back too early. File paths are
 * GBK inside the helpers and are turned into system names by OsPath where a system call needs
 * them.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/fs/fd.h"
#include "platform/text/codepage.h"

namespace qt_test {

std::string U(std::string_view gbk) { return plat::text::GbkToUtf8(gbk); }

// Pairs up hex digits and skips every other character: in "D6 D0", D is kept as 13 and 6 completes
// 13 * 16 + 6 = 214. A last digit without a partner is dropped.
std::string Hex(std::string_view hex) {
  std::string out;
  int nib = -1;
  for (char c : hex) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (nib < 0) nib = v;
    else { out.push_back(static_cast<char>(nib * 16 + v)); nib = -1; }
  }
  return out;
}

std::vector<std::string> NamesEndingInBackslashByte() {
  return {G(u8"忠誠"), G(u8"謀"), G(u8"衆"), G(u8"禱")};
}

std::string ToHex(std::string_view bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up do not become negative indexes into the digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

std::string ReadAll(std::string_view path) {
  std::string out, err;
  EXPECT_TRUE(plat::fs::ReadFile(path, out, UINT64_MAX, &err)) << err;
  return out;
}

void WriteAll(std::string_view path, std::string_view data) {
  std::string err;
  ASSERT_TRUE(plat::fs::WriteFileAtomic(path, data, &err)) << err;
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The condition is tested before the clock, so it is tried at least once, and once more after
  // the last sleep.
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string FirstLine(std::string_view path) {
  std::string text;
  if (!plat::fs::ReadFile(path, text)) return {};
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

bool ProcessEnded(const std::string& pid) {
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
    ADD_FAILURE() << "no pid to look for: \"" << pid << '"';
    return true;  // nothing to wait for
  }
  std::string stat;
  plat::fs::ReadFile("/proc/" + pid + "/stat", stat);
  // The state letter follows the name in brackets, so ") Z" marks a zombie; the text is empty when
  // the process is gone.
  return stat.empty() || stat.find(") Z") != std::string::npos;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate the pointer from getenv.
  if (const char* v = std::getenv(name)) { had_ = true; old_ = v; }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
  else ::unsetenv(name_.c_str());
}

namespace {

// Puts the soft limit of resource back to soft.
void RestoreSoftLimit(int resource, unsigned long long soft) {
  struct rlimit limit {};
  // Reads the limit again so that the hard limit is passed back unchanged.
  if (::getrlimit(resource, &limit) == 0) {
    limit.rlim_cur = static_cast<rlim_t>(soft);
    ::setrlimit(resource, &limit);
  }
}

}  // namespace

ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long long bytes) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  oldSoft_ = limit.rlim_cur;
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Set before the limit is tried: the signal handler has already been replaced and must be
  // restored even if setrlimit fails.
  armed_ = true;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (!armed_) return;
  // The limit goes back before the handler, so SIGXFSZ stays ignored while the small limit is in
  // force.
  RestoreSoftLimit(RLIMIT_FSIZE, oldSoft_);
  std::signal(SIGXFSZ, oldHandler_);
}

ScopedOpenFileLimit::ScopedOpenFileLimit(unsigned extra) {
  struct rlimit limit {};
  const auto fds = plat::fs::ListDir("/proc/self/fd");
  if (!fds || fds->empty() || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  oldSoft_ = limit.rlim_cur;
  // A soft limit above the hard one would be refused. With 10 descriptors listed and extra 2, the
  // limit becomes 12.
  limit.rlim_cur = static_cast<rlim_t>(std::min<unsigned long long>(fds->size() + extra, limit.rlim_max));
  set_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

ScopedOpenFileLimit::~ScopedOpenFileLimit() {
  if (set_) RestoreSoftLimit(RLIMIT_NOFILE, oldSoft_);
}

std::string MemoryTempParent() {
  if (::access("/dev/shm", W_OK | X_OK) == 0 && plat::fs::IsDir("/dev/shm")) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? plat::fs::GbkName(tmp) : "/tmp";
}

bool MakeDeepTree(std::string_view path, int depth) {
  if (!plat::fs::MakeDir(path)) return false;
  plat::fs::UniqueFd fd(::open(plat::fs::OsPath(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (int level = 0; fd && level < depth; ++level) {
    if (::mkdirat(fd.get(), "d", 0700) != 0) return false;
    // The new folder is opened relative to the old descriptor before that one is replaced, so
    // descriptors do not pile up with depth.
    fd = plat::fs::UniqueFd(::openat(fd.get(), "d", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return fd && plat::fs::UniqueFd(::openat(fd.get(), "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

// dir_ is declared before env_, so its path exists here, and the variable is restored before the
// folder object is destroyed.
TestHome::TestHome() : env_("QUILLO_HOME", plat::fs::OsPath(dir_.Path())) {}

}  // namespace qt_test
