// The sample project in resources/sample is made by this test: it holds the chapter texts
// and the project's settings, and checks that the committed files equal what the project
// writer produces now. Run with QUILLO_WRITE_SAMPLE=1 to (re)write them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "book_engine/project_files/project_file.h"
#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;
using qt_test::ReadAll;
using qt_test::ToHex;

namespace {

// The title and text are kept in UTF-8 and pass through G wherever they are used, so the project
// settings and the chapter files get GBK.
struct SampleChapter {
  const char* file;  // relative name in the system's own form
  std::uint8_t fileType;
  const char8_t* title;
  const char8_t* text;
};

// The order here sets the chapter numbers. The HTML pages declare gb2312, which fits only because
// their text is converted before it is written or compared.
const SampleChapter kChapters[] = {
    {"sample_files\\001.txt", FILETYPE_TEXT, u8"第一章 清晨",
     u8"第一章 清晨\r\n\r\n"
     u8"  天还没亮，山上的雾很浓。\r\n"
     u8"  老陈背着竹篓走进茶园，露水打湿了他的裤脚。\r\n"
     u8"  他说，采茶要趁早，太阳一出来，叶子就老了。\r\n"},
    {"sample_files\\002.htm", FILETYPE_HTML, u8"第二章 炒茶",
     u8"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
     u8"<title>第二章 炒茶</title>\r\n</head>\r\n<body>\r\n<h3>第二章 炒茶</h3>\r\n"
     u8"<p>铁锅烧热以后，老陈把鲜叶倒进去，用手不停地翻。</p>\r\n"
     u8"<p>屋里满是青草一样的香气，窗外的狗也安静下来。</p>\r\n</body>\r\n</html>\r\n"},
    {"sample_files\\003.txt", FILETYPE_TEXT, u8"第三章 下雨天",
     u8"第三章 下雨天\r\n\r\n"
     u8"　　下雨的时候不能采茶。\r\n"
     u8"　　一家人坐在屋檐下，听雨点打在瓦片上，数着今年卖茶的钱。\r\n"},
    {"sample_files\\004.htm", FILETYPE_HTML, u8"第四章 赶集",
     u8"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
     u8"<title>第四章 赶集</title>\r\n</head>\r\n<body>\r\n<h3>第四章 赶集</h3>\r\n"
     u8"<p>镇上逢五赶集。老陈挑着两筐新茶，天不亮就出了门。</p>\r\n"
     u8"<p>茶园到镇上要走十二里山路。</p>\r\n</body>\r\n</html>\r\n"},
    {"sample_files\\005.txt", FILETYPE_TEXT, u8"第五章 新茶",
     u8"第五章 新茶\r\n\r\n"
     u8"  第一壶新茶泡好的时候，天已经黑了。\r\n"
     u8"  老陈喝了一口，笑着说：今年的茶不错。\r\n"},
};

// Without QUILLO_SOURCE_DIR the test has to be started from the folder that contains resources.
std::string SampleDir() {
  const char* src = std::getenv("QUILLO_SOURCE_DIR");
  return std::string(src ? src : ".") + "/resources/sample";
}

// The name keeps its backslash, so the path mixes both separators when it goes to the plat::fs
// functions.
std::string ChapterPath(const std::string& dir, const char* file) { return dir + "/" + file; }

// Everything here is a constant, times included, so that repeated runs give the same bytes. After
// a change here the committed files no longer match until they are written again.
void MakeSample(CBookSettings& s, ChapterList& chapters) {
  s.BookTitle = G(u8"茶园小记");
  s.BookFileName = G(u8"茶园小记");
  s.JarBookTitle = G(u8"茶园小记");
  s.JarFileName = "chayuan";
  s.BookAuthor = G(u8"林木");
  s.BookWhereForm = "www.example.com";
  s.Producers = G(u8"小编");
  s.ProducersEmail = "editor@example.com";
  s.LocationUrl = "http://www.example.com/tea/index.html";
  s.LocationName = G(u8"茶园小记 目录");
  s.Intro = G(u8"一本关于山间茶园的小书。\r\n一户人家，一年四季，五个短章。");
  // The rules are stored in this order: 105, 111, 181.
  FixRule trim;
  trim.ID = 105;
  FixRule indent;
  indent.ID = 111;
  indent.Int1 = 2;
  indent.Int2 = 2;
  FixRule replace;
  replace.ID = 181;
  replace.Str1 = G(u8"老陈/茶园");
  replace.Str2 = G(u8"陈伯/茶山");
  replace.Separator = '/';
  replace.Int3 = 1;
  s.Rules = {trim, indent, replace};

  int index = 0;
  for (const SampleChapter& sc : kChapters) {
    ChapterItem c;
    c.Index = ++index;
    c.FileType = sc.fileType;
    c.Title = G(sc.title);
    c.OrigTitle = c.Title;
    c.FileName = sc.file;
    // The size is that of the GBK text, which is what lies on disk. A Chinese character takes two
    // bytes there but three in UTF-8.
    c.FileSize = static_cast<std::int32_t>(G(sc.text).size());
    const char* when = "20260301:080000";
    std::memcpy(c.UpdateTime, when, 15);
    std::memcpy(c.DownloadTime, when, 15);
    // The index goes into the source address, so chapter 2 comes from "2.html" and chapter 1 from
    // "D:\drafts\tea1.txt".
    if (sc.fileType == FILETYPE_HTML) {  // downloaded pages
      c.LockFlags = LOCK_DOWNLOAD;
      c.DownloadState = DLSTATE_DONE;
      c.OrigPath = "http://www.example.com/tea/" + std::to_string(index) + ".html";
    } else {
      c.OrigPath = "D:\\drafts\\tea" + std::to_string(index) + ".txt";  // imported from there
    }
    chapters.push_back(c);
  }
}

TEST(SampleProject, CommittedFilesAreWhatTheWriterProduces) {
  std::string dir = SampleDir();
  CBookSettings s;
  ChapterList chapters;
  MakeSample(s, chapters);
  // The project is first written to a temporary folder, so an ordinary run leaves the committed
  // files alone.
  plat::fs::TempDir tmp("quillo-sample");
  CProjectFile w;
  ASSERT_EQ(w.WriteProject(tmp.Join("sample.proj"), s, chapters), 1);
  std::string bytes = ReadAll(tmp.Join("sample.proj"));

  // Any value other than exactly "1" means compare only. When the files are written, the checks
  // below still run and read them back from disk.
  if (const char* write = std::getenv("QUILLO_WRITE_SAMPLE"); write && std::string(write) == "1") {
    ASSERT_TRUE(plat::fs::MakeDirs(dir + "/sample_files"));
    for (const SampleChapter& sc : kChapters) ASSERT_TRUE(plat::fs::WriteFileAtomic(ChapterPath(dir, sc.file), G(sc.text)));
    ASSERT_TRUE(plat::fs::WriteFileAtomic(dir + "/sample.proj", bytes));
  }

  std::string committed;
  ASSERT_TRUE(plat::fs::ReadFile(dir + "/sample.proj", committed)) << dir;
  EXPECT_EQ(ToHex(committed), ToHex(bytes));
  // The chapter files are not made by the project writer, so they are compared with the table
  // directly.
  for (const SampleChapter& sc : kChapters) EXPECT_EQ(ReadAll(ChapterPath(dir, sc.file)), G(sc.text)) << sc.file;

  // The project reads back, and its chapter names lead to the chapter files.
  CBookSettings r;
  // GetFullPath is given just the relative chapter name, so the settings have to know where the
  // project lies.
  r.ProjectPath = dir + "/sample.proj";
  ChapterList list;
  CProjectFile reader;
  ASSERT_EQ(reader.ReadProject(r.ProjectPath, r, list), 1);
  ASSERT_EQ(list.size(), std::size(kChapters));
  EXPECT_EQ(r.Rules, s.Rules);
  for (const ChapterItem& c : list) {
    // Ties the three together: the name stored in the project leads to a file, and that file has
    // the size the project states.
    auto size = plat::fs::FileSize(r.GetFullPath(c.FileName));
    ASSERT_TRUE(size) << c.FileName;
    EXPECT_EQ(*size, static_cast<std::uint64_t>(c.FileSize)) << c.FileName;
  }
}

}  // namespace
