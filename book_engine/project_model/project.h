// The open project of the e-book maker, without a window: its settings, its chapters in
// list order, whether it was modified or opened read-only, and the operations of the main
// window's commands. The window shows it and asks the user; the project decides.
//
// A chapter read from the project file keeps its record (locks, times, size) and its
// number; a chapter added since (a file or a folder's files) has only a title and a file
// until it is saved: its locks do not apply, and the save stamps it from its file.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "book_engine/records/book_settings.h"
#include "book_engine/project_model/chapter_moves.h"
#include "book_engine/project_model/project_loader.h"

namespace book {

// One row of the chapter list.
struct ProjectChapter {
  ChapterItem Item;       // an added chapter: Title and FileName only
  bool FromFile = false;  // read from the project file (has a record)
  int Number = 0;         // the number shown, given when the row was made; it moves with the row
};

class CProject {
 public:
  CBookSettings& Settings() { return settings_; }
  const CBookSettings& Settings() const { return settings_; }
  const std::vector<ProjectChapter>& Chapters() const { return chapters_; }
  int Count() const { return static_cast<int>(chapters_.size()); }
  // The chapter at row, or null out of range.
  const ProjectChapter* At(int row) const;

  bool IsModified() const { return modified_; }
  void SetModified(bool modified = true) { modified_ = modified; }
  bool IsReadOnly() const { return readOnly_; }
  // A read-only project is never written and takes no edits of its chapters from the window.
  void SetReadOnly(bool readOnly = true) { readOnly_ = readOnly; }
  // Why the last Open or Save failed (GBK, the user's words).
  const std::string& Error() const { return error_; }

  // ---- new, open, save ----
  // A new project of settings: no chapters, not modified, writable.
  void New(CBookSettings settings);
  // Opens the project file path in any of its forms over the current settings (the
  // introduction is the file's or empty). Anything but Loaded leaves the project as it was.
  // An opened project is not modified; readOnly is how it was asked to be opened. What a
  // text form leaves out comes from defaults (the program's, resolved by the caller).
  ProjectLoad Open(const std::string& path, bool readOnly, const ProjectDefaults& defaults = {});

  // Where a save to path goes: beside a chapter-list file (".index") or a package
  // (".qupak"), which are only read, as a ".proj" of the same name; any other name (a
  // ".proj" in any case too) as it is. beside: the project goes beside such a file (an
  // existing one there is replaced only when the user agrees).
  static std::string SaveTarget(const std::string& path, bool* beside = nullptr);
  // True when path names no file yet chosen ("未命名" or no name): the user picks one.
  static bool NeedsName(const std::string& path);
  // Writes the project to path, the chapters in list order: a chapter added since the
  // last open gets its number from its row, its times and size from its file (projectTime
  // when the file is missing), its title without line breaks and with "::" as "[=3A]".
  // Then path is the project's and it is not modified. False when the write failed (the
  // old file is intact, nothing changed; the writer's reason in *why). A read-only project
  // is never written (false).
  bool Save(const std::string& path, std::time_t projectTime);
  // The records a save to projectPath writes, in list order.
  ChapterList RecordsForSave(const std::string& projectPath, std::time_t projectTime) const;

  // ---- chapters ----
  // Appends a chapter for a file (title: the file's title).
  void AddFile(const std::string& path);
  // Appends the chapter files of folder (ChapterFilesOf) by name; how many.
  int AddFolder(const std::string& folder);
  // The ".htm", ".html" and ".txt" regular files of folder, by name (a pipe or a device
  // named x.txt is left out: a later read would wait).
  static std::vector<std::string> ChapterFilesOf(const std::string& folder);
  // Deletes the chapters at rows (any order; out-of-range rows are left out), in one pass.
  void Delete(std::vector<int> rows);
  // The same for runs of rows (ascending, as RowRunsOf gives them).
  void DeleteRuns(const std::vector<RowRun>& runs);
  // Moves the chapter at row; its new row (row itself when it cannot move).
  int Move(int row, RowMove how);
  enum class LockKind { Edit, Download };
  // The first of rows read from the file decides the new state (the opposite of its lock);
  // every chapter read from the file takes it; added chapters stay as they are. False when
  // no row had a record.
  bool ToggleLocks(const std::vector<int>& rows, LockKind kind);
  // The chapter's title (added or read; the record's too).
  void Retitle(int row, const std::string& title);
  // The chapter's record for the properties dialog and the text view; null for an added
  // chapter or a row out of range.
  ChapterItem* Record(int row);

 private:
  void Append(ChapterItem item, bool fromFile);

  CBookSettings settings_;
  std::vector<ProjectChapter> chapters_;
  bool modified_ = false;
  bool readOnly_ = false;
  std::string error_;
};

}  // namespace book
