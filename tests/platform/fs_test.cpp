#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fs/atomic_writer.h"
#include "platform/fs/file_stamp.h"
#include "platform/fs/fs.h"
#include "platform/fs/held_folder.h"
#include "tests/support/test_support.h"

using namespace plat::fs;
using qt_test::G;

TEST(Fs, GbkPathsReachTheDiskAsUtf8) {
  TempDir t;
  ASSERT_TRUE(t.Ok());
  std::string dir = t.Path() + G(u8"\\誠書");  // D5 5C: its second byte is not a separator
  ASSERT_TRUE(MakeDirs(dir + "\\sub"));
  qt_test::WriteAll(dir + "\\sub\\a.txt", "x");
  struct stat st;
  EXPECT_EQ(::stat((OsPath(t.Path()) + "/誠書/sub/a.txt").c_str(), &st), 0);
  auto list = ListDir(t.Path());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, G(u8"誠書"));
}

// The last separator of a path is found, cut and added by characters: the 0x5C that ends
// 忠誠 is part of the name.
TEST(Fs, PathEndsAreTrimmedAndExtendedByCharacters) {
  for (const std::string& name : qt_test::NamesEndingInBackslashByte()) {
    SCOPED_TRACE(qt_test::ToHex(name));
    ASSERT_EQ(name.back(), '\\');
    const std::string dir = "a\\" + name;
    struct Case {
      std::string path;
      bool endsWithSeparator;
      std::string stripped, withSlash, withBackslash;
    } cases[] = {
        {dir, false, dir, dir + "/", dir + "\\"},
        {dir + "\\", true, dir, dir + "\\", dir + "\\"},
        {dir + "/\\//", true, dir, dir + "/\\//", dir + "/\\//"},
        {name, false, name, name + "/", name + "\\"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(qt_test::ToHex(c.path));
      EXPECT_EQ(EndsWithSeparator(c.path), c.endsWithSeparator);
      EXPECT_EQ(StripTrailingSeparators(c.path), c.stripped);
      EXPECT_EQ(WithTrailingSeparator(c.path), c.withSlash);
      EXPECT_EQ(WithTrailingSeparator(c.path, '\\'), c.withBackslash);
    }
  }
  EXPECT_EQ(StripTrailingSeparators("/\\/"), "");
  EXPECT_EQ(WithTrailingSeparator(""), "/");
  EXPECT_FALSE(EndsWithSeparator(""));
}

TEST(Fs, AtomicWriteKeepsOldFileOnFailure) {
  TempDir t;
  std::string f = t.Join("p.bin");
  qt_test::WriteAll(f, "old");
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(OsPath(t.Path()).c_str(), 0500), 0);
    EXPECT_FALSE(WriteFileAtomic(f, "new"));
    ::chmod(OsPath(t.Path()).c_str(), 0700);
    EXPECT_EQ(qt_test::ReadAll(f), "old");
  }
  // A target inside a missing folder fails too and leaves nothing behind.
  EXPECT_FALSE(WriteFileAtomic(t.Join("missing/x.bin"), "new"));
  AtomicWriter w;
  ASSERT_TRUE(w.Open(f));
  ASSERT_TRUE(w.Write("half"));
  w.Abort();
  EXPECT_EQ(qt_test::ReadAll(f), "old");
  EXPECT_EQ(ListDir(t.Path())->size(), 1u);
}

// A tree of a few files and one folder of many (removed on several threads when asked),
// with links among them to files and folders outside that must survive.
TEST(RemoveTree, RemovesEverythingOnAnyNumberOfThreadsAndNeverFollowsLinks) {
  for (unsigned threads : {1u, 4u, 0u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    TempDir keep, t;
    qt_test::WriteAll(keep.Join("precious"), "1");
    ASSERT_TRUE(MakeDirs(t.Join("a/b")));
    ASSERT_TRUE(MakeDirs(t.Join("a/many/deeper")));
    qt_test::WriteAll(t.Join("a/b/f"), "1");
    qt_test::WriteAll(t.Join("a/many/deeper/g"), "1");
    for (int k = 0; k < 700; ++k) qt_test::WriteAll(t.Join("a/many/" + std::to_string(k) + ".htm"), "page");
    ASSERT_EQ(::symlink(OsPath(keep.Path()).c_str(), OsPath(t.Join("a/link")).c_str()), 0);
    ASSERT_EQ(::symlink(OsPath(keep.Path()).c_str(), OsPath(t.Join("a/many/folder-link")).c_str()), 0);
    ASSERT_EQ(::symlink(OsPath(keep.Join("precious")).c_str(), OsPath(t.Join("a/many/file-link")).c_str()), 0);
    EXPECT_TRUE(RemoveTree(t.Join("a"), threads));
    EXPECT_FALSE(Exists(t.Join("a")));
    EXPECT_TRUE(IsFile(keep.Join("precious")));
    EXPECT_EQ(ListDir(keep.Path())->size(), 1u);
    EXPECT_FALSE(RemoveTree(t.Join("a"), threads));  // nothing there: nothing removed
  }
}

// A tree far deeper than a walk that recurses, or holds a descriptor per level, could take,
// with a link to a folder outside at its bottom: removed whole by path and in a held folder,
// with a few descriptors free, and the link's target stays.
TEST(RemoveTree, TakesATreeOfAnyDepthWithFewDescriptors) {
  constexpr int kDepth = 30000;
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held folder" : "path");
    TempDir keep, t("quillo-deep", qt_test::MemoryTempParent());
    qt_test::WriteAll(keep.Join("precious"), "1");
    ASSERT_TRUE(qt_test::MakeDeepTree(t.Join("deep"), kDepth));
    ASSERT_EQ(::symlink(OsPath(keep.Path()).c_str(), OsPath(t.Join("deep/d/d/link")).c_str()), 0);
    const HeldFolder folder = HeldFolder::Open(t.Path());
    bool removed;
    {
      const qt_test::ScopedOpenFileLimit few(16);
      ASSERT_TRUE(few.Set());
      removed = held ? folder.RemoveTree("deep", 0) : RemoveTree(t.Join("deep"), 4);
    }
    EXPECT_TRUE(removed);
    EXPECT_FALSE(Exists(t.Join("deep")));
    EXPECT_TRUE(IsFile(keep.Join("precious")));
  }
}

TEST(Fs, ReadFileBoundsTheSize) {
  TempDir t;
  qt_test::WriteAll(t.Join("f"), std::string(100, 'x'));
  std::string out = "unchanged";
  EXPECT_FALSE(ReadFile(t.Join("f"), out, 99));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(ReadFile(t.Join("f"), out, 100));
  EXPECT_EQ(out.size(), 100u);
  EXPECT_FALSE(ReadFile(t.Path(), out));  // a folder is not a file
  // A file whose size says nothing (the system's own, size 0) is read to its end, up to the bound.
  EXPECT_TRUE(ReadFile("/proc/self/status", out));
  EXPECT_NE(out.find("Pid:"), std::string::npos);
  EXPECT_TRUE(ReadFile("/proc/self/status", out, 10));
  EXPECT_EQ(out.size(), 10u);
}

// Whole-file reads take regular files only: a pipe without a writer or a device named where
// a file is expected (a chapter file of a project, say) fails at once instead of waiting or
// reading without end. Run in a child process that an alarm ends should a read wait.
TEST(Fs, ReadsRefusePipesAndDevices) {
  TempDir t;
  std::string fifo = t.Join(G(u8"管道"));
  ASSERT_EQ(::mkfifo(OsPath(fifo).c_str(), 0600), 0);
  struct Case { const char* name; std::string path; } cases[] = {{"pipe", fifo}, {"device", "/dev/zero"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          ::alarm(10);
          std::string out = "unchanged";
          std::string prefix = out;
          File f;
          bool refused = !ReadFile(c.path, out, 1u << 20) && !ReadPrefix(c.path, 6, prefix) && !f.Open(c.path, "rb");
          std::_Exit(refused && out == "unchanged" && prefix == "unchanged" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  qt_test::WriteAll(t.Join("f"), "regular");
  std::string out;
  EXPECT_TRUE(ReadFile(t.Join("f"), out));
  EXPECT_EQ(out, "regular");
  File w;
  EXPECT_TRUE(w.Open("/dev/null", "wb"));  // writing to a device is unchanged
}

// The reasons that the user reads when a write fails; the cases the file system cannot be made
// to give here (a full disk, a read-only disk) by their numbers.
TEST(WriteFailureReason, SaysWhatStoppedTheWrite) {
  struct Case {
    int errnum;
    const char8_t* want;
  } cases[] = {
      {ENOSPC, u8"磁盘空间不足。"},
      {EDQUOT, u8"磁盘空间不足。"},
      {EACCES, u8"没有写入这个目录的权限(目录是只读的)。"},
      {EROFS, u8"磁盘是只读的。"},
      {ENOENT, u8"目录不存在。"},
      {EIO, u8"磁盘或设备出错(输入/输出错误)。"},
      {EMFILE, u8"打开的文件过多。"},
      {ENAMETOOLONG, u8"路径或文件名过长。"},
      {EXDEV, u8"写入失败(系统错误号 18)。"},
      {0, u8"写入失败。"},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteFailureReason(c.errnum), G(c.want)) << c.errnum;
}

// A folder that cannot be made because a file stands where it, or a folder above it, goes:
// the reason names that file (a link to a file too), not "目录不存在。". Without a file in the
// way the reason is the error number's.
TEST(FolderFailureReason, NamesTheFileInTheWay) {
  TempDir t;
  ASSERT_TRUE(t.Ok());
  const std::string file = t.Join(G(u8"书")), link = t.Join("link");
  qt_test::WriteAll(file, "x");
  ASSERT_EQ(::symlink(OsPath(file).c_str(), OsPath(link).c_str()), 0);
  const std::string inTheWay = qt_test::U(file) + " 是一个文件，不是目录。";
  struct Case {
    std::string path;
    int errnum;
    std::string want;  // UTF-8
  } cases[] = {
      {file, ENOTDIR, inTheWay},
      {file + "/a/b", ENOTDIR, inTheWay},
      {file + "\\a\\", EEXIST, inTheWay},
      {link + "/a", ENOTDIR, qt_test::U(link) + " 是一个文件，不是目录。"},
      {t.Join("missing/a"), ENOENT, "目录不存在。"},
      {t.Join("missing/a"), ENOTDIR, "目录不存在。"},
      {t.Path(), EACCES, "没有写入这个目录的权限(目录是只读的)。"},
  };
  for (const Case& c : cases) EXPECT_EQ(qt_test::U(FolderFailureReason(c.path, c.errnum)), c.want) << qt_test::U(c.path);
}

// A stamp tells a file apart from any rewrite of it, also one of the same size within the
// same second (the time alone would miss it); a file that is not there has none.
TEST(FileStamp, TellsAnyRewriteApart) {
  TempDir t;
  ASSERT_TRUE(t.Ok());
  const std::string path = t.Path() + "/p.proj";
  EXPECT_FALSE(FileStamp::Take(path));
  qt_test::WriteAll(path, "abcd");
  ASSERT_TRUE(SetModTime(path, 1000000));
  const auto first = FileStamp::Take(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(FileStamp::Take(path), first);
  qt_test::WriteAll(path, "abce");
  ASSERT_TRUE(SetModTime(path, 1000000));
  EXPECT_NE(FileStamp::Take(path), first);
}

// The user reads every reason in Chinese: no number the system knows gives its English text
// (which the reasons were once followed by, "写入失败: Input/output error").
TEST(WriteFailureReason, NoReasonIsTheSystemsEnglish) {
  for (int errnum = 1; errnum < 134; ++errnum) {
    for (const std::string& reason : {WriteFailureReason(errnum), ReadFailureReason(errnum)}) {
      EXPECT_EQ(reason.find(std::strerror(errnum)), std::string::npos) << errnum << ": " << qt_test::U(reason);
      EXPECT_TRUE(std::none_of(reason.begin(), reason.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
          << errnum << ": " << qt_test::U(reason);
    }
  }
}
