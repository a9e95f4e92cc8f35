// FolderWriter: the many files of a build written into a private folder, one that nobody else
// reads or writes until the build puts it in place whole (book_engine's BookStaging). Such a
// folder needs none of what AtomicWriter does for a shared one: each file is created and
// written directly (no temporary file, no sweep of the folder for leftovers, no sync per file
// and folder), and Sync makes everything durable in one step before the folder is swapped in.
// So writing n files costs O(n), where n atomic replacements in one folder cost O(n^2) (each
// sweeps the whole folder). A build that is killed leaves only its private folder, which the
// next build removes.
//
// Write may be called from several threads at once (each for files of its own); Sync and
// Error belong to the one thread that made the writer, after the others are done.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace plat::fs {

class FolderWriter {
 public:
  // folder: the private folder (GBK) whose file system Sync syncs.
  explicit FolderWriter(std::string folder) : folder_(std::move(folder)) {}

  // Creates (or truncates) the file at path (GBK, inside the private folder) with data.
  // False when it cannot be written; the failure is kept for Sync.
  bool Write(std::string_view path, std::string_view data);
  // Makes every file written so far durable (one sync of the folder's file system). False
  // when it cannot, or when any Write failed; Error() says what went wrong first.
  bool Sync();
  const std::string& Error() const { return error_; }
  // The system's error number of that first failure (ENOSPC, EFBIG ...); 0 when none.
  int ErrorNumber() const { return errno_; }

 private:
  void Keep(std::string error, int errnum);

  std::string folder_;
  std::mutex errorLock_;  // error_ while writes may run on several threads
  std::string error_;
  int errno_ = 0;
};

}  // namespace plat::fs
