#include "book_engine/builders/tidy/tidy_job.h"

#include <exception>
#include <vector>

#include "book_engine/builders/build_output.h"
#include "book_engine/builders/build_run.h"
#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/text/folder_utils.h"
#include "book_engine/text/path_split.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace book {

std::string TidyChapterFolder(const std::string& projectPath) {
  CPathSplit p(projectPath);
  return p.GetDir() + p.GetTitle() + "_files";
}

namespace {

// A path as a comparison key: '/' separators, A..Z lowered.
std::string Key(const std::string& path) { return plat::text::ToLowerAscii(plat::fs::ToSlashes(path)); }

// Copies the file from into the held folder under name; false with errno on failure (EFBIG,
// without reading it, for a file larger than the book builders take).
bool CopyIn(const std::string& from, const plat::fs::HeldFolder& folder, const std::string& name) {
  std::string data;
  return plat::fs::ReadFile(from, data, CFixTextFile::kMaxFileBytes) && folder.WriteFileAtomic(name, data);
}

// A chapter file's copy in the backup folder: made, or why not.
struct Backup {
  std::string path;
  bool made = false;
  int errnum = 0;
};

class TidyRun : public BuildRun {
 public:
  using BuildRun::BuildRun;

  int Run() {
    const std::string folder = TidyChapterFolder(s_.ProjectPath);
    const std::string bak = folder + "\\bak";
    CPathSplit proj(s_.ProjectPath);
    // The project's folder, held from the read to the rewrite: the project file, the chapter
    // and backup folders and the chapters in it are reached through it, never by its path.
    // The job is the project's one rewriter while it runs.
    if (!project_.Open(s_.ProjectPath, true))
      return Fail(folder, BUILD_ERR_JAR_CREATE, 0, plat::fs::WriteFailureReason(errno));
    if (plat::Status locked = project_.Lock(); !locked)
      return Fail(s_.ProjectPath, BUILD_ERR_JAR_CREATE, 0, locked.Error());
    const bool projectThere = GetPathType(project_.FilePath()) == 1;
    ChapterList chapters;
    const bool loaded = static_cast<bool>(project_.Load(s_, chapters, defaults_));
    // The chapter and backup folders, never entered through a planted link: without them
    // nothing can be written. From here on they are used as the check held them.
    if (plat::Status made = MakeOutputFolder(proj.GetDir(), bak, true, &out_, &project_); !made)
      return Fail(folder, BUILD_ERR_JAR_CREATE, 0, made.Error());
    const int n = count_ = static_cast<int>(chapters.size());
    rep_.Send(BUILD_START, folder, n + 1, rep_.Record().Value2);
    if (projectThere) CopyIn(project_.FilePath(), out_.folder, proj.GetFileName());

    // Every chapter file of the project is taken: no new file may be written over one.
    for (const ChapterItem& ch : chapters) taken_.Add(Key(s_.GetFullPath(ch.FileName)));

    const int rules = s_.GetFixRuleCount();
    textRules_ = s_.GetFixRules(false);
    htmlRules_ = s_.GetFixRules(true);
    std::vector<std::string> toDelete;
    for (int k = 0; k < n; ++k) {
      ChapterItem& ch = chapters[k];
      const std::string t = s_.GetFullPath(ch.FileName);
      if (ch.FileType == FILETYPE_HEADING2 || ch.FileType == FILETYPE_INDEX2) continue;
      CPathSplit tp(t);
      // A chapter in the chapter folder is read through the folder the check holds, as it is
      // written and removed there: a link put in the folder's place leads nowhere.
      const std::string source = InFolder(t, folder) ? out_.parent.PathOf(tp.GetFileName()) : project_.Reach(t);
      // A chapter larger than the book builders take is neither read nor copied: it stays as
      // it is, with the warning they give.
      if (plat::fs::FileSize(source).value_or(0) > CFixTextFile::kMaxFileBytes) {
        if (!ch.IsEditLocked()) rep_.Send(BUILD_CHAPTER_STARTED, ch.FileName, k, n);
        rep_.Warn(t, BUILD_WARN_CHAPTER_IO, n, "");  // no reason, as for one that cannot be read
        continue;
      }
      const std::string backup = bak + "\\" + UniqueBackupName(tp.GetTitle(), tp.GetExt());
      Backup copy{backup, CopyIn(source, out_.folder, CPathSplit(backup).GetFileName()), 0};
      copy.errnum = copy.made ? 0 : errno;
      if (!ch.IsEditLocked()) {
        rep_.Send(BUILD_CHAPTER_STARTED, ch.FileName, k, n);
        if (rules != 0 && !Format(ch, t, source, copy, folder, proj.GetTitle(), toDelete)) {
          // Why its file could not be written; none when the chapter could not be read.
          rep_.Warn(t, BUILD_WARN_CHAPTER_IO, n, chapterFailure_);
          continue;
        }
      }
      rep_.Record().Text2 = s_.ProjectPath;
      rep_.Send(BUILD_FILE_ADDED, s_.GetFullPath(ch.FileName), k + 1, n);
    }

    // Chapters to be written, none of which could be (a full disk): the job failed, and
    // the project stays as it was.
    if (toWrite_ != 0 && written_ == 0) return Fail(failedPath_, BUILD_ERR_JAR_CREATE, n, failedReason_);
    // A project file that is there but could not be read is left as it is; one that cannot
    // be written ends the job: it still names the chapter files as they were. Nor is a
    // project replaced that another program saved since the job read it: that save stays,
    // the new chapter files stay beside it, and nothing is removed.
    bool written = false;
    if (loaded || !projectThere) {
      if (project_.ChangedOnDisk())
        return Fail(s_.ProjectPath, BUILD_ERR_JAR_CREATE, n,
                    plat::text::G(u8"工程文件在整理期间已被修改，整理结果没有写入工程(新的章节文件留在章节文件夹中)。"));
      plat::Status saved = project_.Write(s_, chapters);
      if (!saved) return Fail(s_.ProjectPath, BUILD_ERR_JAR_CREATE, n, saved.Error());
      written = true;
    }
    if (written) {
      // The old chapter files go only once the project names the new ones, and only when
      // no chapter of the project as it is on disk now still names them (nothing goes when
      // it cannot be read).
      CBookSettings onDisk = s_;
      ChapterList named;
      if (project_.Reread(onDisk, named, defaults_)) {
        NameSet keep;
        for (const ChapterItem& ch : named) keep.Add(Key(onDisk.GetFullPath(ch.FileName)));
        for (const std::string& f : toDelete)
          if (!keep.Contains(Key(f))) out_.parent.Unlink(CPathSplit(f).GetFileName());
      }
    } else {
      rep_.Warn(s_.ProjectPath, BUILD_WARN_CHAPTER_IO, n, "");  // not rewritten: it could not be read
    }
    if (rep_.Running()) SendClosing(s_.ProjectPath);
    // The end record names the chapter folder by its path (the window reloads the project
    // from there): only while that path still leads to the folder the job wrote into.
    if (const plat::Status there = StillReached(folder, out_.parent); !there)
      return Fail(folder, BUILD_ERR_JAR_CREATE, n, there.Error());
    SendEnd(folder, "", 1, n);
    // A chapter whose new file could not be written (each warned of) fails the job for
    // its caller, though the job went on and its records end as usual.
    return written_ == toWrite_ ? 0 : BUILD_ERR_JAR_CREATE;
  }

 private:
  // True when the file path lies right in folder (both as the project names them).
  static bool InFolder(const std::string& path, const std::string& folder) {
    return plat::fs::ToSlashes(CPathSplit(path).GetDir()) == plat::fs::ToSlashes(GetDriveDir(folder + "\\_"));
  }

  // The backup file name of a chapter; a second chapter file of the same name in this run
  // gets a numbered name so that both copies are kept.
  std::string UniqueBackupName(const std::string& title, const std::string& ext) { return backups_.Unique(title, ext); }

  // Formats the chapter file t into the chapter folder and points the record to the new
  // file. False when the chapter cannot be loaded or its new file not written; the record
  // and the file are then left as they were.
  bool Format(ChapterItem& ch, const std::string& t, const std::string& source, const Backup& backup,
              const std::string& folder, const std::string& projTitle, std::vector<std::string>& toDelete) {
    chapterFailure_.clear();
    CFixTextFile fix(source);
    if (!fix.Load()) return false;
    ++toWrite_;
    const std::vector<FixRule>& list = IsHtmlName(t) ? htmlRules_ : textRules_;
    if (!list.empty()) fix.Run(list);
    if (!fix.FailedRules().empty()) rep_.Send(BUILD_WARNING, t, BUILD_WARN_FORMAT_FAILED, rep_.Record().Value2);

    CPathSplit tp(t);
    const std::string ownKey = Key(t);
    // The new name: the title with ".txt", numbered when another chapter's file or an
    // earlier output has that name (the chapter's own file may be replaced).
    std::string stem = tp.GetTitle(), name = stem + ".txt";
    for (int k = 2;; ++k) {
      std::string key = Key(folder + "\\" + name);
      if (!taken_.Contains(key) || key == ownKey) break;
      name = stem + "(" + std::to_string(k) + ").txt";
    }
    const std::string b = folder + "\\" + name;
    const bool replacesItself = Key(b) == ownKey;
    // The original goes away (replaced or deleted) only when its backup is there.
    const bool removesOriginal = replacesItself || InFolder(t, folder);
    if (removesOriginal && !backup.made) return WriteFailed(backup.path, backup.errnum);
    if (!out_.parent.WriteFileAtomic(name, fix.Text)) return WriteFailed(b, errno);
    ++written_;
    taken_.Add(Key(b));
    if (removesOriginal && !replacesItself) toDelete.push_back(t);
    ch.FileName = projTitle + "_files\\" + CPathSplit(name).GetTitle() + ".txt";
    ch.LockFlags = LOCK_EDIT | LOCK_DOWNLOAD;
    ch.FileType = FILETYPE_TEXT;
    return true;
  }

  // A chapter's write failure: its reason, for the chapter's warning; the first one is kept
  // for the error record of a job that wrote nothing.
  bool WriteFailed(const std::string& path, int errnum) {
    chapterFailure_ = plat::fs::WriteFailureReason(errnum);
    if (failedPath_.empty()) {
      failedPath_ = path;
      failedReason_ = chapterFailure_;
    }
    return false;
  }

  int toWrite_ = 0, written_ = 0;  // chapters loaded to be written, and written
  std::string failedPath_, failedReason_;
  std::string chapterFailure_;  // why the chapter being formatted could not be written
  NameSet backups_, taken_;
  std::vector<FixRule> textRules_, htmlRules_;  // the scheme's rules, taken once for the run
};

}  // namespace

int TidyProjectJob(const BuildParams& params, BuildReporter& rep) { return TidyRun(params, rep).Run(); }

}  // namespace book
