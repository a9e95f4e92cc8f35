/*
 * Keeps an open project in memory as settings_ and chapters_, and carries it from load through
 * edits to save. Open loads into local copies and takes them over only on success; the edits then
 * work on rows of chapters_ and set modified_. Save has RecordsForSave turn the rows into file
 * records, where FromFile decides whether a record is kept or built anew. Only Save checks
 * readOnly_, so callers must hold back edits of a read-only project themselves.
 */
#include "book_engine/project_model/project.h"

#include <algorithm>

#include "book_engine/project_files/project_file.h"
#include "book_engine/text/path_split.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace book {

namespace {

std::string LowerExt(const std::string& path) {
  CPathSplit split(path);
  split.Split();
  return plat::text::ToLowerAscii(split.GetExt());
}

// An added chapter's title as the project file keeps it: one line, "::" escaped.
std::string StoredTitle(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  const std::string from = "::", to = "[=3A]";
  // The search goes on behind the inserted text, and a single colon stays: "a:::b" becomes
  // "a[=3A]:b".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

const ProjectChapter* CProject::At(int row) const {
  return row >= 0 && row < Count() ? &chapters_[static_cast<std::size_t>(row)] : nullptr;
}

// The pointer leads into chapters_, so adding or deleting rows can invalidate it, and after a move
// it may show another chapter. Changes made through it do not set modified_; the caller does that.
ChapterItem* CProject::Record(int row) {
  if (row < 0 || row >= Count() || !chapters_[static_cast<std::size_t>(row)].FromFile) return nullptr;
  return &chapters_[static_cast<std::size_t>(row)].Item;
}

void CProject::Append(ChapterItem item, bool fromFile) {
  ProjectChapter c;
  c.Item = std::move(item);
  c.FromFile = fromFile;
  // Counted before the row is added, so the first row gets 1. It is no unique key: after deleting
  // the first of three rows, the next one added gets 3, as the last row already has.
  c.Number = Count() + 1;
  chapters_.push_back(std::move(c));
}

void CProject::New(CBookSettings settings) {
  settings_ = std::move(settings);
  chapters_.clear();
  modified_ = readOnly_ = false;
}

ProjectLoad CProject::Open(const std::string& path, bool readOnly, const ProjectDefaults& defaults) {
  CBookSettings loaded = settings_;
  loaded.ProjectPath = path;
  // The copy starts from the current settings, so the previous project's introduction must be
  // cleared or it could carry over into this one.
  loaded.Intro.clear();
  ChapterList records;
  const plat::Result<ProjectLoad> result = OpenProjectFile(loaded, records, defaults);
  error_ = result.Error();
  if (result != ProjectLoad::Loaded) return result;
  settings_ = std::move(loaded);
  chapters_.clear();
  chapters_.reserve(records.size());
  for (ChapterItem& item : records) Append(std::move(item), true);
  modified_ = false;
  readOnly_ = readOnly;
  return result;
}

std::string CProject::SaveTarget(const std::string& path, bool* beside) {
  const std::string ext = LowerExt(path);
  const bool besideIt = ext == ".index" || ext == ".qupak";
  if (beside) *beside = besideIt;
  if (!besideIt) return path;
  CPathSplit parts(path);
  parts.Split();
  return parts.GetPathNoExt() + ".proj";
}

bool CProject::NeedsName(const std::string& path) {
  CPathSplit split(path);
  split.Split();
  const std::string title = split.GetTitle();
  return title.empty() || title == plat::text::G(u8"未命名");
}

ChapterList CProject::RecordsForSave(const std::string& projectPath, std::time_t projectTime) const {
  // Carries only the path being saved to, so that the added chapters' file names are resolved
  // against it while settings_ still holds the old path.
  CBookSettings at;
  at.ProjectPath = projectPath;
  ChapterList out;
  out.reserve(chapters_.size());
  for (std::size_t row = 0; row < chapters_.size(); ++row) {
    const ProjectChapter& c = chapters_[row];
    if (c.FromFile) {
      // A record read from the file goes out whole, with the Index it had, even when its row has
      // moved. Only added chapters are numbered by row: one at row 4 gets Index 5.
      out.push_back(c.Item);
      continue;
    }
    ChapterItem item;
    item.Title = StoredTitle(c.Item.Title);
    item.OrigTitle = item.Title;
    item.FileName = c.Item.FileName;
    item.OrigPath = item.FileName;
    item.Index = static_cast<std::int32_t>(row + 1);
    StampChapterFile(item, at.GetFullPath(item.FileName), projectTime);
    out.push_back(std::move(item));
  }
  return out;
}

bool CProject::Save(const std::string& path, std::time_t projectTime) {
  if (readOnly_) {
    error_ = plat::text::Utf8ToGbk("工程是以只读方式打开的。");
    return false;
  }
  CBookSettings saved = settings_;
  saved.ProjectPath = path;
  CProjectFile file;
  // The records are made for the writer alone and chapters_ is left as it is. An added row
  // therefore keeps FromFile false after a save, and the next save stamps it again.
  if (file.WriteProject(path, saved, RecordsForSave(path, projectTime)) == 0) {
    error_ = file.Error();
    return false;
  }
  settings_.ProjectPath = path;
  modified_ = false;
  return true;
}

void CProject::AddFile(const std::string& path) {
  CPathSplit split(path);
  split.Split();
  ChapterItem item;
  item.Title = split.GetTitle();
  item.FileName = path;
  Append(std::move(item), false);
  modified_ = true;
}

std::vector<std::string> CProject::ChapterFilesOf(const std::string& folder) {
  const std::string dir = plat::fs::WithTrailingSeparator(plat::fs::StripTrailingSeparators(folder));
  std::vector<std::string> files;
  // A folder that cannot be listed gives an empty result, the same as one without chapter files.
  if (const auto entries = plat::fs::ListDir(dir)) {
    for (const plat::fs::DirEntry& e : *entries) {
      const std::string path = dir + e.name;
      const std::string ext = LowerExt(e.name);
      if (ext != ".html" && ext != ".htm" && ext != ".txt") continue;
      if (plat::fs::IsRegularFile(path)) files.push_back(path);
    }
  }
  return files;
}

int CProject::AddFolder(const std::string& folder) {
  const std::vector<std::string> files = ChapterFilesOf(folder);
  for (const std::string& file : files) AddFile(file);
  modified_ = true;
  return static_cast<int>(files.size());
}

void CProject::Delete(std::vector<int> rows) { DeleteRuns(RowRunsOf(std::move(rows), Count())); }

void CProject::DeleteRuns(const std::vector<RowRun>& runs) {
  if (runs.empty()) return;
  // EraseRuns checks no bounds, so the runs must fit the present list. Delete ensures this by
  // passing its rows through RowRunsOf with the current Count.
  EraseRuns(chapters_, runs);
  modified_ = true;
}

int CProject::Move(int row, RowMove how) {
  const int to = MoveRowTarget(row, Count(), how);
  // A row that stays put leaves modified_ alone. Otherwise one rotation does the move: in A B C D,
  // row 3 to the top gives D A B C, and row 1 to the bottom gives A C D B.
  if (to == row) return row;
  // The rows between keep their order.
  if (to < row)
    std::rotate(chapters_.begin() + to, chapters_.begin() + row, chapters_.begin() + row + 1);
  else
    std::rotate(chapters_.begin() + row, chapters_.begin() + row + 1, chapters_.begin() + to + 1);
  modified_ = true;
  return to;
}

bool CProject::ToggleLocks(const std::vector<int>& rows, LockKind kind) {
  const ChapterItem* decider = nullptr;
  for (int row : rows) {
    if ((decider = Record(row))) break;
  }
  if (!decider) return false;
  // Settled once before the loop, because the loop changes the decider too. If the first record is
  // locked and the second is not, both end up unlocked.
  const bool on = !(kind == LockKind::Edit ? decider->IsEditLocked() : decider->IsDownloadLocked());
  for (int row : rows) {
    ChapterItem* item = Record(row);
    if (!item) continue;
    if (kind == LockKind::Edit) item->SetEditLock(on);
    else item->SetDownloadLock(on);
  }
  modified_ = true;
  return true;
}

void CProject::Retitle(int row, const std::string& title) {
  if (row < 0 || row >= Count()) return;
  // OrigTitle is not touched: a record from the file keeps its old one, while an added chapter
  // gets it from Title when saved.
  chapters_[static_cast<std::size_t>(row)].Item.Title = title;
  modified_ = true;
}

}  // namespace book
