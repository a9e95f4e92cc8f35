// The open project without a window: opening, saving, and the chapter commands' operations.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "book_engine/project_files/project_file.h"
#include "book_engine/project_model/project.h"
#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

namespace {

using book::ChapterItem;
using book::ChapterList;
using book::CProject;
using book::ProjectLoad;
using book::RowMove;
using qt_test::G;

// A binary project at path with chapters "r1".."rN" (files r1.txt ..., not there).
void WriteProject(const std::string& path, int n, std::uint8_t locks = 0) {
  // Writes through CProjectFile, so these are real binary projects. Index, title and file name all
  // carry the same number, which lets a test see from "r3" that the chapter's number should be 3
  // wherever the row has gone.
  book::CBookSettings s;
  s.BookTitle = G(u8"书");
  ChapterList list;
  for (int i = 1; i <= n; ++i) {
    ChapterItem c;
    c.Index = i;
    c.Title = c.OrigTitle = "r" + std::to_string(i);
    c.FileName = c.OrigPath = "r" + std::to_string(i) + ".txt";
    c.LockFlags = locks;
    list.push_back(c);
  }
  // In a helper, ASSERT_EQ ends just the helper; the test that called it goes on with the failure
  // recorded.
  ASSERT_EQ(book::CProjectFile().WriteProject(path, s, list), 1);
}

std::vector<std::string> Titles(const CProject& p) {
  std::vector<std::string> out;
  for (const book::ProjectChapter& c : p.Chapters()) out.push_back(c.Item.Title);
  return out;
}

TEST(ProjectTest, OpenKnowsAProjectByItsFormAndAFailedOpenChangesNothing) {
  qt_test::TestHome home;
  WriteProject(home.Join("a.proj"), 2);
  qt_test::WriteAll(home.Join("text.proj"), "[HREFURL_BEGIN]\nt1::u1::f1.txt\n[HREFURL_END]\n");
  qt_test::WriteAll(home.Join("list.index"), "BEGIN::WEBHARVEST::\nB;http://h/;h\nc1:f1.htm\nEND::WEBHARVEST");
  qt_test::WriteAll(home.Join("plain.proj"), "just some text\n");
  qt_test::WriteAll(home.Join("notes.txt"), "[HREFURL_BEGIN]\n");  // a marker, but no project name
  qt_test::WriteAll(home.Join("bad.qupak"), "not a zip archive");
  // Unreadable is for a file that is missing or damaged, NotAProject for one that reads but has no
  // project form or no project name. The marker in notes.txt is not enough without a fitting
  // extension.
  struct Case {
    const char* file;
    ProjectLoad want;
    int chapters;
  } cases[] = {
      {"a.proj", ProjectLoad::Loaded, 2},         {"text.proj", ProjectLoad::Loaded, 1},
      {"list.index", ProjectLoad::Loaded, 1},     {"plain.proj", ProjectLoad::NotAProject, 0},
      {"notes.txt", ProjectLoad::NotAProject, 0}, {"bad.qupak", ProjectLoad::Unreadable, 0},
      {"missing.proj", ProjectLoad::Unreadable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CProject p;
    // Each case first opens a project of three chapters and edits it, so that the tested open has
    // something to replace or to leave alone.
    WriteProject(home.Join("keep.proj"), 3);
    ASSERT_EQ(p.Open(home.Join("keep.proj"), false), ProjectLoad::Loaded);
    p.Retitle(0, "edited");
    // The first open was writable and this one asks for read-only. A failed open that had already
    // taken over the flag would show in IsReadOnly below.
    EXPECT_EQ(p.Open(home.Join(c.file), true), c.want);
    if (c.want == ProjectLoad::Loaded) {
      EXPECT_EQ(p.Count(), c.chapters);
      EXPECT_EQ(p.Settings().ProjectPath, home.Join(c.file));
      EXPECT_FALSE(p.IsModified());
      EXPECT_TRUE(p.IsReadOnly());
    } else {
      // The open project stays, edits and all.
      EXPECT_EQ(p.Count(), 3);
      EXPECT_EQ(p.Chapters()[0].Item.Title, "edited");
      EXPECT_EQ(p.Settings().ProjectPath, home.Join("keep.proj"));
      EXPECT_TRUE(p.IsModified());
      EXPECT_FALSE(p.IsReadOnly());
    }
  }
}

TEST(ProjectTest, SaveWritesTheListOrderAndStampsAddedChaptersFromTheirFiles) {
  qt_test::TestHome home;
  // The download lock marks the records read from the file, so that they can be told from added
  // chapters, whose flags are 0.
  WriteProject(home.Join("a.proj"), 3, book::LOCK_DOWNLOAD);
  qt_test::WriteAll(home.Join("new.txt"), "12345");
  CProject p;
  ASSERT_EQ(p.Open(home.Join("a.proj"), false), ProjectLoad::Loaded);
  p.AddFile(home.Join("new.txt"));
  p.AddFile(home.Join("gone.htm"));
  // The title holds the field separator "::" and a line end. The saved form checked below has
  // "[=3A]" in place of the whole "::" and no line end.
  p.Retitle(4, G(u8"第一::章\r\n"));
  // Before the move the rows are r1, r2, r3, new and gone, so new is row 3 and gone is row 4.
  // Delete below counts rows in the new order, where row 2 is r2.
  EXPECT_EQ(p.Move(3, RowMove::ToTop), 0);   // new, r1, r2, r3, gone
  p.Delete({2, 2, 99});                       // r2 goes; the others are left out
  ASSERT_TRUE(p.IsModified());
  // Save is given the time, so the stamp of a chapter without a file can be worked out at the end
  // of the test.
  const std::time_t projectTime = 1600000000;
  ASSERT_TRUE(p.Save(home.Join("b.proj"), projectTime));
  EXPECT_FALSE(p.IsModified());
  EXPECT_EQ(p.Settings().ProjectPath, home.Join("b.proj"));

  book::CBookSettings s;
  ChapterList saved;
  ASSERT_EQ(book::CProjectFile().ReadProject(home.Join("b.proj"), s, saved), 1);
  ASSERT_EQ(saved.size(), 4u);
  // Added chapters: their row's number, their file as the original, their file's stamp.
  EXPECT_EQ(saved[0].Title, "new");
  EXPECT_EQ(saved[0].Index, 1);
  EXPECT_EQ(saved[0].OrigPath, home.Join("new.txt"));
  EXPECT_EQ(saved[0].FileSize, 5);
  EXPECT_EQ(saved[0].LockFlags, 0);
  // Records read from the file keep what they had, their number too.
  EXPECT_EQ(saved[1].Title, "r1");
  // Numbers are not made unique on saving: "new" takes 1 from its row, and r1 in the second row
  // keeps its own 1. In the same way r3 keeps 3, and the added chapter in the fourth row gets 4.
  EXPECT_EQ(saved[1].Index, 1);
  EXPECT_EQ(saved[1].LockFlags, book::LOCK_DOWNLOAD);
  EXPECT_EQ(saved[2].Title, "r3");
  EXPECT_EQ(saved[2].Index, 3);
  // A missing file: the project's time, no size; the title on one line, "::" escaped.
  EXPECT_EQ(saved[3].Title, G(u8"第一[=3A]章"));
  EXPECT_EQ(saved[3].OrigTitle, saved[3].Title);
  EXPECT_EQ(saved[3].Index, 4);
  EXPECT_EQ(saved[3].FileSize, 0);
  char stamp[16] = {};
  book::FormatTimeStamp(projectTime, stamp);
  EXPECT_STREQ(saved[3].UpdateTime, stamp);
}

TEST(ProjectTest, AReadOnlyProjectOrAFailedWriteKeepsTheProjectAsItWas) {
  qt_test::TestHome home;
  WriteProject(home.Join("a.proj"), 1);
  const std::string before = qt_test::ReadAll(home.Join("a.proj"));
  CProject ro;
  ASSERT_EQ(ro.Open(home.Join("a.proj"), true), ProjectLoad::Loaded);
  ro.AddFile(home.Join("x.txt"));
  // The save goes to the project's own path, so a write that slipped through would show in the
  // bytes compared next.
  EXPECT_FALSE(ro.Save(home.Join("a.proj"), 0));
  EXPECT_EQ(qt_test::ReadAll(home.Join("a.proj")), before);

  CProject p;
  ASSERT_EQ(p.Open(home.Join("a.proj"), false), ProjectLoad::Loaded);
  p.AddFile(home.Join("x.txt"));
  EXPECT_FALSE(p.Save(home.Join("no/such/folder/b.proj"), 0));
  EXPECT_EQ(p.Error(), G(u8"目录不存在。")) << "the writer's reason";
  EXPECT_TRUE(p.IsModified());
  // The project must not take the path it failed to write, or the next save would go to the
  // missing folder again.
  EXPECT_EQ(p.Settings().ProjectPath, home.Join("a.proj"));
}

TEST(ProjectTest, LocksFollowTheFirstChapterWithARecordAndSkipAddedOnes) {
  qt_test::TestHome home;
  WriteProject(home.Join("a.proj"), 2);
  struct Case {
    // In these values 0x10 is the download lock and 0x11 both locks together, as the expected
    // results show.
    std::uint8_t first, second;  // the records' locks before
    CProject::LockKind kind;
    std::uint8_t wantFirst, wantSecond;
  } cases[] = {
      // The edit lock brings the download lock; taking it off leaves the download lock.
      {0, 0, CProject::LockKind::Edit, 0x11, 0x11},
      {0x11, 0, CProject::LockKind::Edit, 0x10, 0x00},
      {0, 0x10, CProject::LockKind::Download, 0x10, 0x10},
      {0x10, 0x11, CProject::LockKind::Download, 0x00, 0x11},  // an edit-locked one keeps it
  };
  for (const Case& c : cases) {
    CProject p;
    ASSERT_EQ(p.Open(home.Join("a.proj"), false), ProjectLoad::Loaded);
    p.AddFile(home.Join("added.txt"));
    // The rows are now the added chapter, then the two records, which is why the locks below are
    // set through rows 1 and 2.
    p.Move(2, RowMove::ToTop);  // the added chapter first: it cannot decide
    p.Record(1)->LockFlags = c.first;
    p.Record(2)->LockFlags = c.second;
    // The first row with a record decides the direction for all rows. In the second case row 1 has
    // the edit lock, so the lock is taken off: 0x11 becomes 0x10, and row 2 stays 0 and does not
    // gain a lock.
    EXPECT_TRUE(p.ToggleLocks({0, 1, 2}, c.kind));
    EXPECT_EQ(p.Chapters()[1].Item.LockFlags, c.wantFirst);
    EXPECT_EQ(p.Chapters()[2].Item.LockFlags, c.wantSecond);
    EXPECT_EQ(p.Chapters()[0].Item.LockFlags, 0);
    // An added chapter has no record, so Record gives a null pointer that a caller must check
    // before using it.
    EXPECT_EQ(p.Record(0), nullptr);
  }
  CProject p;
  p.AddFile(home.Join("added.txt"));
  EXPECT_FALSE(p.ToggleLocks({0}, CProject::LockKind::Edit)) << "no chapter with a record";
  // AddFile marked the project as modified. The mark is cleared here so that the next call, with
  // an added row and one out of range, can show that it sets none.
  p.SetModified(false);
  EXPECT_FALSE(p.ToggleLocks({0, 5}, CProject::LockKind::Download));
  EXPECT_FALSE(p.IsModified());
}

TEST(ProjectTest, MovesKeepTheOrderBetweenAndTheNumbersGoWithTheirRows) {
  struct Case {
    int row;
    RowMove how;
    int to;
    std::vector<std::string> order;
  } cases[] = {
      {2, RowMove::Up, 1, {"r1", "r3", "r2", "r4"}},   {1, RowMove::Down, 2, {"r1", "r3", "r2", "r4"}},
      {2, RowMove::ToTop, 0, {"r3", "r1", "r2", "r4"}}, {0, RowMove::ToBottom, 3, {"r2", "r3", "r4", "r1"}},
      {0, RowMove::Up, 0, {"r1", "r2", "r3", "r4"}},    {3, RowMove::Down, 3, {"r1", "r2", "r3", "r4"}},
      {7, RowMove::ToTop, 7, {"r1", "r2", "r3", "r4"}},
  };
  qt_test::TestHome home;
  WriteProject(home.Join("a.proj"), 4);
  for (const Case& c : cases) {
    CProject p;
    ASSERT_EQ(p.Open(home.Join("a.proj"), false), ProjectLoad::Loaded);
    EXPECT_EQ(p.Move(c.row, c.how), c.to);
    EXPECT_EQ(Titles(p), c.order);
    // A move that gives back the row it was given has changed nothing and must not mark the
    // project. Row 7 of four is such a case: it comes back as 7.
    EXPECT_EQ(p.IsModified(), c.to != c.row);
    for (const book::ProjectChapter& ch : p.Chapters()) EXPECT_EQ("r" + std::to_string(ch.Number), ch.Item.Title);
  }
}

// Rows in any order, twice or out of range: each chapter named goes once, the others keep
// their order and their numbers; nothing deleted leaves the project unmodified.
TEST(ProjectTest, DeleteTakesTheNamedRowsAndTheRestKeepTheirNumbers) {
  qt_test::TestHome home;
  const std::string path = home.Join("p.proj");
  WriteProject(path, 5);
  // Rows mean places in the list before the delete. Taking {0, 0, 1} one by one from a shrinking
  // list would remove r1, r2 and then r4; the expected result loses just r1 and r2.
  struct Case {
    std::vector<int> rows;
    std::vector<std::string> left;
    bool modified;
  } cases[] = {
      {{4, 2}, {"r1", "r2", "r4"}, true},
      {{0, 0, 1}, {"r3", "r4", "r5"}, true},
      {{-1, 5, 9}, {"r1", "r2", "r3", "r4", "r5"}, false},
      {{}, {"r1", "r2", "r3", "r4", "r5"}, false},
  };
  for (const Case& c : cases) {
    CProject p;
    ASSERT_EQ(p.Open(path, false), ProjectLoad::Loaded);
    p.Delete(c.rows);
    EXPECT_EQ(Titles(p), c.left);
    for (const book::ProjectChapter& ch : p.Chapters()) EXPECT_EQ("r" + std::to_string(ch.Number), ch.Item.Title);
    EXPECT_EQ(p.IsModified(), c.modified);
  }
}

TEST(ProjectTest, AFolderAddsItsTextAndPageFilesByName) {
  qt_test::TestHome home;
  const std::string dir = home.Join("chapters");
  ASSERT_TRUE(plat::fs::MakeDirs(dir + "/sub.txt"));  // a folder, whatever its name
  // The extension is matched without regard to case, so b.TXT counts; d.jpg and the name without
  // an extension do not. The files are written out of order to show that the list is sorted.
  for (const char* name : {"b.TXT", "a.htm", "c.html", "d.jpg", "e"}) qt_test::WriteAll(dir + "/" + name, "x");
  // A named pipe with a .txt name passes the name test, so AddFolder has to look at the kind of
  // file as well.
  ASSERT_EQ(::mkfifo(plat::fs::OsPath(dir + "/pipe.txt").c_str(), 0600), 0);  // a read would wait
  CProject p;
  EXPECT_EQ(p.AddFolder(dir + "/"), 3);
  EXPECT_EQ(Titles(p), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(p.Chapters()[1].Item.FileName, dir + "/b.TXT");
  EXPECT_EQ(p.Chapters()[2].Number, 3);
  EXPECT_TRUE(p.IsModified());
}

// A folder whose name ends in the byte 0x5C (the second byte of 誠): given with or without
// separators after it, its files are listed from the folder itself.
TEST(ProjectTest, AFolderNamedWithABackslashByteAtItsEndAddsItsFiles) {
  qt_test::TestHome home;
  for (const std::string& name : qt_test::NamesEndingInBackslashByte()) {
    const std::string dir = home.Join(name);
    ASSERT_TRUE(plat::fs::MakeDirs(dir));
    qt_test::WriteAll(dir + "/a.txt", "x");
    // Cutting every trailing 0x5C byte would also take the last byte of the name itself and leave
    // a folder that does not exist. The four spellings must lead to the same file path.
    for (const std::string& given : {dir, dir + "\\", dir + "/", dir + "\\/"}) {
      SCOPED_TRACE(qt_test::ToHex(given));
      CProject p;
      EXPECT_EQ(p.AddFolder(given), 1);
      ASSERT_EQ(p.Count(), 1);
      EXPECT_EQ(p.Chapters()[0].Item.FileName, dir + "/a.txt");
    }
  }
}

// Index files and packages are not saved in their own form: the target is a .proj of the same name
// beside them, and the flag tells the caller so. The extension is compared without regard to case.
TEST(ProjectTest, WhereASaveGoes) {
  struct Case {
    const char* path;
    const char* target;
    bool beside;
  } cases[] = {
      {"/d/a.proj", "/d/a.proj", false},  {"/d/a.PROJ", "/d/a.PROJ", false},
      {"/d/a.index", "/d/a.proj", true},  {"/d/a.QuPak", "/d/a.proj", true},
      {"/d/a.prbk", "/d/a.prbk", false},
  };
  for (const Case& c : cases) {
    // The flag starts as the opposite of what is expected, so the check fails if SaveTarget leaves
    // it unset.
    bool beside = !c.beside;
    EXPECT_EQ(CProject::SaveTarget(c.path, &beside), c.target);
    EXPECT_EQ(beside, c.beside) << c.path;
  }
  EXPECT_TRUE(CProject::NeedsName(G(u8"/d/未命名")));
  // A path that ends at the folder has no file name, so it needs one just as the untitled name
  // does.
  EXPECT_TRUE(CProject::NeedsName("/d/"));
  EXPECT_FALSE(CProject::NeedsName("/d/a.proj"));
}

}  // namespace
