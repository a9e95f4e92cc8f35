#include "platform/handoff/handoff.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

namespace {

// Every test works in a temporary folder of its own, given to the module as $TMPDIR.
class HandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    saved_ = old ? old : "";
    hadTmp_ = old != nullptr;
    ::setenv("TMPDIR", root_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_)
      ::setenv("TMPDIR", saved_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  plat::fs::TempDir root_{"handoff-test"};
  std::string saved_;
  bool hadTmp_ = false;
};

TEST_F(HandoffTest, WritesAPrivateFileThatOnlyItsReaderMayRemove) {
  const std::string path = plat::handoff::Write("TomeCaskTmp.index", "[ROOT]\r\n");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(qt_test::ReadAll(path), "[ROOT]\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Two hand-offs never share a file.
  const std::string second = plat::handoff::Write("TomeCaskTmp.index", "x");
  EXPECT_NE(second, path);
  EXPECT_TRUE(plat::handoff::IsHandoffFile(path));
  EXPECT_TRUE(plat::handoff::Remove(path));
  EXPECT_FALSE(plat::fs::Exists(path));
  EXPECT_FALSE(plat::fs::Exists(path.substr(0, path.rfind('/'))));
  EXPECT_TRUE(plat::handoff::Remove(second));
}

TEST_F(HandoffTest, OtherFilesAreNotHandOffFiles) {
  const std::string own = root_.Join("list.index");  // a user's own index file
  qt_test::WriteAll(own, "x");
  const std::string real = plat::handoff::Write("TomeCaskTmp.index", "x");
  const std::string folder = real.substr(0, real.rfind('/'));
  // A folder of the right name but open to others.
  const std::string loose = root_.Join("quillo-handoff-AAAAAA");
  plat::fs::MakeDirs(loose);
  ::chmod(loose.c_str(), 0755);
  qt_test::WriteAll(loose + "/TomeCaskTmp.index", "x");
  // A link planted in a real hand-off folder.
  ASSERT_EQ(::symlink(own.c_str(), (folder + "/planted.index").c_str()), 0);
  for (const std::string& p : {own, loose + "/TomeCaskTmp.index", folder + "/planted.index", folder,
                               std::string("TomeCaskTmp.index"), folder + "/../list.index"}) {
    EXPECT_FALSE(plat::handoff::IsHandoffFile(p)) << p;
    EXPECT_FALSE(plat::handoff::Remove(p)) << p;
  }
  EXPECT_TRUE(plat::fs::Exists(own));
  EXPECT_TRUE(plat::fs::Exists(loose + "/TomeCaskTmp.index"));
}

// Why a hand-off file could not be written reaches the user (the add-on's tooltip, the page
// download's message): in Chinese, naming the temporary folder, never the system's English.
TEST_F(HandoffTest, SaysInChineseWhyNoFileWasWritten) {
  const std::string file = root_.Join("plain-file");
  qt_test::WriteAll(file, "x");
  struct Case {
    std::string tmpdir;
    const char8_t* reason;
  } cases[] = {
      {root_.Join("missing"), u8"目录不存在。"},
      {file, u8"{tmpdir} 是一个文件，不是目录。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    std::string error;
    EXPECT_TRUE(plat::handoff::Write("TomeCaskTmp.index", "x", &error).empty());
    std::string reason = qt_test::G(c.reason);
    if (const std::size_t at = reason.find("{tmpdir}"); at != std::string::npos) reason.replace(at, 8, c.tmpdir);
    EXPECT_EQ(error, qt_test::G(u8"无法在临时目录 ") + c.tmpdir + qt_test::G(u8" 中建立私有目录：") + reason)
        << qt_test::U(error);
  }
}

TEST_F(HandoffTest, RefusesNamesWithAFolderPart) {
  std::string error;
  for (const char* name : {"", ".", "..", "../x.index", "a/b.index"}) {
    EXPECT_TRUE(plat::handoff::Write(name, "x", &error).empty()) << name;
    EXPECT_FALSE(error.empty());
  }
}

// However $TMPDIR is spelt, a hand-off file is its reader's own: "/tmp/", "/tmp//" and a
// path that names its folder with doubled slashes all mean the same file.
TEST_F(HandoffTest, SlashesInTheTemporaryFolderDoNotHideAHandOff) {
  for (const std::string& spelling : {root_.Path() + "/", root_.Path() + "//"}) {
    ::setenv("TMPDIR", spelling.c_str(), 1);
    const std::string path = plat::handoff::Write("TomeCaskTmp.index", "x");
    ASSERT_FALSE(path.empty()) << spelling;
    EXPECT_EQ(path.find("//"), std::string::npos) << path;
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string doubled = folder.substr(0, folder.rfind('/')) + "//" + folder.substr(folder.rfind('/') + 1) +
                                "/" + path.substr(path.rfind('/') + 1);
    EXPECT_TRUE(plat::handoff::IsHandoffFile(doubled)) << doubled;
    EXPECT_TRUE(plat::handoff::Remove(doubled)) << doubled;
    EXPECT_FALSE(plat::fs::Exists(folder)) << folder;
  }
}

}  // namespace
