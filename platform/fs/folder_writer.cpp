#include "platform/fs/folder_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/fs/fd.h"
#include "platform/fs/fs.h"

namespace plat::fs {

bool FolderWriter::Write(std::string_view path, std::string_view data) {
  const std::string os = OsPath(path);
  UniqueFd fd(::open(os.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  bool ok = fd && WriteAll(fd.get(), data);
  int err = errno;
  // The file's writeback begins now, without waiting for it, so that Sync finds little left
  // to write (the kernel otherwise holds written pages back for half a minute by default,
  // longer where so configured).
  if (ok && !data.empty()) ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  if (!fd.close() && ok) ok = false, err = errno;
  if (!ok) Keep("cannot write " + os + ": " + std::generic_category().message(err), err);
  return ok;
}

void FolderWriter::Keep(std::string error, int errnum) {
  std::lock_guard<std::mutex> hold(errorLock_);
  if (error_.empty()) {
    error_ = std::move(error);
    errno_ = errnum;
  }
}

bool FolderWriter::Sync() {
  const UniqueFd fd(::open(OsPath(folder_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  bool ok = fd && ::syncfs(fd.get()) == 0;
  const int err = errno;
  if (!ok) Keep("cannot sync " + OsPath(folder_) + ": " + std::generic_category().message(err), err);
  std::lock_guard<std::mutex> hold(errorLock_);
  return ok && error_.empty();
}

}  // namespace plat::fs
