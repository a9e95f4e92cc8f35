/*
 * Builds small book projects on disk, runs the Txt build job on them and checks the result, the
 * error code and the progress records. The fixture holds the shared state: the settings, the
 * receiver of records and the stop source. A test first changes the settings, then calls
 * MakeProject, which saves them with the chapters, then Build, and last reads the zip back through
 * Python. Records pile up over several builds, so tests that build again clear them where they
 * count them. Two plain tests cover entry naming and the copy to a Unicode file without a project.
 */
#include <gtest/gtest.h>

#include "book_engine/builders/book_clock.h"
#include "book_engine/builders/book_pages.h"
#include "book_engine/builders/txt/txt_builder.h"
#include "book_engine/text/encodings.h"
#include "platform/text/codepage.h"
#include "tests/book_engine/builders/build_test_util.h"

using namespace book;

using build_test::Chapter;
using build_test::ReadZipWithPython;
using build_test::RecordingSink;
using build_test::RunJob;
using qt_test::G;
using qt_test::Hex;

namespace {

class TxtBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pins the book clock to one instant, so that a value taken from it during the build and again
    // while a test makes its expected data cannot differ.
    SetBookClock([] { return std::time_t{1700000000}; });
    settings.BookFileName = G(u8"小说");
    settings.BookTitle = G(u8"书名");
    settings.BookAuthor = G(u8"作者甲");
    settings.BookWhereForm = "web";
    settings.LocationUrl = "http://127.0.0.1/book/";
    settings.Producers = "maker";
    settings.ProducersEmail = "m@127.0.0.1";
    // The starting point for the tests: no formatting rules run, and entries are named by number
    // and title, as in 001_第一章. A test that needs other values sets them before MakeProject, which
    // writes the project from these settings.
    settings.FixText = 0;
    settings.Htm2Txt = 1;
    settings.TextNameWay = 1;
  }
  // The clock is set through a free function and would outlive the fixture object, so an empty
  // value takes the fixed one out again.
  void TearDown() override { SetBookClock({}); }

  std::string Dir() const { return home.Path() + "/books"; }
  std::string Proj() const { return Dir() + "/novel.proj"; }
  // The build puts a txt folder beside the project and in it a folder named after BookFileName;
  // the zip repeats that name. The literals here have to match the one in SetUp, in GBK bytes.
  std::string Folder() const { return Dir() + "/txt/" + G(u8"小说"); }
  std::string Archive() const { return Folder() + "/" + G(u8"小说") + ".zip"; }

  // Three chapters: a text chapter, a heading passed over, an edit-locked HTML chapter.
  CBookSettings MakeProject() {
    plat::fs::MakeDirs(Dir() + "/novel_files");
    qt_test::WriteAll(Dir() + "/novel_files/001.txt", G(u8"第一行\r\n第二行"));
    qt_test::WriteAll(Dir() + "/novel_files/003.htm", "<p>raw</p>");
    // The returned settings are the ones to build with. The heading has no file but still takes
    // number 2, so the HTML chapter becomes 003. Chapter paths are given with backslashes, while
    // the records show them with forward slashes.
    return build_test::WriteProject(Proj(), settings,
                                    {Chapter(G(u8"第一章"), "novel_files\\001.txt"),
                                     Chapter(G(u8"分卷"), "", FILETYPE_HEADING2),
                                     Chapter(G(u8"上/下"), "novel_files\\003.htm", FILETYPE_HTML, LOCK_EDIT)});
  }

  // Gives back the job's code: 0 also for a build that was stopped or had warnings, 16 or 17 for
  // the errors tested below.
  int Build(const CBookSettings& s) { return RunJob(BuildJobKind::Txt, s, &sink, run); }

  qt_test::TestHome home;
  CBookSettings settings;
  RecordingSink sink;
  // A stop request cannot be taken back from a stop_source, so a test that builds again after an
  // error assigns a new one first.
  std::stop_source run;
};

}  // namespace

TEST_F(TxtBookTest, ArchiveEntriesContentsAndRecords) {
  CBookSettings s = MakeProject();
  ASSERT_EQ(Build(s), 0);

  auto items = ReadZipWithPython(Archive());
  ASSERT_EQ(items.size(), 4u);
  // Three chapters give four entries: the contents, the about page and the two chapters with a
  // file. The slash in 上/下 becomes an underscore in the entry name, while the contents page keeps
  // the title as written.
  const std::string names[] = {G(u8"000_目录.txt"), G(u8"000_关于.html"), G(u8"001_第一章.txt"), G(u8"003_上_下.txt")};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(items[k].rawName, names[k]) << k;
    // An entry carries its name twice, as GBK bytes and as Unicode, and the two must agree.
    EXPECT_EQ(items[k].unicodePath, plat::text::GbkToUtf8(names[k])) << k;
  }
  EXPECT_EQ(items[0].data, G(u8"标题: 书名\r\n来源: web\r\n作者: 作者甲\r\n原始下载: http://127.0.0.1/book/\r\n"
                             u8"发布者: maker\r\n发布者Eamil: m@127.0.0.1\r\n\r\n目录:\r\n"
                             u8"001 : 第一章\r\n002 : 分卷\r\n003 : 上/下\r\n"));
  CBookSettings page = s;
  EXPECT_EQ(items[1].data, BuildAboutPage(page, PageStyle{"10pt", "#000000", "#FFFFED"}));
  // A text chapter with Htm2Txt on: loaded, no rule run, credits appended.
  EXPECT_EQ(items[2].data, G(u8"第一行\r\n第二行") + TxtCreditsBlock());
  // An edit-locked chapter goes in unchanged.
  EXPECT_EQ(items[3].data, "<p>raw</p>");

  using P = std::tuple<int, std::string, std::string, int, int>;
  std::vector<P> got;
  for (const auto& r : sink.records) got.emplace_back(r.Code, r.Text1, r.Text2, r.Value1, r.Value2);
  // Value1 counts the chapters passed and Value2 the total. The first chapter starts at 0 and is
  // added at 1; the heading sends no record but moves the count on, so the next chapter starts at
  // 2. The closing BUILD_FILE_ADDED has no chapter path and stands at 4 of 4, one step more than
  // the chapters, the same 4 that BUILD_START announced.
  std::vector<P> want = {
      {BUILD_START, Folder(), "", 4, 0},
      {BUILD_CHAPTER_STARTED, "novel_files/001.txt", "", 0, 3},
      {BUILD_FILE_ADDED, "novel_files/001.txt", Folder(), 1, 3},
      {BUILD_CHAPTER_STARTED, "novel_files/003.htm", Folder(), 2, 3},
      {BUILD_FILE_ADDED, "novel_files/003.htm", Folder(), 3, 3},
      {BUILD_FILE_ADDED, "", Folder(), 4, 4},
      {BUILD_FINISHED, Folder(), Archive(), 1, 3},
  };
  EXPECT_EQ(got, want);
}

TEST_F(TxtBookTest, UnicodeEntriesStartWithByteOrderMark) {
  settings.TextFormat = 1;
  settings.TextNameWay = 2;
  CBookSettings s = MakeProject();
  qt_test::WriteAll(Dir() + "/novel_files/004.txt", "");
  ChapterList chapters;
  // Adding a chapter to a finished project means loading its list, appending, and writing the
  // project again. The new chapter is the fourth, after the heading.
  s.LoadProject(chapters);
  chapters.push_back(Chapter("empty", "novel_files\\004.txt", 0, LOCK_EDIT));
  s = build_test::WriteProject(Proj(), s, chapters);
  ASSERT_EQ(Build(s), 0);

  auto items = ReadZipWithPython(Archive());
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].data.substr(0, 2), G(u8"标"));  // contents and about page stay GBK
  EXPECT_EQ(items[2].rawName, G(u8"第001篇.txt"));
  EXPECT_EQ(items[2].data, TextToUnicodeBytes(G(u8"第一行\r\n第二行") + TxtCreditsBlock()));
  // FF FE marks little-endian UTF-16. The characters 第一行 are 7B2C, 4E00 and 884C, stored low byte
  // first.
  EXPECT_EQ(items[2].data.substr(0, 8), Hex("FF FE 2C 7B 00 4E 4C 88"));
  // The conversion turns CR LF into a lone LF, so the pair must not turn up in the bytes.
  EXPECT_EQ(items[2].data.find(Hex("0D 00 0A 00")), std::string::npos);
  EXPECT_EQ(items[3].rawName, G(u8"第003篇.txt"));
  // The edit lock keeps the rules and the credits away, but the text is still converted to UTF-16.
  EXPECT_EQ(items[3].data, Hex("FF FE 3C 00 70 00 3E 00 72 00 61 00 77 00 3C 00 2F 00 70 00 3E 00"));
  EXPECT_EQ(items[4].data, "");  // an empty unformatted chapter: no byte-order mark
}

TEST_F(TxtBookTest, SameTitlesKeepBothTexts) {
  // With the title alone as the name, two chapters can ask for the same entry. The later one gets
  // (2) instead of replacing the first.
  settings.TextNameWay = 0;
  // With Htm2Txt and FixText both 0 no credits are added, so the entries equal the files byte for
  // byte.
  settings.Htm2Txt = 0;
  plat::fs::MakeDirs(Dir() + "/a");
  plat::fs::MakeDirs(Dir() + "/b");
  qt_test::WriteAll(Dir() + "/a/1.txt", "first");
  qt_test::WriteAll(Dir() + "/b/1.txt", "second");
  qt_test::WriteAll(Dir() + "/b/2.txt", "third");
  CBookSettings s = build_test::WriteProject(
      Proj(), settings,
      {Chapter(G(u8"同名"), "a\\1.txt"), Chapter(G(u8"同名"), "b\\1.txt"), Chapter("..\\x", "b\\2.txt")});
  ASSERT_EQ(Build(s), 0);
  auto items = ReadZipWithPython(Archive());
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[2].rawName, G(u8"同名.txt"));
  EXPECT_EQ(items[2].data, "first");
  EXPECT_EQ(items[3].rawName, G(u8"同名(2).txt"));
  EXPECT_EQ(items[3].data, "second");
  EXPECT_EQ(items[4].rawName, ".._x.txt");
}

TEST(TxtEntryNames, TitlesBecomeSafeFileNames) {
  // Way 0 uses the title alone, way 1 puts a three-digit number before it, and way 2 uses only the
  // number, so the title /etc/passwd has no effect there. Separators and characters such as the
  // colon and the asterisk become underscores. An empty title and the title .. both end as a
  // single underscore, since neither can name a file.
  struct Case { int way, n; std::string title, want; } cases[] = {
      {1, 7, G(u8"第七章"), G(u8"007_第七章")},
      {1, 8, G(u8"上/下"), G(u8"008_上_下")},
      {0, 3, "..\\x", ".._x"},
      {0, 3, "..", "_"},
      {0, 3, "", "_"},
      {0, 3, "a:b*c?", "a_b_c_"},
      {2, 12, "/etc/passwd", G(u8"第012篇")},
      // The second byte of a two-byte character is no separator.
      {0, 1, G(u8"表"), G(u8"表")},
  };
  for (const auto& c : cases) EXPECT_EQ(TxtEntryStem(c.way, c.n, c.title), c.want) << c.title;
}

TEST_F(TxtBookTest, StopAfterFirstChapterKeepsWhatWasAdded) {
  CBookSettings s = MakeProject();
  // The request comes from inside the job, while it reports the first chapter as added. The job
  // then closes the zip with the contents, the about page and that one chapter, and still returns
  // 0.
  sink.onRecord = [&](const BuildProgress& r) {
    if (r.Code == BUILD_FILE_ADDED && r.Value1 == 1) run.request_stop();
  };
  ASSERT_EQ(Build(s), 0);
  auto items = ReadZipWithPython(Archive());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].rawName, G(u8"001_第一章.txt"));
  ASSERT_FALSE(sink.records.empty());
  const BuildProgress& last = sink.records.back();
  EXPECT_EQ(last.Code, BUILD_STOPPED);
  EXPECT_EQ(last.Text2, Archive());
  // A finished build of this project has 3 here; the stopped one has 1, for the chapter done
  // before the stop.
  EXPECT_EQ(last.Value2, 1);
  EXPECT_EQ(sink.records[sink.records.size() - 2].Code, BUILD_FILE_ADDED);
  EXPECT_EQ(sink.records[sink.records.size() - 2].Value1, 1);  // no closing record
}

TEST_F(TxtBookTest, SecondBuildWithSaveFlagOneGetsNumberedFolder) {
  settings.SaveFlag = 1;
  CBookSettings s = MakeProject();
  ASSERT_EQ(Build(s), 0);
  run = std::stop_source();
  ASSERT_EQ(Build(s), 0);
  // SaveFlag 1 leaves the earlier folder alone and numbers the new one. The zip inside keeps its
  // plain name.
  std::string second = Dir() + "/txt/" + G(u8"小说") + "(2)";
  EXPECT_EQ(sink.records.back().Text1, second);
  EXPECT_TRUE(plat::fs::IsFile(second + "/" + G(u8"小说") + ".zip"));
  EXPECT_TRUE(plat::fs::IsFile(Archive()));

  // SaveFlag 2: the message, and the same folder again.
  s.SaveFlag = 2;
  sink.records.clear();
  ASSERT_EQ(Build(s), 0);
  // Messages are not cleared between the builds, so a count of one also shows that the two builds
  // with SaveFlag 1 sent none.
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], G(u8"存在,另外名字!"));
  EXPECT_EQ(sink.records.back().Text1, Folder());
}

// An output folder of its own (SaveFlag 3) whose name ends in the byte 0x5C: the book goes
// inside it, however it is written.
TEST_F(TxtBookTest, OutputFolderNamedWithABackslashByteAtItsEnd) {
  const CBookSettings project = MakeProject();
  for (const std::string& name : qt_test::NamesEndingInBackslashByte()) {
    const std::string out = home.Join(name);
    // Three spellings of one folder: bare, with a backslash and with a slash. In the bare one the
    // last byte 0x5C is half of a character, and taking it for a separator would cut the name.
    for (const std::string& given : {out, out + "\\", out + "/"}) {
      SCOPED_TRACE(qt_test::ToHex(given));
      CBookSettings s = project;
      s.SaveFlag = 3;
      s.SavePath = given;
      sink.records.clear();
      ASSERT_EQ(Build(s), 0);
      // Separators are made equal before comparing, but the 0x5C inside the name has to survive,
      // as the expected path still holds it.
      EXPECT_EQ(plat::fs::ToSlashes(sink.records.back().Text1), out + "/txt/" + G(u8"小说"));
      EXPECT_TRUE(plat::fs::IsFile(out + "/txt/" + G(u8"小说") + "/" + G(u8"小说") + ".zip"));
    }
  }
}

// Error 16 means the project could not be loaded, 17 that the output folder could not be made. In
// both cases the job sends a single BUILD_ERROR with the code in Value1 and requests a stop on the
// source it was given.
TEST_F(TxtBookTest, MissingProjectAndUncreatableFolderAreErrors) {
  CBookSettings s = settings;
  s.ProjectPath = Dir() + "/none.proj";
  EXPECT_EQ(Build(s), 16);
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].Code, BUILD_ERROR);
  EXPECT_EQ(sink.records[0].Value1, 16);
  EXPECT_EQ(sink.records[0].Value2, 0);
  EXPECT_EQ(sink.records[0].Text1, s.ProjectPath);
  EXPECT_TRUE(run.stop_requested());

  // A project file that is there but cannot be read: the same error, nothing written.
  plat::fs::MakeDirs(Dir());
  qt_test::WriteAll(Dir() + "/bad.proj", "Quillo damaged");
  s.ProjectPath = Dir() + "/bad.proj";
  sink.records.clear();
  run = std::stop_source();
  EXPECT_EQ(Build(s), 16);
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].Text1, s.ProjectPath);
  EXPECT_FALSE(plat::fs::Exists(Dir() + "/txt"));

  // A file where the "txt" folder should be.
  s = MakeProject();
  // MakeProject has to come first, because it creates the folder this file is written into.
  qt_test::WriteAll(Dir() + "/txt", "x");
  sink.records.clear();
  run = std::stop_source();
  EXPECT_EQ(Build(s), 17);
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].Code, BUILD_ERROR);
  EXPECT_EQ(sink.records[0].Value1, 17);
  EXPECT_TRUE(run.stop_requested());

  // A null receiver: nothing is sent, the job still runs.
  plat::fs::RemoveFile(Dir() + "/txt");
  run = std::stop_source();
  // Calls RunJob directly, since Build always passes the fixture's own receiver.
  EXPECT_EQ(RunJob(BuildJobKind::Txt, s, nullptr, run), 0);
  EXPECT_TRUE(plat::fs::IsFile(Archive()));
}

TEST_F(TxtBookTest, UnreadableChapterIsWarnedAndLeftOut) {
  CBookSettings s = MakeProject();
  ChapterList chapters;
  s.LoadProject(chapters);
  chapters.push_back(Chapter("gone", "novel_files\\missing.txt"));
  // The locked chapter is loaded without formatting, so the two missing files cover both ways a
  // chapter is read.
  chapters.push_back(Chapter("gone2", "novel_files\\missing2.txt", 0, LOCK_EDIT));
  s = build_test::WriteProject(Proj(), s, chapters);
  ASSERT_EQ(Build(s), 0);
  int warnings = 0;
  for (const auto& r : sink.records)
    if (r.Code == BUILD_WARNING) {
      ++warnings;
      EXPECT_EQ(r.Value1, 1);
      EXPECT_NE(r.Text1.find("missing"), std::string::npos);
    }
  EXPECT_EQ(warnings, 2);
  // Five chapters are listed, but the heading and the two missing files give no entry: contents,
  // about page, 001 and 003 remain.
  EXPECT_EQ(ReadZipWithPython(Archive()).size(), 4u);
  EXPECT_EQ(sink.records.back().Code, BUILD_FINISHED);
}

TEST_F(TxtBookTest, ChapterThatCannotBeFormattedIsWarnedAndKeepsTheOtherRules) {
  // 4097 paragraphs and a rule that puts 64 KB before each: its output would pass the largest
  // chapter a program reads. The book still holds the chapter with the other rule applied.
  std::string text;
  for (int i = 0; i < 4097; ++i) text += "a\r\n";
  settings.FixText = 1;
  FixRule indent;
  indent.ID = 112;
  FixRule insert;
  insert.ID = 184;
  // The inserted text alone would come to 4097 × 65536 = 268,500,992 bytes, which is 64 KiB more
  // than 256 MiB.
  insert.Str1.assign(65536, 'x');
  settings.Rules = {indent, insert};
  CBookSettings s = MakeProject();
  // Written after MakeProject, which puts its own short 001.txt in the same place.
  qt_test::WriteAll(Dir() + "/novel_files/001.txt", text);
  ASSERT_EQ(Build(s), 0);
  std::vector<BuildProgress> warnings;
  for (const auto& r : sink.records)
    if (r.Code == BUILD_WARNING) warnings.push_back(r);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Value1, BUILD_WARN_FORMAT_FAILED);
  EXPECT_NE(warnings[0].Text1.find("001.txt"), std::string::npos) << warnings[0].Text1;
  auto items = ReadZipWithPython(Archive());
  ASSERT_EQ(items.size(), 4u);
  std::string indented;
  for (int i = 0; i < 4097; ++i) indented += " a\r\n";
  // EXPECT_TRUE keeps a mismatch from printing two texts of more than 16 KB.
  EXPECT_TRUE(items[2].data == indented + TxtCreditsBlock());
}

TEST(CopyTextToUnicodeFile, WholeLinesNeverCutACharacter) {
  qt_test::TestHome home;
  // A line far longer than 2047 bytes, with its characters on odd offsets.
  std::string line = "a";
  for (int k = 0; k < 1500; ++k) line += G(u8"中");
  std::string text = line + "\r\n" + G(u8"末行") + "\r\n";
  qt_test::WriteAll(home.Join("src.txt"), text);
  int n = CopyTextToUnicodeFile(home.Join("src.txt"), home.Join("dst.txt"));
  std::string out = qt_test::ReadAll(home.Join("dst.txt"));
  // The result counts the bytes written, mark included: 1506 units of two bytes, or 3012. A
  // missing source gives 0 and creates no target.
  EXPECT_EQ(n, static_cast<int>(out.size()));
  std::u16string want = u"\uFEFFa";
  for (int k = 0; k < 1500; ++k) want += u"中";
  want += u"\n末行\n";
  EXPECT_EQ(out, std::string(reinterpret_cast<const char*>(want.data()), want.size() * 2));
  EXPECT_EQ(CopyTextToUnicodeFile(home.Join("none.txt"), home.Join("x.txt")), 0);
  EXPECT_FALSE(plat::fs::Exists(home.Join("x.txt")));
}
