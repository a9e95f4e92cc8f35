// The reason a build job gives with its error record (Text2), for each way it cannot start,
// and the output folders that are links, which no job writes through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <stop_token>
#include <vector>

#include "book_engine/builders/chm/chm_builder.h"
#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/builders/tidy/tidy_job.h"
#include "book_engine/builders/txt/txt_builder.h"
#include "platform/fs/fs.h"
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
  std::u8string reason;
  bool jar = false;
};

std::string GoodProject(const std::string& dir, CBookSettings& s) {
  plat::fs::MakeDirs(dir + "/b_files");
  qt_test::WriteAll(dir + "/b_files/1.txt", "text");
  s.BookFileName = "book";
  build_test::WriteProject(dir + "/b.proj", s, {Chapter("one", "b_files\\1.txt")});
  return dir + "/b.proj";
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
      {"a file where the TXT folder goes",
       [](const std::string& d, CBookSettings& s) {
         qt_test::WriteAll(d + "/txt", "x");
         return GoodProject(d, s);
       },
       false, BUILD_ERR_JAR_CREATE, u8"目录不存在。"},
      {"a file where the CHM folder goes",
       [](const std::string& d, CBookSettings& s) {
         qt_test::WriteAll(d + "/chm", "x");
         return GoodProject(d, s);
       },
       true, BUILD_ERR_JAR_CREATE, u8"目录不存在。"},
      {"a file where the JAR folder goes",
       [](const std::string& d, CBookSettings& s) {
         qt_test::WriteAll(d + "/jar", "x");
         return GoodProject(d, s);
       },
       false, BUILD_ERR_JAR_CREATE, u8"目录不存在。", true},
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
    EXPECT_EQ(last.Text2, G(c.reason));
    EXPECT_TRUE(run.stop_requested());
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

TEST(BuildErrors, PlantedLinkAtAnOutputFolderIsRefused) {
  enum class Job { Jar, Chm, Txt, Tidy };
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
    const int result = c.job == Job::Jar   ? BuildJar(*MakeJarModule(0), s, &sink, run)
                       : c.job == Job::Chm ? RunJob(BuildJobKind::Chm, s, &sink, run)
                       : c.job == Job::Txt ? RunJob(BuildJobKind::Txt, s, &sink, run)
                                           : RunJob(BuildJobKind::Tidy, s, &sink, run);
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
