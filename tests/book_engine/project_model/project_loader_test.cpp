/*
 * Writes project files into a temporary folder, loads them through CBookSettings::LoadProject and
 * checks the settings and the chapter list that come out. The inputs are text projects, packages
 * holding one, web harvest blocks and a binary project. Most tests put marker values into the
 * settings or the list first, so that a load shows what it replaces, what it keeps and what it
 * empties. A result of 1 means the load went through, even if nothing was found; 0 means it was
 * refused. The refused damaged and oversized files must leave both the settings and the list as
 * they were.
 */
#include <gtest/gtest.h>

#include "platform/handoff/index_file.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/records/book_settings.h"
#include "platform/fs/fs.h"
#include "platform/zip/zip.h"
#include "tests/support/test_support.h"

using namespace book;
using namespace plat::handoff;

using qt_test::G;
using qt_test::WriteAll;

namespace {

// The program defaults and current scheme that text projects fall back on.
class ProjectLoaderTest : public ::testing::Test {
 protected:
  ProjectLoaderTest() {
    // These defaults are what a text project gets where its header or rules section says nothing.
    // GoogleTest builds a new fixture for each test, so a test starts from these values again.
    defaults_.Producers = G(u8"默认制作者");
    defaults_.ProducersEmail = "default@mail";
    defaults_.FixText = 1;
    defaults_.Htm2Txt = 0;
    // The two IDs mark the fallback: a test that finds 101 and 111, or just two rules, knows that
    // the current scheme was used and not the file's own rules.
    defaults_.Rules = {FixRule{.ID = 101}, FixRule{.ID = 111, .Int1 = 2, .Int2 = 2}};
  }

  // Loads path into settings that start from marker values, so that what is kept shows.
  int Load(const std::string& path, CBookSettings& s, ChapterList& chapters) {
    // LoadProject takes no path argument; it reads the path from the settings, so this must be set
    // before the call. The same path gives the title when the file has none.
    s.ProjectPath = path;
    return s.LoadProject(chapters, defaults_);
  }

  plat::fs::TempDir dir_;
  ProjectDefaults defaults_;
};

// Empty rules leave out the whole rules section, which is not the same as a section without FIX=
// lines: the first falls back on the defaults, the second gives an empty rule list. The header and
// links must end their own lines, because the end markers are put straight after them.
std::string TextProject(const std::string& header, const std::string& links, const std::string& rules = "") {
  std::string t = "[HEADER_BEGIN]\r\n" + header + "[HEADER_END]\r\n[HREFURL_BEGIN]\r\n" + links + "[HREFURL_END]\r\n";
  if (!rules.empty()) t += "[FIXTEXT_BEGIN]\r\n" + rules + "[FIXTEXT_END]\r\n";
  return t;
}

}  // namespace

TEST_F(ProjectLoaderTest, TextProjectHeaderLookups) {
  struct Case {
    const char* name;
    std::string header;
    std::string title, fileName, jarTitle, author, where, producers, email;
    int bjarname;
  } cases[] = {
      {"no BOOK_NAME: titled after the file", "LOCATION_URL=http://h.test/a/\r\n", "mybook", "mybook", "mybook",
       "h.test", "h.test", G(u8"默认制作者"), "default@mail", 1},
      {"values keep their case, keys do not", "book_name=MiXed\r\nbook_author=Au\r\nJAR_FILENAME=jf\r\n", "MiXed", "jf",
       "MiXed", "Au", "", G(u8"默认制作者"), "default@mail", 1},
      {"empty PRODUCERS= takes the default; PRODUCERSEMAIL= keeps its value",
       "BOOK_NAME=B\r\nPRODUCERS=\r\nPRODUCERSEMAIL=me@x\r\nBOOK_BJARNAME=0\r\n", "B", "B", "B", "", "",
       G(u8"默认制作者"), "me@x", 0},
      {"presence tests are case-sensitive",
       "BOOK_NAME=B\r\nproducers=P\r\nproducersemail=e@x\r\nbook_bjarname=0\r\n", "B", "B", "B", "", "",
       G(u8"默认制作者"), "default@mail", 1},
      {"a location without a scheme parses as HTTP", "BOOK_NAME=B\r\nLOCATION_URL=www.host.test/book/1.htm\r\n", "B",
       "B", "B", "www.host.test", "www.host.test", G(u8"默认制作者"), "default@mail", 1},
      {"JAR_BOOKNAME and a Chinese title",
       G(u8"BOOK_NAME=书名\r\nJAR_BOOKNAME=手机书\r\nBOOK_WHEREFORM=站点\r\nPRODUCERS=某人\r\n"), G(u8"书名"),
       G(u8"书名"), G(u8"手机书"), "", G(u8"站点"), G(u8"某人"), "default@mail", 1},
  };
  for (const auto& c : cases) {
    // Every case uses the same file name, so the case without a BOOK_NAME must be titled "mybook",
    // the name without folder and extension.
    std::string path = dir_.Join("mybook.proj");
    WriteAll(path, TextProject(c.header, ""));
    CBookSettings s;
    // The header has no line for these two fields, so the markers must still be there after the
    // load. The one chapter made below must go, because the links section is empty.
    s.Intro = "kept";
    s.SavePath = "/kept";
    ChapterList chapters(1);
    ASSERT_EQ(Load(path, s, chapters), 1) << c.name;
    EXPECT_EQ(s.BookTitle, c.title) << c.name;
    EXPECT_EQ(s.BookFileName, c.fileName) << c.name;
    EXPECT_EQ(s.JarBookTitle, c.jarTitle) << c.name;
    // The JAR file name follows the JAR title and not JAR_FILENAME: in the second case "jf"
    // becomes the book's file name while this field is "MiXed".
    EXPECT_EQ(s.JarFileName, c.jarTitle) << c.name;
    // An empty author in the table means no expectation, so the field is compared with itself; the
    // empty source below is skipped in the same way.
    EXPECT_EQ(s.BookAuthor, c.author.empty() ? s.BookAuthor : c.author) << c.name;
    if (!c.where.empty()) { EXPECT_EQ(s.BookWhereForm, c.where) << c.name; }
    EXPECT_EQ(s.Producers, c.producers) << c.name;
    EXPECT_EQ(s.ProducersEmail, c.email) << c.name;
    // Only the upper-case BOOK_BJARNAME=0 gives 0. The lower-case key in the fourth case leaves
    // the value at 1.
    EXPECT_EQ(s.Bjarname, c.bjarname) << c.name;
    EXPECT_EQ(s.BookBjarFile, 1) << c.name;
    EXPECT_EQ(s.Intro, "kept") << c.name;
    EXPECT_EQ(s.SavePath, "/kept") << c.name;
    EXPECT_TRUE(chapters.empty()) << c.name;
  }
}

TEST_F(ProjectLoaderTest, TextProjectRulesAndChapterLines) {
  std::string path = dir_.Join("p.proj");
  // Five bytes beside the project file: the size 5 expected below shows that a chapter's bare file
  // name is looked up in the project's folder.
  WriteAll(dir_.Join("f1.txt"), "12345");
  struct Case { std::string rules; int fixText, htm2txt; std::vector<int> ids; } cases[] = {
      {"", 1, 0, {101, 111}},  // no rules section: the defaults and the current scheme
      {"fixtext=0\r\nHTML2TXT=1\r\nFIX=181::0::0::a/b::c/d::::|::1\r\nfix=102\r\n  FIX=103\r\nFIX=104\r\n", 0, 1,
       {181, 104}},
      {"FIXTEXT=1\r\nHTML2TXT=x\r\n", 1, 0, {}},  // a rules section without FIX= lines
  };
  for (const auto& c : cases) {
    // Four lines, one of them blank, give three chapters. The blank line takes no number, so the
    // third chapter has Index 3, and the spaces around f1.txt are trimmed.
    WriteAll(path, TextProject("BOOK_NAME=B\r\n",
                               "T1::http://x/1:: f1.txt \r\n\r\nOnly\r\nA::B::C::D::E::F::G\r\n", c.rules));
    CBookSettings s;
    ChapterList chapters;
    ASSERT_EQ(Load(path, s, chapters), 1);
    EXPECT_EQ(s.FixText, c.fixText) << c.rules;
    EXPECT_EQ(s.Htm2Txt, c.htm2txt) << c.rules;
    // FIX= counts only in upper case and at the very start of a line, so of 181, 102, 103 and 104
    // just 181 and 104 remain. The key fixtext in the same section is read in lower case too.
    std::vector<int> ids;
    for (const auto& r : s.Rules) ids.push_back(r.ID);
    EXPECT_EQ(ids, c.ids) << c.rules;
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].Title, "T1");
    EXPECT_EQ(chapters[0].OrigTitle, "T1");
    EXPECT_EQ(chapters[0].OrigPath, "http://x/1");
    EXPECT_EQ(chapters[0].FileName, "f1.txt");
    EXPECT_EQ(chapters[0].FileSize, 5);
    EXPECT_EQ(chapters[1].Title, "Only");
    EXPECT_TRUE(chapters[1].FileName.empty());
    EXPECT_EQ(chapters[2].FileName, "C");
    EXPECT_EQ(chapters[2].Index, 3);
    EXPECT_EQ(chapters[2].FileType, 0);
    // Just the length of the stamp is checked, not the time it holds.
    EXPECT_EQ(std::string(chapters[2].DownloadTime).size(), 15u);
  }
  CBookSettings s;
  ChapterList chapters;
  // The rule line splits at "::" into eight fields: 181, 0, 0, a/b, c/d, an empty one, | and 1.
  // The empty field must keep its place, or the separator and the last number would move up by
  // one.
  WriteAll(path, TextProject("", "", "FIX=181::0::0::a/b::c/d::::|::1\r\n"));
  ASSERT_EQ(Load(path, s, chapters), 1);
  ASSERT_EQ(s.Rules.size(), 1u);
  EXPECT_EQ(s.Rules[0].Str1, "a/b");
  EXPECT_EQ(s.Rules[0].Separator, '|');
  EXPECT_EQ(s.Rules[0].Int3, 1);
}

TEST_F(ProjectLoaderTest, PackagesTakeExactlyIndexPpr) {
  std::string pak = dir_.Join("book.qupak");
  {
    plat::zip::ZipWriter zip;
    ASSERT_TRUE(zip.Create(pak));
    // The two wrong entries come first in the archive, so a look-up that ignored the folder or the
    // case would find them before the right one.
    ASSERT_TRUE(zip.AddFromMemory("sub\\index.ppr", TextProject("BOOK_NAME=wrong1\r\n", "")));
    ASSERT_TRUE(zip.AddFromMemory("INDEX.PPR", TextProject("BOOK_NAME=wrong2\r\n", "")));
    ASSERT_TRUE(zip.AddFromMemory("index.ppr", TextProject("BOOK_NAME=right\r\n", "a::u::f\r\n")));
    ASSERT_TRUE(zip.Close());
  }
  CBookSettings s;
  ChapterList chapters;
  ASSERT_EQ(Load(pak, s, chapters), 1);
  EXPECT_EQ(s.BookTitle, "right");
  EXPECT_EQ(chapters.size(), 1u);

  // A package without the entry loads as an empty text project.
  {
    plat::zip::ZipWriter zip;
    ASSERT_TRUE(zip.Create(pak));
    ASSERT_TRUE(zip.AddFromMemory("other.txt", "x"));
    ASSERT_TRUE(zip.Close());
  }
  // The settings and the list still hold "right" and one chapter from the load above, so this also
  // shows that the title is replaced by the file's name and the list is emptied.
  ASSERT_EQ(Load(pak, s, chapters), 1);
  EXPECT_EQ(s.BookTitle, "book");
  EXPECT_TRUE(chapters.empty());
  EXPECT_EQ(s.Rules.size(), 2u);

  // So does an archive without any entry, as this writer and others make it (the end
  // record alone, with or without an archive comment).
  std::string emptyArchive;
  {
    plat::zip::ZipWriter zip;
    ASSERT_TRUE(zip.CreateInMemory());
    ASSERT_TRUE(zip.Close());
    emptyArchive = zip.Memory();
  }
  // The ZIP end record is 22 bytes: a 4-byte signature and 18 more, all zero when there are no
  // entries. Bytes 20 and 21 hold the comment's length, low byte first, so writing 5 at 20 matches
  // the five letters of "hello".
  const std::string endRecord = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  std::string commented = endRecord;
  commented[20] = 5;
  commented += "hello";
  for (const std::string& bytes : {emptyArchive, endRecord, commented}) {
    WriteAll(pak, bytes);
    CBookSettings e;
    chapters.assign(3, ChapterItem{});
    ASSERT_EQ(Load(pak, e, chapters), 1) << qt_test::ToHex(bytes);
    EXPECT_EQ(e.BookTitle, "book");
    EXPECT_TRUE(chapters.empty());
  }
}

TEST_F(ProjectLoaderTest, DamagedPackagesChangeNothing) {
  std::string good = TextProject("BOOK_NAME=x\r\n", "a::u::f\r\n");
  std::string pak = dir_.Join("bad.qupak");
  std::string archive;
  {
    plat::zip::ZipWriter zip;
    ASSERT_TRUE(zip.Create(pak));
    ASSERT_TRUE(zip.AddFromMemory("index.ppr", good + std::string(1000, ' ')));
    ASSERT_TRUE(zip.Close());
    archive = qt_test::ReadAll(pak);
  }
  // A local ZIP header has 30 bytes and the name "index.ppr" 9, so without extra fields the data
  // starts at offset 39 and offset 40 is its second byte.
  std::string corrupt = archive;
  corrupt[40] ^= 0x55;  // inside the compressed data
  // 17 MB of spaces pack into a small archive, so the refusal has to come from the size of the
  // unpacked entry and not from the size of the file.
  std::string huge = TextProject("", "") + std::string(17u << 20, ' ');
  std::string hugePak;
  {
    plat::zip::ZipWriter zip;
    ASSERT_TRUE(zip.CreateInMemory());
    ASSERT_TRUE(zip.AddFromMemory("index.ppr", huge));
    ASSERT_TRUE(zip.Close());
    hugePak = zip.Memory();
  }
  // The empty file at the end is refused, unlike an archive with an end record and no entries,
  // which loads as an empty project.
  const std::string damaged[] = {"not a zip at all", archive.substr(0, archive.size() / 2), corrupt, hugePak, ""};
  for (const auto& bytes : damaged) {
    WriteAll(pak, bytes);
    CBookSettings s;
    s.BookTitle = "unchanged";
    ChapterList chapters(2);
    chapters[0].Title = "mine";
    EXPECT_EQ(Load(pak, s, chapters), 0) << bytes.size();
    EXPECT_EQ(s.BookTitle, "unchanged");
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].Title, "mine");
  }
}

TEST_F(ProjectLoaderTest, WebHarvestBlockWithCrLfLines) {
  std::string path = dir_.Join("list.index");
  WriteAll(dir_.Join("ch1.htm"), "abc");
  // The line before BEGIN is passed over. The BOOKNAME line splits at ";" into title, address and
  // site name; the host of the address also becomes the author and the source.
  WriteAll(path, "junk\r\nBEGIN::WEBHARVEST::\r\nBOOKNAME=Empire;http://host.test/a/;Site\r\n" + G(u8"第一章") +
                     ":ch1.htm\r\nTwo:ch2.htm:extra\r\nEND::WEBHARVEST\r\n");
  CBookSettings s;
  s.Intro = "kept";
  ChapterList chapters;
  ASSERT_EQ(Load(path, s, chapters), 1);
  EXPECT_EQ(s.BookTitle, "Empire");
  EXPECT_EQ(s.JarBookTitle, "Empire");
  EXPECT_EQ(s.BookFileName, "Empire");
  EXPECT_EQ(s.LocationUrl, "http://host.test/a/");
  EXPECT_EQ(s.LocationName, "Site");
  EXPECT_EQ(s.BookAuthor, "host.test");
  EXPECT_EQ(s.BookWhereForm, "host.test");
  EXPECT_EQ(s.Producers, G(u8"默认制作者"));
  EXPECT_EQ(s.Intro, "kept");
  EXPECT_EQ(s.Rules.size(), 2u);
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0].Title, G(u8"第一章"));
  EXPECT_EQ(chapters[0].FileName, "ch1.htm");  // the CR of the line end is gone
  EXPECT_EQ(chapters[0].OrigPath, "ch1.htm");
  EXPECT_EQ(chapters[0].FileSize, 3);
  // A chapter line splits at ":", and what follows the file name, here "extra", is left out.
  EXPECT_EQ(chapters[1].FileName, "ch2.htm");
  EXPECT_EQ(chapters[1].Index, 2);

  // Only the first line: nothing more happens.
  WriteAll(path, "BEGIN::WEBHARVEST::\r\nBOOKNAME=X;u;n\r\nEND::WEBHARVEST");
  CBookSettings t;
  t.BookTitle = "same";
  // Three chapters beforehand show that the list is emptied although the title stays and the
  // result is 1.
  chapters.resize(3);
  ASSERT_EQ(Load(path, t, chapters), 1);
  EXPECT_EQ(t.BookTitle, "same");
  EXPECT_TRUE(chapters.empty());
}

TEST_F(ProjectLoaderTest, FormsAndExtensions) {
  // A binary project is read by its magic whatever its extension.
  CBookSettings b;
  b.BookTitle = "binary";
  ChapterList one(1);
  one[0].Title = "c1";
  ASSERT_EQ(CProjectFile().WriteProject(dir_.Join("x.index"), b, one), 1);
  CBookSettings s;
  ChapterList chapters;
  ASSERT_EQ(Load(dir_.Join("x.index"), s, chapters), 1);
  EXPECT_EQ(s.BookTitle, "binary");
  ASSERT_EQ(chapters.size(), 1u);

  // Another extension loads nothing and keeps the settings; a missing file fails.
  WriteAll(dir_.Join("x.txt"), TextProject("BOOK_NAME=no\r\n", "a::b::c\r\n"));
  CBookSettings t;
  t.BookTitle = "same";
  // The result is 1 with an empty list, so a caller cannot tell from the result alone that the
  // extension was not one to load.
  ASSERT_EQ(Load(dir_.Join("x.txt"), t, chapters), 1);
  EXPECT_EQ(t.BookTitle, "same");
  EXPECT_TRUE(chapters.empty());
  EXPECT_EQ(Load(dir_.Join("absent.proj"), t, chapters), 0);
}

// Every line of a text form becomes a record with a look-up of its file, so a section of
// more lines than an index file may hold is refused, with nothing changed; a section at the
// limit loads.
TEST_F(ProjectLoaderTest, SectionsBeyondTheLineLimitAreRefused) {
  auto lines = [](std::size_t n, const std::string& line) {
    std::string t;
    t.reserve(n * (line.size() + 2));
    for (std::size_t i = 0; i < n; ++i) t += line + "\r\n";
    return t;
  };
  struct Case {
    const char* name;
    // The harvest text needs no extra chapter line to pass the limit: its BOOKNAME line stands in
    // the block beside kMaxIndexLines chapter lines.
    std::string file, text;
  } cases[] = {
      {"links", "links.proj", TextProject("BOOK_NAME=x\r\n", lines(kMaxIndexLines + 1, "t::u::f"))},
      {"rules", "rules.proj", TextProject("BOOK_NAME=x\r\n", "t::u::f\r\n", lines(kMaxIndexLines + 1, "FIX=101"))},
      {"harvest", "list.index",
       "BEGIN::WEBHARVEST::\r\nBOOKNAME=B;http://h/;S\r\n" + lines(kMaxIndexLines, "t:f") + "END::WEBHARVEST\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(dir_.Join(c.file), c.text);
    CBookSettings s;
    s.BookTitle = "kept";
    ChapterList chapters(2);
    EXPECT_EQ(Load(dir_.Join(c.file), s, chapters), 0);
    EXPECT_EQ(s.BookTitle, "kept");
    EXPECT_EQ(chapters.size(), 2u);
  }
  // Exactly kMaxIndexLines links must load, while one more was refused above; the two cases
  // together fix the limit to the line.
  WriteAll(dir_.Join("full.proj"), TextProject("BOOK_NAME=x\r\n", lines(kMaxIndexLines, "t::u::f")));
  CBookSettings s;
  ChapterList chapters;
  ASSERT_EQ(Load(dir_.Join("full.proj"), s, chapters), 1);
  EXPECT_EQ(chapters.size(), kMaxIndexLines);
}
