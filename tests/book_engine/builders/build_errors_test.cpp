// The reason a build job gives with its error record (Text2), for each way it cannot start.
#include <gtest/gtest.h>

#include <functional>

#include "book_engine/builders/chm/chm_builder.h"
#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/builders/txt/txt_builder.h"
#include "platform/fs/fs.h"
#include "tests/book_engine/builders/build_test_util.h"

using namespace book;

using build_test::Chapter;
using build_test::RecordingSink;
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
    std::atomic<int> run{1};
    const int result = c.jar   ? MakeJarModule(0)->BuildJarBook(s, &sink, WM_BUILD_PROGRESS, &run)
                       : c.chm ? BuildChmBook(s, &sink, WM_BUILD_PROGRESS, &run)
                               : BuildTxtBook(s, &sink, WM_BUILD_PROGRESS, &run);
    EXPECT_EQ(result, c.code);
    ASSERT_FALSE(sink.records.empty());
    const BuildProgress& last = sink.records.back();
    EXPECT_EQ(last.Code, BUILD_ERROR);
    EXPECT_EQ(last.Value1, c.code);
    EXPECT_EQ(last.Text2, G(c.reason));
    EXPECT_EQ(run.load(), 0);
  }
}

}  // namespace
