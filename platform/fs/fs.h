// Files and folders addressed by GBK paths.
//
// Every path given here is a GBK byte string in the system's own form: '\\' and '/' both
// separate (a '\\' is only a separator at a character start), a leading '/' is absolute,
// and a drive path ("E:\\x") is simply a name that does not exist here. Paths reach the
// operating system as UTF-8 with '/'. Names read back from a folder come as GBK.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fs {

class HeldFolder;  // platform/fs/held_folder.h

// The system's default output folder ("C:\\Quillo" on the original platform).
std::string DefaultSavePath();

// GBK path -> the operating system's UTF-8 path with '/'.
std::string OsPath(std::string_view gbkPath);
// An operating-system (UTF-8) name -> GBK ("?" for what GBK lacks).
std::string GbkName(std::string_view osName);
// GBK path with every separator '\\' (at character starts) turned into '/'.
std::string ToSlashes(std::string_view gbkPath);
// The ends of GBK paths, where a '\\' is a separator only at a character start: the last
// byte of 誠 (D5 5C) ends a name. Every trim or addition of a path's last separator goes
// through these.
// True when the path ends in a separator.
bool EndsWithSeparator(std::string_view gbkPath);
// The path without the separators at its end (a path of separators alone becomes empty).
std::string StripTrailingSeparators(std::string_view gbkPath);
// The path ending in a separator: sep is added unless it ends in one already (an empty
// path becomes sep alone).
std::string WithTrailingSeparator(std::string_view gbkPath, char sep = '/');

enum class Kind { None, File, Dir };
// What is at the path (links are followed; a dangling link is None).
Kind GetKind(std::string_view path);
bool Exists(std::string_view path);
bool IsDir(std::string_view path);
bool IsFile(std::string_view path);  // anything but a folder (pipes and devices too)
// A regular file (links followed): never a pipe, a device or a socket.
bool IsRegularFile(std::string_view path);
// True when the path itself is a symbolic link.
bool IsLink(std::string_view path);
std::optional<std::uint64_t> FileSize(std::string_view path);
std::optional<std::time_t> ModTime(std::string_view path);
bool SetModTime(std::string_view path, std::time_t t);

// Whole-file reads. Fails (false, with a message in *err when given, errno telling why:
// EFBIG for a file larger than maxBytes) when the file cannot be opened or read, or is
// larger than maxBytes; out is left unchanged on failure.
bool ReadFile(std::string_view path, std::string& out, std::uint64_t maxBytes = UINT64_MAX,
              std::string* err = nullptr);
// Opens path with flags (0666 when it creates) if it is a regular file, and returns the
// descriptor; -1 otherwise, with errno saying why (EISDIR for a folder, EINVAL for a pipe, a
// device or anything else that is no regular file). The open never waits for a pipe's
// writer (O_NONBLOCK, which changes nothing for a regular file). *st receives the status.
int OpenRegularFile(std::string_view path, int flags, struct stat* st = nullptr);
// Reads up to n bytes from the start; false when the file cannot be opened or read.
bool ReadPrefix(std::string_view path, std::size_t n, std::string& out);

// Replaces the file with data through an AtomicWriter (platform/fs/atomic_writer.h): the
// old file stays whole until the new one is complete on disk. On failure the old file is
// untouched, and errno says why.
bool WriteFileAtomic(std::string_view path, std::string_view data, std::string* err = nullptr);
// The same through a link at path: its target is replaced and the link stays (settings
// files). WriteFileAtomic replaces a link itself and never writes its target.
bool WriteFileAtomicThroughLink(std::string_view path, std::string_view data, std::string* err = nullptr);

// A plain file handle on a GBK path (binary). Every operation reports failure.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }

  // mode as fopen's ("rb", "wb", "ab", "r+b"). A read-only mode opens regular files only
  // (never a folder, a pipe or a device), without waiting.
  bool Open(std::string_view path, const char* mode);
  // Takes over an open descriptor (closed with the file); false (fd closed) on failure.
  bool Adopt(int fd, const char* mode);
  bool IsOpen() const { return f_ != nullptr; }
  // Reads up to n bytes; returns the count, or -1 on a read error.
  long long Read(void* buf, std::size_t n);
  bool ReadExact(void* buf, std::size_t n);
  bool Write(const void* data, std::size_t n);
  bool Write(std::string_view s) { return Write(s.data(), s.size()); }
  bool Seek(std::int64_t pos);
  std::int64_t Tell();
  std::optional<std::uint64_t> Size();
  bool Flush();
  bool Close();  // false when the close (or the last flush) failed
  std::FILE* Handle() const { return f_; }

 private:
  std::FILE* f_ = nullptr;
};

bool MakeDir(std::string_view path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool MakeDirs(std::string_view path);
// Makes the folder base + "/" + rel for output that must not be written through a link.
// base, the user's folder, is made as MakeDirs does when missing; every part of rel ('/'
// or '\\' between names, no "..") is made when missing and entered without following a
// link; with makeLast false the last part is only checked (it may be missing). False with
// errno on failure: ELOOP when a part of rel is a link, whose path (GBK, '/') goes to *link;
// ENOTDIR when it is a file. What was reached is then used through its descriptor: *held
// receives the last folder (nothing when it is missing and makeLast false), *heldParent the
// one it lies in (nothing when rel is empty).
bool MakeDirsNoFollow(std::string_view base, std::string_view rel, bool makeLast = true, std::string* link = nullptr,
                      HeldFolder* held = nullptr, HeldFolder* heldParent = nullptr);
// The same from a folder already held (a job's project folder), which is not made nor
// reached by its path again: the parts of rel are made and entered from its descriptor.
// shownBase is the path it stands for, for *link.
bool MakeDirsNoFollow(const HeldFolder& base, std::string_view shownBase, std::string_view rel, bool makeLast = true,
                      std::string* link = nullptr, HeldFolder* held = nullptr, HeldFolder* heldParent = nullptr);
bool RemoveFile(std::string_view path);
bool RemoveEmptyDir(std::string_view path);
// Removes a folder and everything in it without following links (a link is removed,
// never its target). Returns false when anything could not be removed. A tree of any depth
// is walked without recursion and with one folder open at a time (a folder moved out of the
// tree meanwhile is left where it went). The files of a folder that holds many are removed
// on up to threads threads (0: one per core): a file system does much of the work of a
// removal outside the folder's lock.
bool RemoveTree(std::string_view path, unsigned threads = 1);
// Renames, replacing the target when it is a file.
bool Rename(std::string_view from, std::string_view to);
bool CopyFile(std::string_view from, std::string_view to);

struct DirEntry {
  std::string name;  // GBK
  Kind kind = Kind::None;
  bool isLink = false;
};
// The entries of a folder, without "." and "..", sorted by name. Empty optional on failure.
std::optional<std::vector<DirEntry>> ListDir(std::string_view path);

// The process's current folder (GBK), the running program's full path (GBK, links resolved;
// empty when it cannot be read) and its folder (GBK, ending in '/'; "./" then).
std::string CurrentDir();
std::string ProgramPath();
std::string ModuleDir();
// The user's home folder (GBK).
std::string HomeDir();

// A private folder (mkdtemp, mode 0700) removed with everything in it on destruction.
class TempDir {
 public:
  // Made under $TMPDIR (or /tmp) with the given name prefix; empty path() on failure.
  explicit TempDir(std::string_view prefix = "quillo");
  // Made in the folder parent (GBK) instead.
  TempDir(std::string_view prefix, std::string_view parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }  // GBK, without a trailing '/'
  std::string Join(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Keep the folder (the caller takes it over).
  std::string Release();

 private:
  std::string path_;
};

// Creates a new file with a unique name inside folder (O_EXCL|O_NOFOLLOW, mode 0600)
// from a name of the form "stem.ext"; returns its GBK path, empty on failure.
std::string CreateUniqueFile(std::string_view folder, std::string_view name);

// Why a file could not be written, in the user's words (GBK), from the system's error number:
// a full disk, a folder that may not be written (or a read-only disk), a missing folder and
// the other numbers that the programs meet each say so in Chinese; a rarer number is named by
// its value (never by the system's English text); 0 (no number known) a plain failure.
std::string WriteFailureReason(int errnum);
// Why a file could not be read, in the same way: a missing file, one that may not be read,
// a folder or a pipe in its place each say so.
std::string ReadFailureReason(int errnum);
// A file (anything that is no folder) stands where a folder goes: "<path> 是一个文件，不是目录。"
std::string FileInTheWayReason(std::string_view path);
// A link stands where nothing is written through one: "<path> 是一个链接，不会写入"
std::string LinkRefusedReason(std::string_view path);
// Why the folder path (GBK) could not be made or used, from the error number of the failure:
// when a file stands at the path or at a folder above it (ENOTDIR, EEXIST), FileInTheWayReason
// names the first such part (links followed); otherwise WriteFailureReason(errnum).
std::string FolderFailureReason(std::string_view path, int errnum);

}  // namespace plat::fs
