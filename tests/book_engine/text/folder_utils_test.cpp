/*
 * Checks path splitting, safe file names, folder creation, path types and folder deletion. The GBK
 * test sends the same byte strings through the string helpers first and then through the file
 * system, so both have to agree on which bytes are separators. The folder tests build a small tree
 * with symbolic links in it, make their calls and then look at what is on disk. Each test works
 * under its own temporary folder, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <unistd.h>


#include "book_engine/text/field_string.h"
#include "book_engine/text/folder_utils.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

using namespace book;

using qt_test::G;

namespace {

// Both names go through OsPath because symlink is a raw system call. The target need not exist,
// which is how the dangling link further down is made.
bool MakeLink(const std::string& target, const std::string& link) {
  return ::symlink(plat::fs::OsPath(target).c_str(), plat::fs::OsPath(link).c_str()) == 0;
}

}  // namespace

// 誠 is D5 5C and 東 is 96 7C: their second bytes equal '\\' and '|'.
TEST(GbkPaths, SecondBytesAreNeverSeparators) {
  const std::string cheng = G(u8"誠"), dong = G(u8"東");
  // The bytes are pinned first: the table proves something only if the conversion really yields
  // second bytes 5C and 7C.
  ASSERT_EQ(cheng, qt_test::Hex("D5 5C"));
  ASSERT_EQ(dong, qt_test::Hex("96 7C"));
  struct Case {
    std::string path;
    std::string dir, file;  // GetDriveDir, CPathSplit::GetFileName
    std::string safe;       // MakeSafeFileName of the path
    std::string field1;     // CFieldString field 1 at '|' (byte by byte)
  } cases[] = {
      {cheng, "", cheng, cheng, ""},
      {"a\\" + cheng, "a\\", cheng, "a_" + cheng, ""},
      {cheng + "\\" + dong + ".txt", cheng + "\\", dong + ".txt", cheng + "_" + dong + ".txt",
       ".txt"},  // the second byte of 東 splits a CFieldString, which works on bytes
      {dong + "|x", "", dong + "|x", dong + "_x", ""},
      {"C:" + dong + "/" + cheng, "C:" + dong + "/", cheng, "C_" + dong + "_" + cheng, "/" + cheng},
  };
  for (const auto& c : cases) {
    CPathSplit s(c.path);
    EXPECT_EQ(GetDriveDir(c.path), c.dir) << qt_test::ToHex(c.path);
    EXPECT_EQ(s.GetFileName(), c.file) << qt_test::ToHex(c.path);
    EXPECT_EQ(MakeSafeFileName(c.path), c.safe) << qt_test::ToHex(c.path);
    EXPECT_EQ(CFieldString(c.path).GetField(1, '|'), c.field1) << qt_test::ToHex(c.path);
  }
  // The bytes are 96 7C 7C 78. Cutting at each 7C gives 96, an empty field and x, so x is field 2
  // and not field 1.
  EXPECT_EQ(CFieldString(dong + "|x").GetField(2, '|'), "x");

  // Folders made from such names: the trailing 0x5C of 誠 is part of the name.
  plat::fs::TempDir root("quillo-gbk");
  struct Dir { std::string given, made; } dirs[] = {
      {cheng, cheng},
      {cheng + "\\", cheng},
      {dong + "\\" + cheng + "/", dong + "/" + cheng},
      {cheng + "2\\\\//", cheng + "2"},
  };
  // The name given may end in several slashes of either kind, and the folder is still found under
  // the plain name.
  for (const auto& d : dirs) {
    EXPECT_EQ(CreateDirectoryTree(root.Path() + "/" + d.given), 1) << qt_test::ToHex(d.given);
    EXPECT_EQ(GetPathType(root.Path() + "/" + d.made), -1) << qt_test::ToHex(d.made);
  }
  // Had 5C been taken as a separator, a folder named by the lone first byte D5 would stand here.
  EXPECT_FALSE(plat::fs::Exists(root.Path() + "/" + qt_test::Hex("D5")));
}

TEST(Folders, CreateTreeAndPathTypes) {
  plat::fs::TempDir root("quillo-dirs");
  std::string file = root.Join("file.txt");
  qt_test::WriteAll(file, "x");
  ASSERT_TRUE(MakeLink(root.Join("gone"), root.Join("dangling")));
  // Taken before the calls, so that the comparison at the end shows that none of them moved the
  // process to another folder.
  std::string cwd = GetCurrentDir();

  EXPECT_EQ(CreateDirectoryTree(root.Path() + "\\x\\y\\z\\"), 1);
  EXPECT_TRUE(plat::fs::IsDir(root.Join("x/y/z")));
  EXPECT_EQ(CreateDirectoryTree(root.Join("x/y")), 1);       // already there
  EXPECT_EQ(CreateDirectoryTree(file), 0);                    // a file of that name
  EXPECT_EQ(CreateDirectoryTree(root.Join("file.txt/sub")), 0);
  EXPECT_EQ(CreateDirectoryTree("C:\\"), 1);
  EXPECT_EQ(CreateDirectoryTree(""), 1);

  // The type is 1 for an entry that is no folder, -1 for a folder and 0 when nothing is there. The
  // dangling link gives 1: the link itself counts, though its target is missing.
  struct Case { std::string path; int type, isDir; } cases[] = {
      {file, 1, 0}, {root.Path(), -1, 1}, {root.Join("x/y/"), -1, 1},
      {root.Join("missing"), 0, 0}, {root.Join("dangling"), 1, 0}, {"/", -1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPathType(c.path), c.type) << c.path;
    EXPECT_EQ(IsDirectory(c.path), c.isDir) << c.path;
  }
  EXPECT_EQ(GetCurrentDir(), cwd);
  EXPECT_EQ(GetModuleDir().back(), '/');
}

TEST(Folders, DeleteRemovesLinksNeverTheirTargets) {
  plat::fs::TempDir root("quillo-del");
  std::string outside = root.Join("outside");
  ASSERT_TRUE(plat::fs::MakeDirs(outside + "/keep"));
  qt_test::WriteAll(outside + "/keep/precious.txt", "p");
  std::string build = root.Join("build");
  ASSERT_TRUE(plat::fs::MakeDirs(build + "/sub"));
  qt_test::WriteAll(build + "/sub/a.txt", "a");
  // A recursive delete that followed this link would empty the outside folder.
  ASSERT_TRUE(MakeLink(outside, build + "/sub/link-to-outside"));
  ASSERT_TRUE(MakeLink(outside + "/keep/precious.txt", build + "/file-link"));

  EXPECT_EQ(DeleteDirectory(build + "\\"), 1);
  EXPECT_FALSE(plat::fs::Exists(build));
  EXPECT_EQ(qt_test::ReadAll(outside + "/keep/precious.txt"), "p");

  // The folder given may itself be a link: the link goes, the folder it names stays.
  ASSERT_TRUE(MakeLink(outside, root.Join("alias")));
  EXPECT_EQ(DeleteDirectory(root.Join("alias")), 1);
  EXPECT_FALSE(plat::fs::IsLink(root.Join("alias")));
  EXPECT_TRUE(plat::fs::IsFile(outside + "/keep/precious.txt"));

  EXPECT_EQ(DeleteDirectory(root.Join("missing")), 0);
  if (::geteuid() != 0) {  // permissions do not bind root
    std::string locked = root.Join("locked");
    ASSERT_TRUE(plat::fs::MakeDirs(locked + "/ro"));
    qt_test::WriteAll(locked + "/ro/f.txt", "f");
    // Mode 0500 lets the folder be listed but not changed, so f.txt cannot be removed from it.
    // Mode 0700 is set again afterwards so that the folder can be cleaned up.
    ASSERT_EQ(::chmod(plat::fs::OsPath(locked + "/ro").c_str(), 0500), 0);
    EXPECT_EQ(DeleteDirectory(locked), 0);  // a failure is reported, not swallowed
    ::chmod(plat::fs::OsPath(locked + "/ro").c_str(), 0700);
  }
}
