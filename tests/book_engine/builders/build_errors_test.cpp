// The reason a build job gives with its error record (Text2), for each way it cannot start,
// and the output folders that are links, which no job writes through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <vector>

#include "book_engine/builders/build_output.h"
#include "book_engine/builders/chm/chm_builder.h"
#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/builders/jar/jar_formats.h"
#include "book_engine/builders/tidy/tidy_job.h"
#include "book_engine/builders/txt/txt_builder.h"
#include "book_engine/project_model/held_project.h"
#include "platform/fs/fs.h"
#include "platform/zip/zip.h"
#include "tests/book_engine/builders/build_test_util.h"

using namespace book;

using build_test::BuildJar;
using build_test::Chapter;
using build_test::RecordingSink;
using build_test::RunJob;
using qt_test::G;

namespace {

struct ErrorCase {
  const char* name;
  // Prepares the folder dir and returns the project path the job is started for.
  std::function<std::string(const std::string& dir, CBookSettings& settings)> setUp;
  bool chm;  // the CHM job, else the TXT job (or the JAR one)
  int code;
  std::u8string reason;  // "{dir}" stands for the folder
  bool jar = false;
  std::u8string path = {};  // Text1 inside the folder, when it is checked
};

std::string GoodProject(const std::string& dir, CBookSettings& s, const std::string& book = "book") {
  plat::fs::MakeDirs(dir + "/b_files");
  qt_test::WriteAll(dir + "/b_files/1.txt", "text");
  s.BookFileName = book;
  build_test::WriteProject(dir + "/b.proj", s, {Chapter("one", "b_files\\1.txt")});
  return dir + "/b.proj";
}

// text with "{dir}" replaced by dir.
std::string WithDir(std::string text, const std::string& dir) {
  if (const std::size_t at = text.find("{dir}"); at != std::string::npos) text.replace(at, 5, dir);
  return text;
}

// The set-up of a good project with a file at path (inside the folder, its folders made).
std::function<std::string(const std::string&, CBookSettings&)> FileAt(std::string path) {
  return [path](const std::string& d, CBookSettings& s) {
    plat::fs::MakeDirs(d + "/" + path.substr(0, path.rfind('/') + 1));
    qt_test::WriteAll(d + "/" + path, "x");
    return GoodProject(d, s);
  };
}

TEST(BuildErrors, TheErrorRecordSaysWhy) {
  std::string manyLines = "[HREFURL_BEGIN]\n";
  for (int k = 0; k <= 200000; ++k) manyLines += "a\n";
  manyLines += "[HREFURL_END]\n";

  const ErrorCase cases[] = {
      {"no project file", [](const std::string& d, CBookSettings&) { return d + "/none.proj"; }, false,
       BUILD_ERR_PROJECT_MISSING, u8"工程文件不存在。"},
      {"a damaged project file",
       [](const std::string& d, CBookSettings&) {
         qt_test::WriteAll(d + "/bad.proj", "Quillo damaged");
         return d + "/bad.proj";
       },
       true, BUILD_ERR_PROJECT_MISSING, u8"工程文件已经损坏(记录的位置或长度超出文件)。"},
      {"a text project with too many lines",
       [&](const std::string& d, CBookSettings&) {
         qt_test::WriteAll(d + "/long.proj", manyLines);
         return d + "/long.proj";
       },
       false, BUILD_ERR_PROJECT_MISSING, u8"一个段落的行数超过了上限。"},
      {"a damaged package",
       [](const std::string& d, CBookSettings&) {
         qt_test::WriteAll(d + "/p.qupak", "PK\x03\x04 not an archive");
         return d + "/p.qupak";
       },
       false, BUILD_ERR_PROJECT_MISSING, u8"工程包已经损坏，不能读出其中的index.ppr。"},
      {"a file where the TXT folder goes", FileAt("txt"), false, BUILD_ERR_JAR_CREATE, u8"{dir}/txt 是一个文件，不是目录。"},
      {"a file where the CHM folder goes", FileAt("chm"), true, BUILD_ERR_JAR_CREATE, u8"{dir}/chm 是一个文件，不是目录。"},
      {"a file where the JAR folder goes", FileAt("jar"), false, BUILD_ERR_JAR_CREATE, u8"{dir}/jar 是一个文件，不是目录。",
       true},
      {"a file where the TXT book's folder goes", FileAt("txt/book"), false, BUILD_ERR_JAR_CREATE,
       u8"{dir}/txt/book 是一个文件，不是目录。"},
      {"a file where the CHM book's folder goes", FileAt("chm/book"), true, BUILD_ERR_JAR_CREATE,
       u8"{dir}/chm/book 是一个文件，不是目录。"},
      {"a file where the JAR book's folder goes", FileAt("jar/book"), false, BUILD_ERR_JAR_CREATE,
       u8"{dir}/jar/book 是一个文件，不是目录。", true},
      {"a folder where the TXT book's archive goes",
       [](const std::string& d, CBookSettings& s) {
         plat::fs::MakeDirs(d + "/txt/" + G(u8"茶园小说") + "/" + G(u8"茶园小说.zip"));
         return GoodProject(d, s, G(u8"茶园小说"));
       },
       false, BUILD_ERR_JAR_CREATE, u8"已经有一个同名的目录。", false, u8"txt/茶园小说/茶园小说.zip"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    qt_test::TestHome home;
    const std::string dir = home.Path() + "/books";
    plat::fs::MakeDirs(dir);
    CBookSettings s;
    s.ProjectPath = c.setUp(dir, s);
    RecordingSink sink;
    std::stop_source run;
    const int result = c.jar   ? BuildJar(*MakeJarModule(0), s, &sink, run)
                       : c.chm ? RunJob(BuildJobKind::Chm, s, &sink, run)
                               : RunJob(BuildJobKind::Txt, s, &sink, run);
    EXPECT_EQ(result, c.code);
    ASSERT_FALSE(sink.records.empty());
    const BuildProgress& last = sink.records.back();
    EXPECT_EQ(last.Code, BUILD_ERROR);
    EXPECT_EQ(last.Value1, c.code);
    EXPECT_EQ(qt_test::U(last.Text2), qt_test::U(WithDir(G(c.reason), dir)));
    if (!c.path.empty()) {
      EXPECT_EQ(qt_test::U(last.Text1), qt_test::U(dir + "/" + G(c.path)));
    }
    EXPECT_TRUE(run.stop_requested());
  }
}

// A reader archive for the JAR job: every module's main class, and a class of bigClassBytes
// random bytes when asked for.
std::string ReaderArchive(std::size_t bigClassBytes = 0) {
  plat::zip::ZipWriter w;
  w.CreateInMemory();
  for (const auto& m : JarModules()) {
    std::string cls = m.MainClass;
    for (char& ch : cls)
      if (ch == '.') ch = '/';
    w.AddFromMemory(cls + ".class", "\xCA\xFE\xBA\xBE");
  }
  if (bigClassBytes) {
    std::mt19937 rng(7);
    std::string bytes(bigClassBytes, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    w.AddFromMemory("big.class", bytes);
  }
  w.Close();
  return w.Memory();
}

// Random two-byte characters that no archive squeezes much: chars of them (GBK).
std::string Noise(std::size_t chars, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out;
  for (std::size_t k = 0; k < chars; ++k) {
    out += static_cast<char>(0xB0 + rng() % 40);
    out += static_cast<char>(0xA1 + rng() % 94);
  }
  return out;
}

// A write at the book itself that the system refuses (a full disk; here a file-size limit,
// in a child process) ends the build at once with error 17, naming the book's file as the
// user's text and saying why in Chinese: the JAR book's jar when it is opened (its reader
// program alone passes the limit), when a chapter is written into it or when it is closed;
// the TXT book's archive when a chapter is added or when it is closed. No chapter is warned
// of, nothing is finished, and no book is put in place.
TEST(BuildErrors, AWriteThatFailsAtTheBookItselfSaysWhy) {
  const struct {
    const char* name;
    bool jar;                   // else the TXT book
    std::size_t readerBytes;    // an incompressible class in the reader program (JAR)
    std::size_t chapterChars;   // each of the three chapters: random characters
    rlim_t limit;
    int added;                  // chapters added (BUILD_FILE_ADDED records) before the failure
  } cases[] = {
      {"the jar cannot be opened", true, 400 << 10, 100, 128 << 10, 0},
      {"a chapter cannot be written into the jar", true, 0, 100000, 128 << 10, 1},
      {"the jar cannot be closed", true, 0, 2000, 4 << 10, 3},
      {"a chapter cannot be added to the archive", false, 0, 100000, 128 << 10, 1},
      {"the archive cannot be closed", false, 0, 2000, 4 << 10, 4},  // the closing record too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qt_test::TestHome home;
    const std::string dir = home.Path() + "/books", name = G(u8"茶园");
    plat::fs::MakeDirs(dir + "/b_files");
    ChapterList chapters;
    for (unsigned k = 1; k <= 3; ++k) {
      const std::string file = "b_files/" + std::to_string(k) + ".txt";
      qt_test::WriteAll(dir + "/" + file, Noise(c.chapterChars, k));
      chapters.push_back(Chapter(std::to_string(k), file));
    }
    CBookSettings s;
    s.BookFileName = name;
    s.JarLength = 0;  // no jar size limit: nothing is cut, so no work file is kept
    s = build_test::WriteProject(dir + "/b.proj", s, chapters);
    static std::string reader;
    reader = ReaderArchive(c.readerBytes);

    const build_test::LimitedRun run = build_test::RunUnderFileSizeLimit(c.limit, [&](IBuildProgressSink& sink) {
      if (!c.jar) return RunJob(BuildJobKind::Txt, s, &sink);
      std::unique_ptr<CJarBuilder> jar = MakeJarModule(0);
      jar->TemplateSource = [](int) { return std::string_view(reader); };
      return BuildJar(*jar, s, &sink);
    });
    const std::string book = dir + (c.jar ? "/jar/" + name + "/" + name + "_01.jar" : "/txt/" + name + "/" + name + ".zip");
    EXPECT_EQ(run.result, BUILD_ERR_JAR_CREATE);
    ASSERT_FALSE(run.records.empty());
    const BuildProgress& last = run.records.back();
    EXPECT_EQ(last.Code, BUILD_ERROR);
    EXPECT_EQ(last.Value1, BUILD_ERR_JAR_CREATE);
    EXPECT_EQ(qt_test::U(last.Text1), qt_test::U(book));
    EXPECT_EQ(qt_test::U(last.Text2), "文件太大。");
    int added = 0;
    for (const BuildProgress& r : run.records) {
      added += r.Code == BUILD_FILE_ADDED;
      EXPECT_NE(r.Code, BUILD_WARNING) << "a write that failed is no chapter's warning";
      EXPECT_NE(r.Code, BUILD_FINISHED);
    }
    EXPECT_EQ(added, c.added) << "where the write failed";
    EXPECT_FALSE(plat::fs::Exists(book)) << "no book is put in place";
  }
}

// A link planted at a job's output folder (the kind folder or the book's own; the tidy job's
// chapter and backup folders) is not followed: the job ends with its error record, which
// names the link, and nothing is written into the link's target.
// Every path under folder, with '/' (links not followed).
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> out;
  if (auto entries = plat::fs::ListDir(folder)) {
    for (const auto& e : *entries) {
      out.push_back(e.name);
      if (e.kind == plat::fs::Kind::Dir && !e.isLink)
        for (const std::string& inner : Tree(folder + "/" + e.name)) out.push_back(e.name + "/" + inner);
    }
  }
  return out;
}

// The four jobs that make or enter output folders.
enum class Job { Jar, Chm, Txt, Tidy };

// Runs job on s; the JAR job takes its reader archives from templates (null: the usual ones).
int RunCase(Job job, CBookSettings& s, RecordingSink& sink, std::stop_source& run,
            std::string_view (*templates)(int) = nullptr) {
  if (job != Job::Jar)
    return RunJob(job == Job::Chm ? BuildJobKind::Chm : job == Job::Txt ? BuildJobKind::Txt : BuildJobKind::Tidy, s,
                  &sink, run);
  std::unique_ptr<CJarBuilder> jar = MakeJarModule(0);
  if (templates) jar->TemplateSource = templates;
  return BuildJar(*jar, s, &sink, run);
}

TEST(BuildErrors, PlantedLinkAtAnOutputFolderIsRefused) {
  const struct {
    Job job;
    const char* link;  // inside the project's folder
  } cases[] = {
      {Job::Jar, "jar"},  {Job::Jar, "jar/book"},  {Job::Chm, "chm"},       {Job::Chm, "chm/book"},
      {Job::Txt, "txt"},  {Job::Txt, "txt/book"},  {Job::Tidy, "b_files"}, {Job::Tidy, "b_files/bak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    qt_test::TestHome home;
    const std::string dir = home.Path() + "/books", target = home.Path() + "/target";
    plat::fs::MakeDirs(dir);
    plat::fs::MakeDirs(target);
    CBookSettings s;
    s.FixText = 1;
    s.ProjectPath = GoodProject(dir, s);
    const std::string link = dir + "/" + c.link;
    if (c.job == Job::Tidy && std::string(c.link) == "b_files") {
      // The chapter folder itself: its chapter now lies in the target.
      ASSERT_TRUE(plat::fs::Rename(dir + "/b_files", target + "/b_files"));
      ASSERT_EQ(::symlink((target + "/b_files").c_str(), link.c_str()), 0);
    } else {
      plat::fs::MakeDirs(plat::fs::ToSlashes(link).substr(0, link.rfind('/')));
      ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    }
    const std::vector<std::string> before = Tree(target);
    RecordingSink sink;
    std::stop_source run;
    const int result = RunCase(c.job, s, sink, run);
    EXPECT_EQ(result, BUILD_ERR_JAR_CREATE);
    ASSERT_FALSE(sink.records.empty());
    const BuildProgress& last = sink.records.back();
    EXPECT_EQ(last.Code, BUILD_ERROR);
    EXPECT_EQ(last.Value1, BUILD_ERR_JAR_CREATE);
    EXPECT_EQ(qt_test::U(last.Text2), qt_test::U(link) + " 是一个链接，不会写入");
    EXPECT_EQ(Tree(target), before) << "nothing is written into the link's target";
    EXPECT_TRUE(plat::fs::IsLink(link));
  }
}

// Every file under folder with its bytes, and every folder, with '/' (links not followed).
std::vector<std::string> TreeWithBytes(const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& name : Tree(folder)) {
    std::string data;
    out.push_back(plat::fs::IsLink(folder + "/" + name)       ? name + "@"
                  : plat::fs::ReadFile(folder + "/" + name, data) ? name + "=" + data
                                                                  : name + "/");
  }
  return out;
}

// The JAR job's reader archive.
std::string_view SwapTestTemplates(int) {
  static const std::string archive = ReaderArchive();
  return archive;
}

// An output folder that passed its check is used through the descriptor the check opened:
// when it (or the kind folder above it) is moved aside right after the check and a link to
// the user's folder takes its name, no job writes, replaces or removes anything there. The
// work stays in the folder that was checked. A book's last record names it by its path: the
// job ends with its error record naming the link where the finished book would take the
// link's place, or where the book's path now leads through the link (查看成果 would open the
// user's folder); a finished record names the book where it is.
TEST(BuildErrors, ALinkSwappedInAfterTheCheckIsNotFollowed) {
  const struct {
    Job job;
    const char* swapped;  // inside the project's folder: moved to swapped + ".moved", a link put there
    int deleteHhp;
    const char* made;  // where the output is then (inside the project's folder); null: nowhere
    bool finished;     // the job finishes, else it fails
  } cases[] = {
      {Job::Jar, "jar", 1, "jar.moved/book/book_01.jar", false},
      {Job::Jar, "jar/book", 1, nullptr, false},
      {Job::Chm, "chm", 1, "chm.moved/book.chm", false},
      {Job::Chm, "chm/book", 1, "chm/book.chm", true},
      {Job::Chm, "chm/book", 0, nullptr, false},
      {Job::Txt, "txt", 1, "txt.moved/book/book.zip", false},
      {Job::Txt, "txt/book", 1, "txt/book.moved/book.zip", false},
      {Job::Tidy, "b_files", 1, "b_files.moved/bak/b.proj", false},
      {Job::Tidy, "b_files/bak", 1, "b_files/bak.moved/b.proj", true},
  };
  // Where the tidy job's backup of the chapter is, and the chapter itself, by the swapped folder:
  // both hold the checked folder's chapter ("text"), never the user's file of that name.
  const std::map<std::string, std::vector<std::string>> tidyChapter = {
      {"b_files", {"b_files.moved/bak/1.txt", "b_files.moved/1.txt"}},
      {"b_files/bak", {"b_files/bak.moved/1.txt", "b_files/1.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.swapped << ", DeleteHhp " << c.deleteHhp);
    qt_test::TestHome home;
    const std::string dir = home.Path() + "/books", target = home.Path() + "/user";
    for (const char* name : {"1.txt", "book.zip", "book.chm", "b.proj", "book/1.txt", "book/book.zip",
                             "book/book_01.jar", "bak/1.txt", "files/001.htm"}) {
      plat::fs::MakeDirs(target + "/" + std::string(name).substr(0, std::string(name).rfind('/') + 1));
      qt_test::WriteAll(target + "/" + name, std::string("the user's ") + name);
    }
    CBookSettings s;
    s.FixText = 1;
    s.DeleteHhp = c.deleteHhp;
    s.ProjectPath = GoodProject(dir, s);
    const std::string swapped = dir + "/" + c.swapped;
    ASSERT_TRUE(plat::fs::MakeDirs(swapped));  // an earlier build's folder
    int checks = 0;
    SetOutputCheckedHook([&](const std::string&) {
      ++checks;
      ASSERT_TRUE(plat::fs::Rename(swapped, swapped + ".moved"));
      ASSERT_EQ(::symlink(plat::fs::OsPath(target).c_str(), plat::fs::OsPath(swapped).c_str()), 0);
    });
    struct Unhook {
      ~Unhook() { SetOutputCheckedHook(nullptr); }
    } unhook;
    const std::vector<std::string> before = TreeWithBytes(target);
    RecordingSink sink;
    std::stop_source run;
    const int result = RunCase(c.job, s, sink, run, &SwapTestTemplates);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(TreeWithBytes(target), before) << "nothing in the user's folder is written, replaced or removed";
    EXPECT_TRUE(plat::fs::IsLink(swapped));
    ASSERT_FALSE(sink.records.empty());
    const BuildProgress& last = sink.records.back();
    if (c.made) {
      EXPECT_TRUE(plat::fs::Exists(dir + "/" + c.made)) << "the output is in the folder that was checked";
    }
    if (c.finished) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(last.Code, BUILD_FINISHED) << qt_test::U(last.Text2);
      if (c.job != Job::Tidy) {
        // The book the record names (its file, or the folder it is in) is the one made.
        const std::string made = dir + "/" + c.made;
        const std::string named = last.Text2.empty() ? last.Text1 + made.substr(made.rfind('/')) : last.Text2;
        struct stat a {}, b {};
        ASSERT_EQ(::stat(plat::fs::OsPath(named).c_str(), &a), 0) << qt_test::U(named);
        ASSERT_EQ(::stat(plat::fs::OsPath(made).c_str(), &b), 0);
        EXPECT_TRUE(a.st_dev == b.st_dev && a.st_ino == b.st_ino) << qt_test::U(named) << " is not the book made";
      } else {
        for (const std::string& chapter : tidyChapter.at(c.swapped)) {
          std::string data;
          EXPECT_TRUE(plat::fs::ReadFile(dir + "/" + chapter, data)) << chapter;
          EXPECT_EQ(data, "text") << chapter << ": the chapter the check found, not the user's file";
        }
      }
    } else {
      EXPECT_EQ(result, BUILD_ERR_JAR_CREATE);
      EXPECT_EQ(last.Code, BUILD_ERROR);
      EXPECT_EQ(qt_test::U(last.Text2), qt_test::U(swapped) + " 是一个链接，不会写入");
    }
  }
}

// The project's own folder is held from the job's read of the project to its last write:
// when it is moved aside after the read and a link to another folder of the user's (another
// project with its books) takes its name, every job still works in the folder it read the
// project from, reads the chapters there, and writes, replaces and removes nothing in the
// other folder. The swap comes right after the read, before the output folders are
// made, or at the job's first record.
TEST(BuildErrors, TheProjectsFolderSwappedForALinkAfterTheReadIsNotFollowed) {
  enum class Seam { Read, FirstRecord };
  const struct {
    Job job;
    const char* made;  // the output, inside the moved project folder
  } jobs[] = {{Job::Jar, "jar/book/book_01.jar"},
              {Job::Chm, "chm/book.chm"},
              {Job::Txt, "txt/book/book.zip"},
              {Job::Tidy, "b_files/bak/b.proj"}};
  for (const auto& j : jobs) {
    for (const Seam seam : {Seam::Read, Seam::FirstRecord}) {
      SCOPED_TRACE(testing::Message() << j.made << (seam == Seam::Read ? ", after the read" : ", at the first record"));
      qt_test::TestHome home;
      const std::string dir = home.Path() + "/books", moved = dir + ".moved", other = home.Path() + "/other";
      CBookSettings s;
      s.FixText = 1;
      plat::fs::MakeDirs(dir);
      s.ProjectPath = GoodProject(dir, s);
      // The other folder: another project of the same names, with its books.
      plat::fs::MakeDirs(other);
      CBookSettings o;
      GoodProject(other, o);
      for (const char* name : {"b_files/1.txt", "b_files/bak/b.proj", "jar/book/book_01.jar", "chm/book.chm",
                               "chm/book/files/1.htm", "txt/book/book.zip"}) {
        plat::fs::MakeDirs(other + "/" + std::string(name).substr(0, std::string(name).rfind('/')));
        qt_test::WriteAll(other + "/" + name, std::string("the user's ") + name);
      }
      const std::vector<std::string> before = TreeWithBytes(other);
      int swaps = 0;
      auto swap = [&] {
        if (swaps != 0) return;
        ++swaps;
        ASSERT_TRUE(plat::fs::Rename(dir, moved));
        ASSERT_EQ(::symlink(plat::fs::OsPath(other).c_str(), plat::fs::OsPath(dir).c_str()), 0);
      };
      if (seam == Seam::Read) {
        SetProjectStepHook([&](ProjectStep step, const std::string&) {
          if (step == ProjectStep::Read) swap();
        });
      }
      struct Unhook {
        ~Unhook() { SetProjectStepHook(nullptr); }
      } unhook;
      RecordingSink sink;
      if (seam == Seam::FirstRecord) sink.onRecord = [&](const BuildProgress&) { swap(); };
      std::stop_source run;
      const int result = RunCase(j.job, s, sink, run, &SwapTestTemplates);
      EXPECT_EQ(swaps, 1);
      EXPECT_EQ(TreeWithBytes(other), before) << "nothing in the other folder is written, replaced or removed";
      // The output is made where the project was read; the path the last record would name
      // leads into the other folder now, so the job ends naming the link, as for any output
      // folder swapped after its check (查看成果 never opens the other folder).
      EXPECT_EQ(result, BUILD_ERR_JAR_CREATE);
      ASSERT_FALSE(sink.records.empty());
      EXPECT_EQ(sink.records.back().Code, BUILD_ERROR);
      EXPECT_EQ(qt_test::U(sink.records.back().Text2), qt_test::U(dir) + " 是一个链接，不会写入");
      EXPECT_TRUE(plat::fs::IsFile(moved + "/" + j.made)) << "the output is in the folder the project was read from";
      // The chapter is the project's own, read in the folder the project was read from.
      if (j.job == Job::Txt) {
        plat::zip::ZipReader zip;
        ASSERT_TRUE(zip.Open(moved + "/" + j.made));
        bool found = false;
        for (std::size_t k = 0; k < zip.Entries().size(); ++k) {
          std::string data;
          ASSERT_TRUE(zip.ExtractToMemory(k, data, 1u << 20));
          found = found || data.compare(0, 4, "text") == 0;
          EXPECT_EQ(data.find("the user's"), std::string::npos) << "an entry holds the other folder's chapter";
        }
        EXPECT_TRUE(found) << "the project's chapter is in the book";
      }
      if (j.job == Job::Tidy) {
        EXPECT_EQ(qt_test::ReadAll(moved + "/b_files/1.txt"), "text");
        CBookSettings r;
        r.ProjectPath = moved + "/b.proj";
        ChapterList rewritten;
        ASSERT_EQ(r.LoadProject(rewritten), 1);
        ASSERT_EQ(rewritten.size(), 1u);
        EXPECT_EQ(rewritten[0].LockFlags, LOCK_EDIT | LOCK_DOWNLOAD) << "the project it read is the one rewritten";
      }
    }
  }
}

// Whatever escapes a job (here: the receiver fails on the job's first record, once or every
// time) ends it the one way: one error record 17 naming the file it was writing (the
// project before it writes one), the stop requested and the final message with 17; nothing
// leaves the runner.
TEST(BuildErrors, WhatEscapesAJobEndsItWithItsErrorRecord) {
  struct FailingSink : RecordingSink {
    void OnBuildFinal(int result) override { finals.push_back(result); }
    std::vector<int> finals;
  };
  const struct {
    BuildJobKind kind;
    const char* writing;  // inside the project's folder; empty: the project file
  } cases[] = {{BuildJobKind::Jar, ""}, {BuildJobKind::Chm, "chm/book.chm"}, {BuildJobKind::Txt, "txt/book/book.zip"},
               {BuildJobKind::Tidy, ""}};
  for (const auto& c : cases) {
    for (bool everyTime : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << (everyTime ? ", every time" : ", once"));
      qt_test::TestHome home;
      const std::string dir = home.Path() + "/books";
      plat::fs::MakeDirs(dir);
      CBookSettings s;
      s.ProjectPath = GoodProject(dir, s);
      FailingSink sink;
      int failures = 0;
      sink.onRecord = [&](const BuildProgress&) {
        if (everyTime || failures++ == 0) throw std::runtime_error("the receiver failed");
      };
      std::stop_source run;
      int result = -1;
      EXPECT_NO_THROW(result = RunJob(c.kind, s, &sink, run));
      EXPECT_EQ(result, BUILD_ERR_JAR_CREATE);
      EXPECT_TRUE(run.stop_requested());
      ASSERT_EQ(sink.Codes(), (std::vector<int>{BUILD_START, BUILD_ERROR}));
      const BuildProgress& last = sink.records.back();
      EXPECT_EQ(last.Value1, BUILD_ERR_JAR_CREATE);
      EXPECT_EQ(last.Value2, 0);
      EXPECT_EQ(last.Text1, *c.writing ? dir + "/" + c.writing : s.ProjectPath);
      EXPECT_EQ(last.Text2, "");
      EXPECT_EQ(sink.finals, std::vector<int>{BUILD_ERR_JAR_CREATE});
    }
  }
}

}  // namespace
