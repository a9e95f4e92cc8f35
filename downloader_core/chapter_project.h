// The project of a chapter run: from the chosen project file name and the ticked links it
// makes the settings, the tasks and the chapter list, writes the project before the run and
// again with each chapter's outcome, and tells whether the file was changed by someone else
// since it wrote it. The project's folder is held from the first write to the last, and the
// project's rewrite lock with it until the run ends (book::HeldProject). Plain C++: the
// chapter download dialog and the command-line run share it.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book_engine/project_model/held_project.h"
#include "book_engine/records/book_settings.h"
#include "downloader_core/chapter_scheduler.h"
#include "platform/fs/held_folder.h"

namespace dlcore {

struct ChapterLink {
  std::string Url;    // GBK
  std::string Title;
};

class CChapterProject {
 public:
  // Fills the settings (a copy of config) and the paths from saveName, the project file the
  // user chose: title = its file title, safe = title made safe for file names, the chapter
  // folder "<folder><safe>_files" and the project "<folder><safe>.proj".
  void Prepare(const std::string& saveName, const book::CBookSettings& config, const std::string& locationUrl,
               const std::string& locationName);

  // Creates the chapter folder and writes the project with one chapter per link ("waiting").
  // The project's folder is made as usual when missing and held from now on: the project
  // file and the chapter folder are reached through it, never by its path again; the run
  // takes the project's rewrite lock (until EndRun), so that no other job rewrites it
  // meanwhile. The chapter folder is made and entered without following a link (a link
  // there is refused: "<the link> 是一个链接，不会写入"), and held: the chapters are written
  // through ChapterFolder(), never its path. False (with the reason in Error()) when the
  // folder or the file cannot be made, or another job holds the lock.
  bool WriteFirst(const std::vector<ChapterLink>& links);
  // One task per link, row numbers from rows, file names as the chapters'.
  std::vector<DownloadTask> MakeTasks(const std::vector<ChapterLink>& links, const std::vector<int>& rows) const;
  // What SaveResults does with a project file that another program changed since this
  // object wrote it: replaces it (the user was asked), or keeps it and writes nothing.
  enum class IfChanged { Overwrite, Keep };
  // Writes the project again with each task's outcome, the chapter files' times and sizes.
  // False, with the reason in Error(), when the file cannot be written, or was changed and
  // is kept.
  bool SaveResults(const std::vector<DownloadTask>& tasks, std::time_t now, IfChanged ifChanged = IfChanged::Overwrite);
  // The run is over: the project's rewrite lock goes (its folder stays held).
  void EndRun() { project_.Unlock(); }
  // What the last write that failed could not make, and why (GBK).
  const std::string& Error() const { return error_; }

  // True when the project file is there and is not what this object last wrote.
  bool ChangedSinceWritten() const;

  // "共%03d个文件下载,成功%03d,存在未下载%02d,失败%03d" (GBK).
  static std::string Summary(const std::vector<DownloadTask>& tasks);
  // "<safe>_files\%03d.htm" for chapter n (from 1).
  std::string ChapterFileName(int n) const;

  const std::string& ProjectPath() const { return projectPath_; }
  // The chapter folder as WriteFirst checked and holds it; null before.
  const std::shared_ptr<const plat::fs::HeldFolder>& ChapterFolder() const { return chapterFolder_; }
  // The project's folder with its trailing separator.
  const std::string& Folder() const { return folder_; }
  const book::CBookSettings& Settings() const { return settings_; }
  const book::ChapterList& Chapters() const { return chapters_; }

 private:
  bool Write();
  // The status of a chapter's file (named as in the project); false when it is not there.
  bool ChapterStat(const std::string& fileName, struct stat& st) const;

  book::CBookSettings settings_;
  book::ChapterList chapters_;
  std::string projectPath_, folder_, safe_;
  book::HeldProject project_;  // the project's folder, from WriteFirst on
  std::shared_ptr<const plat::fs::HeldFolder> chapterFolder_;
  std::string error_;
};

}  // namespace dlcore
