// HeldFolder: a folder that was checked (entered without following a link) and is then used
// through the descriptor the check opened, never by its path again. Every create, rename,
// exchange and removal in it is relative to that descriptor, so that a link swapped in at
// its path (or at any folder above it) after the check changes nothing: the work stays in
// the folder that was checked.
//
//   plat::fs::HeldFolder book = root.Enter(name, true);  // no link followed
//   if (!book.Ok()) return fail(errno);                  // ELOOP: name is a link
//   book.WriteFileAtomic("book.txt", text);
//   book.Exchange(".book.building-x1Y2z3", "old");
//
// A name given to these operations is one part (GBK, no separator, not "." or ".."). For
// writers and programs that take a path, PathOf gives one that reaches the folder through
// the descriptor ("/proc/self/fd/N/NAME"): it stays valid while the held folder lives.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/fd.h"
#include "platform/fs/fs.h"

namespace plat::fs {

class HeldFolder {
 public:
  HeldFolder() = default;  // holds nothing
  HeldFolder(HeldFolder&&) noexcept = default;
  HeldFolder& operator=(HeldFolder&&) noexcept = default;

  // Holds the folder at path (GBK) as the path reaches it now, links followed: the user's
  // own folder, where a build starts. Not Ok, with errno, when it is no folder.
  static HeldFolder Open(std::string_view path);

  bool Ok() const { return static_cast<bool>(fd_); }
  int Fd() const { return fd_.get(); }
  // The path (GBK, '/') by which the folder was reached: for messages only.
  const std::string& Shown() const { return shown_; }
  // A path (GBK) that reaches name in this folder (the folder itself when name is empty)
  // through the descriptor, for what takes a path (a ZIP or page writer, a program's
  // working folder). It never goes by the folder's own path.
  std::string PathOf(std::string_view name = {}) const;

  // The folder name inside this one, entered without following a link; made first (mode
  // 0777 less the umask) when make is true and it is missing. Not Ok, with errno, on
  // failure: ELOOP when name is a link, ENOTDIR when it is a file, ENOENT when it is
  // missing and make is false.
  HeldFolder Enter(std::string_view name, bool make) const;
  // A second hold of this same folder (its own descriptor, the same Shown()); not Ok, with
  // errno, when no descriptor is left.
  HeldFolder Dup() const;
  // Makes a new folder of mode 0700 named prefix + six random characters; its name goes to
  // *name. False with errno when it cannot be made.
  bool MakePrivate(std::string_view prefix, std::string* name) const;

  // What is at name, without following a link: a link is Kind::File (no folder).
  Kind KindOf(std::string_view name) const;
  bool IsLink(std::string_view name) const;
  // The status of name (a link's own with follow false); false with errno when missing.
  bool Stat(std::string_view name, struct stat& st, bool follow = false) const;
  // The entries of the folder as ListDir gives them; empty optional on failure.
  std::optional<std::vector<DirEntry>> List() const;
  // True when path (GBK, links followed) reaches this very folder now: false once the folder
  // at the path, or one above it, was moved away or swapped for a link to another folder.
  bool ReachedBy(std::string_view path) const;
  // True when name in this folder (a link not followed) is the file open as fd.
  bool Names(std::string_view name, int fd) const;

  // Renames from to to, both in this folder, or to into another held folder. A file or
  // link at to is replaced (the link itself, never its target); a folder at to must be
  // empty, as rename(2) has it.
  bool Rename(std::string_view from, std::string_view to) const;
  bool Rename(std::string_view from, const HeldFolder& toFolder, std::string_view to) const;
  // Exchanges the two entries in one step (both must exist), b in this folder or in another
  // held one; false with errno (EINVAL, ENOSYS) where the file system cannot.
  bool Exchange(std::string_view a, std::string_view b) const;
  bool Exchange(std::string_view a, const HeldFolder& otherFolder, std::string_view b) const;
  // Removes the file (or the link itself) at name; never a folder.
  bool Unlink(std::string_view name) const;
  // Removes name with everything in it, never following a link (see plat::fs::RemoveTree);
  // a file or link at name is removed itself.
  bool RemoveTree(std::string_view name, unsigned threads = 1) const;
  // Gives name the permission bits mode (a link is never followed: false for one).
  bool Chmod(std::string_view name, unsigned mode) const;

  // Replaces the file name with data as plat::fs::WriteFileAtomic does (a link at name is
  // replaced, never written through). On failure the old file is untouched, errno says why.
  bool WriteFileAtomic(std::string_view name, std::string_view data, std::string* err = nullptr) const;

 private:
  HeldFolder(UniqueFd fd, std::string shown) : fd_(std::move(fd)), shown_(std::move(shown)) {}

  UniqueFd fd_;  // O_PATH | O_DIRECTORY
  std::string shown_;
};

}  // namespace plat::fs
