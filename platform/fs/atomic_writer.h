// AtomicWriter: the one way to replace a file. Readers see the old file or the whole new
// one, never a mix, and a writer that fails or is killed leaves the old file as it was.
//
//   plat::fs::AtomicWriter w;
//   if (!w.Open(path)) return fail(w.Error());  // nothing changed yet
//   w.Write(bytes);                             // as often as needed; errors are kept
//   if (!w.Commit()) return fail(w.Error());    // the new file is in place, or the old stays
//
// Destroying the writer (or Abort) before Commit drops what was written.
//
// How: the target's folder is opened once (or given, held), and every step goes through
// that descriptor. The bytes go to an unnamed file (O_TMPFILE) in the target's folder where the file
// system offers one, so that a writer killed at any point before Commit leaves nothing
// behind. Elsewhere they go to a hidden ".NAME.tmp.PID.XXXXXX" beside the target, which Abort
// removes. Only a kill can leave such a file (for the named one, or in the moment between
// naming the unnamed one and renaming it into place); the next writer of the same target
// removes those whose process is gone. Commit flushes, fsyncs, gives the file its name under
// a fresh hidden name, renames that over the target and fsyncs the folder. The new file
// gets the old file's permission bits (never those of a link's target that it replaces),
// else 0666 less the process's umask (read once, never
// changed: changing it to read it would race with other threads creating files).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs/fd.h"
#include "platform/fs/fs.h"
#include "platform/fs/held_folder.h"

namespace plat::fs {

class AtomicWriter {
 public:
  // Where the bytes wait until Commit.
  enum class Temp {
    Auto,   // an unnamed file where the file system offers it, else a named one
    Named,  // always the named file (tests of the fallback use it)
  };

  // What a link at the path stands for.
  enum class FinalLink {
    Replace,  // the new file takes the link's place; the link's target is never written
              // (every output: downloads, chapters, pages, books)
    Follow,   // the link's target is replaced and the link stays (settings files, which
              // users link to their own dot-files)
  };

  AtomicWriter() = default;
  ~AtomicWriter();  // Abort
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  // Starts a replacement of the file at path (GBK). False, with Error(), when no
  // temporary file can be made in its folder.
  bool Open(std::string_view path, Temp temp = Temp::Auto, FinalLink link = FinalLink::Replace);
  // Starts a replacement of the file name (one part, GBK) in a held folder: everything the
  // writer does there goes through the folder's descriptor, never its path (a link at name
  // is replaced, as with FinalLink::Replace).
  bool Open(const HeldFolder& folder, std::string_view name, Temp temp = Temp::Auto);
  bool Write(const void* data, std::size_t n);
  bool Write(std::string_view s) { return Write(s.data(), s.size()); }
  // The open temporary file, for writers that seek and read back what they wrote (the ZIP
  // writer). A failure through it must be reported with Fail before Commit.
  File& Stream() { return file_; }
  void Fail(std::string message);
  // Flush, fsync, put in place. False when any write or step failed; the old file stays.
  bool Commit();
  // Drops the new bytes; the old file stays.
  void Abort();
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& Error() const { return error_; }
  // The system's error number of the failure (ENOSPC, EACCES, ENOENT ...); 0 when none was
  // given (a failure reported through Fail).
  int ErrorNumber() const { return errno_; }
  // True while the bytes wait in an unnamed file.
  bool Unnamed() const { return unnamed_; }

 private:
  bool Start(std::string name, Temp temp);  // the common part of the two Opens, once dir_ is set

  File file_;
  UniqueFd dir_;                        // the target's folder, which every step goes through
  std::string name_;                    // the target's name in it (OS form)
  std::string target_, temp_, error_;  // the target's OS path (for messages); temp_ a name in
                                       // dir_, empty while unnamed
  int errno_ = 0;
  bool failed_ = false;
  bool unnamed_ = false;
};

// The process's file-creation mask, read once (from /proc/self/status) without changing it.
unsigned ProcessUmask();

}  // namespace plat::fs
