/*
 * Creates, recognises and deletes short-lived files that pass data between programs through the
 * temporary folder. Write fills a new file in a private folder and releases that folder only once
 * the data is synced and closed, so an early return leaves the cleanup to TempDir. Remove deletes
 * only after IsHandoffFile has accepted the path's shape, owner and mode.
 */
#include "platform/handoff/handoff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fs/fd.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

namespace plat::handoff {
namespace {

std::string TempRoot() {
  const char* base = std::getenv("TMPDIR");
  std::string root = base && *base ? base : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The path with every run of slashes written as one and no slash at the end: "/tmp//a/"
// and "/tmp/a" name the same file. Nothing else ("." or "..") is resolved.
std::string OneSlash(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path)
    if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

std::string Write(std::string_view name, std::string_view bytes, std::string* error) {
  using plat::text::G;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    SetError(error, G(u8"交接文件的名字不能用作文件名：") + std::string(name));
    return {};
  }
  fs::TempDir dir(kFolderPrefix);
  if (!dir.Ok()) {
    // Copied before the message is built, since those calls may change errno.
    const int err = errno;
    const std::string root = fs::GbkName(TempRoot());
    SetError(error, G(u8"无法在临时目录 ") + root + G(u8" 中建立私有目录：") + fs::FolderFailureReason(root, err));
    return {};
  }
  const std::string path = dir.Join(name);
  fs::UniqueFd fd(::open(fs::OsPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    const int err = errno;
    SetError(error, G(u8"无法建立文件 ") + path + G(u8"：") + fs::WriteFailureReason(err));
    return {};
  }
  const bool ok = fs::WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  // Saved before close can overwrite it: the message uses this value when write or fsync failed,
  // and close's own errno when only close did.
  const int saved = errno;
  if (!fd.close() || !ok) {
    SetError(error, G(u8"无法写入文件 ") + path + G(u8"：") + fs::WriteFailureReason(ok ? errno : saved));
    return {};  // dir's destructor removes the folder and the partial file
  }
  dir.Release();
  return path;
}

bool IsHandoffFile(std::string_view path) {
  const std::string os = OneSlash(fs::OsPath(path));
  const auto slash = os.rfind('/');
  // A bare name, or a file directly under the root such as "/x", has no folder that could be
  // checked.
  if (slash == std::string::npos || slash == 0) return false;
  const std::string folder = os.substr(0, slash);
  const auto parentEnd = folder.rfind('/');
  if (parentEnd == std::string::npos) return false;
  const std::string parent = parentEnd == 0 ? "/" : folder.substr(0, parentEnd);
  const std::string folderName = folder.substr(parentEnd + 1);
  const std::string prefix = std::string(kFolderPrefix) + "-";
  // The prefix with its dash is 15 bytes, so the name must have exactly 21, as
  // "quillo-handoff-a1B2c3" does.
  if (folderName.size() != prefix.size() + 6 || folderName.compare(0, prefix.size(), prefix) != 0) return false;
  if (parent != OneSlash(fs::OsPath(TempRoot()))) return false;
  struct stat st {};
  // lstat refuses a link in place of the folder. The mask 07777 takes in the set-id and sticky
  // bits, so mode 01700 fails too.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 07777) != 0700)
    return false;
  if (::lstat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return true;
}

bool Remove(std::string_view path) {
  if (!IsHandoffFile(path)) return false;
  // The same normalised spelling that IsHandoffFile checked, without a trailing slash.
  const std::string os = OneSlash(fs::OsPath(path));
  const bool removed = ::unlink(os.c_str()) == 0;
  ::rmdir(os.substr(0, os.rfind('/')).c_str());  // only when empty
  return removed;
}

}  // namespace plat::handoff
