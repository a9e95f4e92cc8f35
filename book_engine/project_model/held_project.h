// HeldProject: a project's own folder, held by a job from its first read of the project to
// its last write. The folder is opened once, by the project's path, when the job starts;
// the project file is then read, stamped and rewritten through that descriptor, and what the
// job makes or reads under the folder (the output folders, NAME_files, bak, the chapters) is
// reached from it. A link swapped in at the folder's path (or above it) during the job is
// never followed: the job stays in the folder it read the project from, or fails.
//
// One project, one rewriter: a job that rewrites the project (the tidy job, the chapter run)
// takes its lock for the whole job (Lock), replaces the file only while it is what the job
// read or last wrote (ChangedOnDisk), and asks the file on disk (Reread) before it removes
// anything the project named.
//
//   book::HeldProject project;
//   if (!project.Open(settings.ProjectPath)) return fail(errno);
//   if (auto locked = project.Lock(); !locked) return fail(locked.Error());
//   project.Load(settings, chapters, defaults);       // stamped, then read
//   ...                                               // the job's work, under project.Folder()
//   if (project.ChangedOnDisk()) return fail(...);    // another's save is kept
//   project.Write(settings, chapters);
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "book_engine/records/book_settings.h"
#include "platform/fs/fd.h"
#include "platform/fs/file_stamp.h"
#include "platform/fs/held_folder.h"
#include "platform/status/status.h"

namespace book {

class HeldProject {
 public:
  HeldProject() = default;
  ~HeldProject() { Unlock(); }
  HeldProject(HeldProject&&) noexcept = default;
  HeldProject& operator=(HeldProject&& other) noexcept;

  // Holds the folder of the project file projectPath (GBK) as that path reaches it now
  // (links followed: the user's own folder), made first when make is true and it is missing.
  // False, with errno, when it is no folder.
  bool Open(const std::string& projectPath, bool make = false);
  bool Ok() const { return folder_.Ok(); }
  const plat::fs::HeldFolder& Folder() const { return folder_; }
  // True when folder (GBK, either separator, a trailing one or not) names the project's folder.
  bool IsFolder(const std::string& folder) const;
  // A path (GBK) that reaches the project file through the held folder.
  std::string FilePath() const { return folder_.PathOf(name_); }
  // The path to read the file at path (GBK, as CBookSettings::GetFullPath makes it) by: a
  // path under the project's folder reaches the file through the held folder; any other path
  // is returned as it is.
  std::string Reach(const std::string& path) const;

  // Reads the project (any of its forms, as LoadProjectFile does) through the held folder
  // into settings, whose ProjectPath names it, and chapters; the file's stamp is taken first.
  plat::Status Load(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults = {});
  // Reads the project as it is on disk now into settings and chapters, as Load does, but
  // keeps the stamp: what a job looks at before it removes a file the project named.
  plat::Status Reread(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults = {}) const;
  // Writes the binary project file through the held folder (CProjectFile::WriteProject) and
  // takes its stamp; the old file stays on failure, the reason in the status (GBK).
  plat::Status Write(const CBookSettings& settings, const ChapterList& chapters);

  // The project's rewrite lock, held until Unlock or destruction: an advisory lock (flock)
  // on the file "." + the project file's name + ".lock" in the held folder, made for it and removed when it is
  // released; the system drops the lock with the process however it ends (a killed job leaves
  // the file, which the next job takes over). Fails with the reason (GBK) when another job
  // holds it, the file cannot be made, or something other than a file (a pipe) stands at its
  // name, which is never waited on.
  plat::Status Lock();
  void Unlock();

  // The project file's stamp when Load read it or Write wrote it (none when it was not there),
  // and now.
  const std::optional<plat::fs::FileStamp>& Stamp() const { return stamp_; }
  std::optional<plat::fs::FileStamp> TakeStamp() const { return plat::fs::FileStamp::Take(FilePath()); }
  // True when the project file is not what Load read or Write wrote: changed, made or removed
  // since.
  bool ChangedOnDisk() const { return TakeStamp() != stamp_; }

 private:
  plat::fs::HeldFolder folder_;
  plat::fs::UniqueFd lock_;
  std::string dir_, name_;
  std::optional<plat::fs::FileStamp> stamp_;
};

// A test's seam: called with the project's path after a job has read its project through the
// held folder (Read) and after it wrote it there (Written). Set it only while no job runs.
enum class ProjectStep { Read, Written };
void SetProjectStepHook(std::function<void(ProjectStep step, const std::string& projectPath)> hook);

}  // namespace book
