/*
 * Keeps the project file of a chapter download in step with its run. Prepare derives names and
 * settings, WriteFirst makes the folders, takes the rewrite lock and saves a chapter list without
 * results, MakeTasks gives the scheduler its tasks, and SaveResults copies their outcomes back and
 * saves again. Chapters and tasks are tied only by position, so both must come from the same
 * links. Prepare has to come before WriteFirst, whose lock stays until EndRun unless WriteFirst
 * itself fails.
 */
#include "downloader_core/chapter_project.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "book_engine/project_files/project_file.h"
#include "book_engine/project_model/held_project.h"
#include "book_engine/text/folder_utils.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "platform/fs/fs.h"
#include "platform/net/url.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"

namespace dlcore {

void CChapterProject::Prepare(const std::string& saveName, const book::CBookSettings& config,
                              const std::string& locationUrl, const std::string& locationName) {
  // Copied first, because the paths, location and titles set below must replace what config
  // brings.
  settings_.Copy(config);
  book::CPathSplit split(saveName);
  split.Split();
  const std::string title = split.GetTitle();
  safe_ = book::MakeSafeFileName(title);
  folder_ = split.GetDir();
  if (!folder_.empty()) folder_ = plat::fs::WithTrailingSeparator(folder_);
  settings_.SavePath = folder_ + safe_ + "_files";
  projectPath_ = folder_ + safe_ + ".proj";
  settings_.ProjectPath = projectPath_;
  settings_.LocationName = locationName;
  settings_.LocationUrl = locationUrl;
  settings_.BookTitle = settings_.BookFileName = settings_.JarFileName = settings_.JarBookTitle = title;
  plat::net::UrlParts parts;
  plat::net::ParseUrl(locationUrl, parts);
  settings_.BookAuthor = settings_.BookWhereForm = parts.Server;
  // Starts without the folders an earlier WriteFirst held; a scheduler that still shares the old
  // chapter folder keeps it open through its own pointer.
  project_ = book::HeldProject();
  chapterFolder_.reset();
}

std::string CChapterProject::ChapterFileName(int n) const {
  // The width is a minimum: 7 gives "_files\007.htm" and 1000 gives "_files\1000.htm". Even an
  // eleven-character int needs only 23 bytes with the terminator, so the buffer never cuts a name
  // short.
  char buf[32];
  std::snprintf(buf, sizeof buf, "_files\\%03d.htm", n);
  return safe_ + buf;
}

bool CChapterProject::WriteFirst(const std::vector<ChapterLink>& links) {
  // The project's folder is the user's, made as usual and held from here on; the chapter
  // folder in it is never entered through a link, and is used from now on as this check
  // holds it.
  std::string link;
  auto folderFailed = [&] {
    const int err = errno;
    error_ = plat::text::G(u8"无法创建文件夹: ") + settings_.SavePath + "\n" +
             (err == ELOOP && !link.empty() ? plat::fs::LinkRefusedReason(link)
                                            : plat::fs::FolderFailureReason(settings_.SavePath, err));
    return false;
  };
  if (!project_.Open(projectPath_, true)) return folderFailed();
  // Taken before the chapter folder is made, so a run refused by another job's lock has not
  // touched that folder.
  if (plat::Status locked = project_.Lock(); !locked) {
    error_ = plat::text::G(u8"无法写入工程文件: ") + projectPath_ + "\n" + locked.Error();
    return false;
  }
  auto held = std::make_shared<plat::fs::HeldFolder>();
  if (!plat::fs::MakeDirsNoFollow(project_.Folder(), folder_, safe_ + "_files", true, &link, held.get())) {
    project_.Unlock();
    return folderFailed();
  }
  chapterFolder_ = std::move(held);
  chapters_.clear();
  int n = 0;
  for (const ChapterLink& link : links) {
    book::ChapterItem item;
    // Counts from 1, as MakeTasks does with i + 1, so the chapter and the task of one link name
    // the same file.
    item.Index = ++n;
    item.FileType = book::FILETYPE_HTML;
    item.Title = item.OrigTitle = link.Title;
    item.OrigPath = link.Url;
    item.FileName = ChapterFileName(n);
    chapters_.push_back(std::move(item));
  }
  if (Write()) return true;
  project_.Unlock();  // no run starts
  return false;
}

std::vector<DownloadTask> CChapterProject::MakeTasks(const std::vector<ChapterLink>& links,
                                                     const std::vector<int>& rows) const {
  std::vector<DownloadTask> tasks;
  for (std::size_t i = 0; i < links.size(); ++i) {
    DownloadTask t;
    t.Url = links[i].Url;
    t.Title = links[i].Title;
    // Rows may be fewer than links; a link without one uses its own position.
    t.Row = i < rows.size() ? rows[i] : static_cast<int>(i);
    t.FileName = ChapterFileName(static_cast<int>(i) + 1);
    tasks.push_back(std::move(t));
  }
  return tasks;
}

bool CChapterProject::SaveResults(const std::vector<DownloadTask>& tasks, std::time_t now, IfChanged ifChanged) {
  if (ifChanged == IfChanged::Keep && ChangedSinceWritten()) {
    error_ = plat::text::G(u8"工程文件在下载期间已被修改: ") + projectPath_ +
             plat::text::G(u8"\n各章节的下载结果没有写入，以免覆盖这些修改。");
    return false;
  }
  // Task i belongs to chapter i; the shorter list sets the end, and chapters past it keep their
  // values.
  for (std::size_t i = 0; i < tasks.size() && i < chapters_.size(); ++i) {
    book::ChapterItem& c = chapters_[i];
    const int state = tasks[i].State;
    // A fetched chapter is locked against downloading again; the others are not locked.
    if (state == kTaskDone || state == kTaskUnchanged) {
      c.DownloadState = book::DLSTATE_DONE;
      c.LockFlags = book::LOCK_DOWNLOAD;
    } else if (state == kTaskFailed) {
      c.DownloadState = book::DLSTATE_BADURL;
      c.LockFlags = 0;
    } else {
      // Waiting, active and cancelled tasks land here, and so does a task whose tries ran out,
      // since its state stays kTaskRetry.
      c.DownloadState = book::DLSTATE_NONE;
      c.LockFlags = 0;
    }
    // A chapter file that is not there (never fetched) leaves its time and size empty.
    struct stat st;
    if (ChapterStat(c.FileName, st)) {
      book::FormatTimeStamp(st.st_mtime, c.UpdateTime);
      c.FileSize = book::ChapterFileSizeField(static_cast<std::uint64_t>(st.st_size));
    } else {
      c.UpdateTime[0] = '\0';
      c.FileSize = 0;
    }
    book::FormatTimeStamp(now, c.DownloadTime);
  }
  return Write();
}

bool CChapterProject::ChapterStat(const std::string& fileName, struct stat& st) const {
  // A chapter file of the held chapter folder is looked at there (a link is no chapter);
  // any other name by its path.
  const std::string name = ChapterLeaf(fileName, safe_ + "_files");
  // For a name in the held folder this answer is final: a failed look, or anything but a regular
  // file, gives false with no second try by path.
  if (chapterFolder_ && !name.empty()) return chapterFolder_->Stat(name, st) && S_ISREG(st.st_mode);
  const std::string path = project_.Reach(settings_.GetFullPath(fileName));
  const auto mtime = plat::fs::ModTime(path);
  const auto size = plat::fs::FileSize(path);
  if (!mtime || !size) return false;
  st.st_mtime = *mtime;
  st.st_size = static_cast<off_t>(*size);
  return true;
}

bool CChapterProject::Write() {
  if (plat::Status saved = project_.Write(settings_, chapters_); !saved) {
    error_ = plat::text::G(u8"无法写入工程文件: ") + projectPath_ + "\n" + saved.Error();
    return false;
  }
  return true;
}

bool CChapterProject::ChangedSinceWritten() const {
  if (!project_.Ok() || !project_.Stamp()) return false;
  const auto now = project_.TakeStamp();
  // Without a current stamp there is nothing to compare, and the file counts as unchanged.
  return now && !(*now == *project_.Stamp());
}

// Whatever is neither done nor unchanged goes into the last number, waiting and cancelled tasks
// included. Ten tasks with 7 done and 1 unchanged print as 010, 007, 01 and 002.
std::string CChapterProject::Summary(const std::vector<DownloadTask>& tasks) {
  int done = 0, unchanged = 0;
  for (const DownloadTask& t : tasks) {
    done += t.State == kTaskDone ? 1 : 0;
    unchanged += t.State == kTaskUnchanged ? 1 : 0;
  }
  const int rest = static_cast<int>(tasks.size()) - done - unchanged;
  return plat::text::Format(plat::text::G(u8"共%03d个文件下载,成功%03d,存在未下载%02d,失败%03d"),
                            static_cast<int>(tasks.size()), done, unchanged, rest);
}

}  // namespace dlcore
