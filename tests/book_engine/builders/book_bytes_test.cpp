// The JAR, TXT and CHM books byte for byte: a fixed project built into every output kind must
// give the same files (entry order, headers, extra fields, compressed data, JAD texts, the CHM
// build folder's pages) and the same progress records as the single-threaded builder always
// gave, whatever the number of threads the chapters are prepared on. The entries' DOS time stamps (the time of writing) are
// set to zero before comparing; everything else counts.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "book_engine/builders/book_clock.h"
#include "book_engine/builders/chm/chm_builder.h"
#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/builders/txt/txt_builder.h"
#include "platform/zip/zip.h"
#include "tests/book_engine/builders/build_test_util.h"

using namespace book;

using build_test::BuildJar;
using build_test::Chapter;
using build_test::RecordingSink;
using build_test::RunJob;
using qt_test::G;

namespace {

std::uint32_t Le32(const std::string& d, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8 |
                                    static_cast<unsigned char>(d[at + 2]) << 16 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24);
}
unsigned Le16(const std::string& d, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}

// The archive with every entry's DOS time and date (local and central header) set to zero.
std::string WithoutTimes(std::string zip) {
  std::size_t eocd = zip.rfind(std::string("PK\5\6", 4));
  EXPECT_NE(eocd, std::string::npos);
  if (eocd == std::string::npos || eocd + 22 > zip.size()) return zip;
  std::size_t entries = Le16(zip, eocd + 10), at = Le32(zip, eocd + 16);
  for (std::size_t k = 0; k < entries; ++k) {
    EXPECT_EQ(Le32(zip, at), 0x02014b50u) << "central header " << k;
    if (Le32(zip, at) != 0x02014b50u) break;
    std::size_t local = Le32(zip, at + 42);
    EXPECT_EQ(Le32(zip, local), 0x04034b50u) << "local header " << k;
    std::fill_n(zip.begin() + static_cast<std::ptrdiff_t>(at + 12), 4, '\0');
    std::fill_n(zip.begin() + static_cast<std::ptrdiff_t>(local + 10), 4, '\0');
    at += 46 + Le16(zip, at + 28) + Le16(zip, at + 30) + Le16(zip, at + 32);
  }
  return zip;
}

std::uint32_t Crc(std::string_view s) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Every file under folder: its relative name, size and CRC (archives without their times).
std::string Fingerprint(const std::string& folder, const std::string& rel = "") {
  std::string out;
  auto list = plat::fs::ListDir(rel.empty() ? folder : folder + "/" + rel);
  EXPECT_TRUE(list.has_value()) << folder;
  if (!list) return out;
  std::vector<plat::fs::DirEntry> entries = *list;
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& e : entries) {
    std::string name = rel.empty() ? e.name : rel + "/" + e.name;
    if (e.kind == plat::fs::Kind::Dir) {
      out += Fingerprint(folder, name);
      continue;
    }
    std::string bytes = qt_test::ReadAll(folder + "/" + name);
    std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
    if (ext == ".jar" || ext == ".zip") bytes = WithoutTimes(bytes);
    char line[64];
    std::snprintf(line, sizeof line, " %zu %08x\n", bytes.size(), Crc(bytes));
    out += qt_test::U(name) + line;
  }
  return out;
}

// The records as text, the project's folder written as HOME.
std::string RecordsText(const std::vector<BuildProgress>& records, const std::string& home) {
  std::string out;
  auto clean = [&](std::string s) {
    for (std::size_t p; (p = s.find(home)) != std::string::npos;) s.replace(p, home.size(), "HOME");
    return qt_test::U(s);
  };
  for (const auto& r : records)
    out += std::to_string(r.Code) + " " + std::to_string(r.Value1) + " " + std::to_string(r.Value2) + " " +
           clean(r.Text1) + " | " + clean(r.Text2) + "\n";
  return out;
}

std::string_view Templates(int id) {
  static const std::map<int, std::string> archives = [] {
    std::map<int, std::string> m;
    for (const auto& mod : JarModules()) {
      std::string cls = mod.MainClass;
      std::replace(cls.begin(), cls.end(), '.', '/');
      plat::zip::ZipWriter w;
      EXPECT_TRUE(w.CreateInMemory({std::time_t(1600000000)}));
      EXPECT_TRUE(w.AddFromMemory(cls + ".class", "\xCA\xFE\xBA\xBE main class of " + cls));
      EXPECT_TRUE(w.AddFromMemory("icon.png", "\x89PNG icon"));
      EXPECT_TRUE(w.Close());
      m[mod.ResourceId] = w.Memory();
    }
    return m;
  }();
  auto it = archives.find(id);
  return it == archives.end() ? std::string_view() : std::string_view(it->second);
}

// A book of 40 chapters of every kind the builders treat apart: texts from a few bytes to
// more than one 64 KB block, an empty file, a missing file, an HTML chapter, a heading, an
// edit-locked chapter, two chapter files of the same name in different folders.
struct Fixture {
  qt_test::TestHome home;
  CBookSettings settings;

  Fixture(bool rules, int phoneType, int textFormat, int jarLength) {
    SetBookClock([] { return std::time_t{1700000000}; });
    settings.BookTitle = G(u8"茶园");
    settings.BookFileName = G(u8"茶园");
    settings.BookAuthor = G(u8"作者甲");
    settings.FixText = 0;
    settings.Htm2Txt = 0;
    settings.SaveFlag = 0;
    settings.TextNameWay = 1;
    settings.PhoneType = phoneType;
    settings.TextFormat = textFormat;
    settings.JarLength = jarLength;
    if (rules) {
      settings.FixText = 1;
      settings.Htm2Txt = 1;
      FixRule indent, insert, blank;
      indent.ID = 112;
      insert.ID = 184;
      insert.Str1 = G(u8"【插入】");
      blank.ID = 101;
      settings.Rules = {indent, insert, blank};
    }
    const std::string dir = home.Path() + "/book";
    plat::fs::MakeDirs(dir + "/a");
    plat::fs::MakeDirs(dir + "/b");
    static const std::string set = G(u8"天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏，。");
    std::mt19937 rng(20261217);
    ChapterList chapters;
    for (int n = 1; n <= 40; ++n) {
      std::string file = "a/" + std::to_string(n) + ".txt", text;
      int lines = n == 7 ? 5000 : static_cast<int>(rng() % 120);
      for (int l = 0; l < lines; ++l) {
        int len = static_cast<int>(rng() % 60);
        for (int k = 0; k < len; ++k) {
          if (rng() % 5 == 0) text += static_cast<char>('a' + rng() % 26);
          else text.append(set, (rng() % (set.size() / 2)) * 2, 2);
        }
        text += (l % 3) ? "\r\n" : "\n";
      }
      int type = FILETYPE_TEXT, lock = 0;
      if (n == 3) text = "ab\n";  // shorter than 5 bytes: stored, not deflated
      if (n == 4) text.clear();   // empty
      if (n == 9) file = "b/1.txt";  // the same name as chapter 1's file
      if (n == 12) {
        text = "<html><body><p>" + G(u8"网页") + "</p><p>two</p></body></html>";
        file = "a/12.htm";
        type = FILETYPE_HTML;
      }
      if (n == 15) lock = LOCK_EDIT;
      if (n == 20) type = FILETYPE_HEADING2, file.clear();
      if (n != 25 && !file.empty()) qt_test::WriteAll(dir + "/" + file, text);  // 25: missing
      chapters.push_back(Chapter(G(u8"第") + std::to_string(n) + G(u8"章"), file, type, lock));
    }
    settings = build_test::WriteProject(dir + "/book.proj", settings, chapters);
  }
  ~Fixture() { SetBookClock({}); }
};

// The CHM compiler replaced by one that writes nothing, for the time of a test: the build
// folder is what is compared (it is put in place after a failed compile too).
struct NoCompiler {
  NoCompiler() { ::setenv("QUILLO_CHM_COMPILER", "/bin/true", 1); }
  ~NoCompiler() { ::unsetenv("QUILLO_CHM_COMPILER"); }
};

// Builds the fixture's JAR (kind 'j', module type), TXT or CHM (kind 'c') book on the given
// threads.
int BuildBook(char kind, int type, unsigned threads, const Fixture& f, RecordingSink& sink, std::stop_source run) {
  if (kind == 't') return RunJob(BuildJobKind::Txt, f.settings, &sink, run, threads);
  if (kind == 'c') {
    NoCompiler none;
    return RunJob(BuildJobKind::Chm, f.settings, &sink, run, threads);
  }
  std::unique_ptr<CJarBuilder> module = MakeJarModule(type);
  module->TemplateSource = &Templates;
  module->Threads = threads;
  CBookSettings s = f.settings;
  return BuildJar(*module, s, &sink, run);
}

// The output folder's name under the project's folder.
const char* OutputFolder(char kind) { return kind == 'j' ? "jar" : kind == 't' ? "txt" : "chm"; }

struct BookCase {
  const char* name;
  char kind;  // 'j' JAR, 't' TXT, 'c' CHM
  int type;   // the JAR's PhoneType, the TXT's TextFormat
  bool rules;
  int jarLength;
  // As the single-threaded builders made them: the files of the output folder, the CRC of
  // their listing (name, size, CRC each) and the CRC of the records.
  std::size_t files;
  std::uint32_t listing, records;
};

}  // namespace

TEST(BookBytes, OutputsAndRecordsStayAsTheyWereOnAnyNumberOfThreads) {
  const BookCase cases[] = {
      {"jar, no rules", 'j', 0, false, 0, 2, 0x35beb35d, 0x0fd00f29},
      {"jar, rules", 'j', 1, true, 0, 2, 0xebe3c5ab, 0x88a0cb94},
      {"jar, rules, cut into jars", 'j', 2, true, 6000, 138, 0x90b2b01c, 0x2181d970},
      {"jar, tarnbook, cut", 'j', 3, false, 20000, 30, 0x19a38d2d, 0x9dbb5faf},
      {"txt, GBK", 't', 0, false, 0, 1, 0xcaa9fe27, 0x0d451c1c},
      {"txt, UTF-16, rules", 't', 1, true, 0, 1, 0x86ea95e1, 0x0d451c1c},
      {"chm, no rules", 'c', 0, false, 0, 44, 0x9f2830ad, 0xe08a143a},
      {"chm, rules", 'c', 0, true, 0, 44, 0x22f9e899, 0xe08a143a},
  };
  for (const BookCase& c : cases) {
    for (unsigned threads : {1u, 3u, 0u}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      Fixture f(c.rules, c.kind == 'j' ? c.type : 0, c.kind == 't' ? c.type : 0, c.jarLength);
      RecordingSink sink;
      std::stop_source run;
      std::string folder = f.home.Path() + "/book/" + OutputFolder(c.kind) + "\\" + G(u8"茶园");
      // The CHM build ends with the error of its compiler, which writes no book.
      const bool chm = c.kind == 'c';
      ASSERT_EQ(BuildBook(c.kind, c.type, threads, f, sink, run), chm ? BUILD_ERR_COMPILE : 0);
      ASSERT_EQ(sink.records.back().Code, chm ? BUILD_ERROR : BUILD_FINISHED);
      const std::string listing = Fingerprint(folder);
      EXPECT_EQ(static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')), c.files) << listing;
      EXPECT_EQ(Crc(listing), c.listing) << listing;
      const std::string records = RecordsText(sink.records, f.home.Path());
      EXPECT_EQ(Crc(records), c.records) << records;
    }
  }
}

// A stop ends the pool at once: the build's last record comes after the chapter it was
// stopped in, as with one thread, and nothing is left of the threads' work.
TEST(BookBytes, AStopEndsTheChapterThreads) {
  for (char kind : {'j', 't', 'c'}) {
    std::vector<std::string> endings;
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::string(1, kind) + ", threads " + std::to_string(threads));
      Fixture f(true, 0, 0, kind == 'j' ? 6000 : 0);
      RecordingSink sink;
      std::stop_source run;
      sink.onRecord = [&](const BuildProgress& r) {
        if (r.Code == BUILD_CHAPTER_STARTED && r.Value1 == 10) run.request_stop();
      };
      ASSERT_EQ(BuildBook(kind, 0, threads, f, sink, run), 0);
      ASSERT_EQ(sink.records.back().Code, BUILD_STOPPED);
      EXPECT_EQ(sink.records.back().Value2, 11);
      endings.push_back(RecordsText(sink.records, f.home.Path()));
      // No work file and no private folder is left beside the (stopped) book.
      auto left = plat::fs::ListDir(f.home.Path() + "/book/" + OutputFolder(kind));
      ASSERT_TRUE(left.has_value());
      for (const auto& e : *left) EXPECT_EQ(e.name.find(".building-"), std::string::npos) << e.name;
    }
    EXPECT_EQ(endings[0], endings[1]);
  }
}
