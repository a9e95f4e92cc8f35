#include "platform/fs/held_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs/atomic_writer.h"
#include "platform/fs/fs.h"
#include "platform/zip/zip.h"
#include "tests/support/test_support.h"

using namespace plat::fs;
using qt_test::G;

namespace {

// Every name under folder, a text file's with its bytes ("name=bytes"), folders as "name/"
// and links as "name@" (not followed).
std::vector<std::string> Snapshot(const std::string& folder, const std::string& prefix = "") {
  std::vector<std::string> out;
  if (auto entries = ListDir(folder)) {
    for (const auto& e : *entries) {
      const std::string path = folder + "/" + e.name;
      if (e.isLink) {
        out.push_back(prefix + e.name + "@");
      } else if (e.kind == Kind::Dir) {
        out.push_back(prefix + e.name + "/");
        for (const std::string& inner : Snapshot(path, prefix + e.name + "/")) out.push_back(inner);
      } else if (e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".txt") == 0) {
        std::string data;
        ReadFile(path, data);
        out.push_back(prefix + e.name + "=" + data);
      } else {
        out.push_back(prefix + e.name);
      }
    }
  }
  return out;
}

}  // namespace

// A folder held by its check is used through its descriptor: once it is moved aside and a
// link to the user's folder takes its name, every operation still works in the folder that
// was checked, and the user's folder (with files of the same names) is neither written nor
// emptied.
TEST(HeldFolder, ALinkSwappedInAfterTheCheckChangesNothing) {
  TempDir t;
  ASSERT_TRUE(t.Ok());
  const std::string base = t.Path() + "/base", user = t.Path() + "/user";
  ASSERT_TRUE(MakeDirs(user + "/sub"));
  for (const char* name : {"a.txt", "b.txt", "gone.txt", "book.zip", "sub/x.txt"})
    qt_test::WriteAll(user + "/" + name, std::string("user's ") + name);
  HeldFolder parent, book;
  ASSERT_TRUE(MakeDirsNoFollow(base, G(u8"out/書"), true, nullptr, &book, &parent));
  ASSERT_TRUE(parent.Ok());
  ASSERT_TRUE(book.Ok());
  EXPECT_EQ(book.Shown(), base + G(u8"/out/書"));
  for (const char* name : {"b.txt", "gone.txt"}) qt_test::WriteAll(base + G(u8"/out/書/") + name, "mine");
  ASSERT_TRUE(MakeDirs(base + G(u8"/out/書/sub")));

  // The checked folders move away; links to the user's folder take their names.
  ASSERT_TRUE(Rename(base + "/out", base + "/moved"));
  ASSERT_EQ(::symlink(OsPath(user).c_str(), OsPath(base + "/out").c_str()), 0);
  ASSERT_EQ(::symlink(OsPath(user).c_str(), OsPath(base + G(u8"/moved/書2")).c_str()), 0);
  const std::vector<std::string> before = Snapshot(user);

  EXPECT_TRUE(book.WriteFileAtomic("a.txt", "new"));
  AtomicWriter w;
  ASSERT_TRUE(w.Open(book, "c.txt"));
  ASSERT_TRUE(w.Write("c") && w.Commit());
  plat::zip::ZipWriter zip;
  ASSERT_TRUE(zip.Create(book, "book.zip"));
  ASSERT_TRUE(zip.AddFromMemory("x.txt", "x") && zip.Close());
  EXPECT_TRUE(WriteFileAtomic(book.PathOf("d.txt"), "d"));
  EXPECT_TRUE(book.Rename("b.txt", "e.txt"));
  EXPECT_TRUE(book.Unlink("gone.txt"));
  EXPECT_TRUE(book.RemoveTree("sub"));
  EXPECT_TRUE(book.Enter("new", true).Ok());
  std::string priv;
  ASSERT_TRUE(parent.MakePrivate(".p-", &priv));
  EXPECT_EQ(priv.size(), 9u);
  EXPECT_TRUE(parent.Enter(priv, false).WriteFileAtomic("p.txt", "p"));
  ASSERT_TRUE(parent.Enter("old", true).Ok());
  EXPECT_TRUE(parent.Exchange(priv, "old"));
  EXPECT_TRUE(parent.RemoveTree(priv));
  // A link met inside the held folder is not entered, and is removed itself.
  errno = 0;
  EXPECT_FALSE(parent.Enter(G(u8"書2"), true).Ok());
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(parent.RemoveTree(G(u8"書2")));

  EXPECT_EQ(Snapshot(user), before) << "the user's folder is untouched";
  EXPECT_TRUE(IsLink(base + "/out"));
  EXPECT_EQ(Snapshot(base + "/moved"),
            (std::vector<std::string>{"old/", "old/p.txt=p", G(u8"書/"), G(u8"書/a.txt=new"), G(u8"書/book.zip"), G(u8"書/c.txt=c"),
                                      G(u8"書/d.txt=d"), G(u8"書/e.txt=mine"), G(u8"書/new/")}))
      << "the work stayed in the folders that were checked";
}

// A name is one part; what stands in the way of entering a folder says so in errno. A
// folder still to be made is not held, its parent is.
TEST(HeldFolder, EnterRefusesLinksFilesAndPathsAndTellsWhy) {
  TempDir t;
  ASSERT_TRUE(t.Ok());
  HeldFolder root = HeldFolder::Open(t.Path());
  ASSERT_TRUE(root.Ok());
  qt_test::WriteAll(t.Join("file"), "x");
  ASSERT_EQ(::symlink("/tmp", OsPath(t.Join("link")).c_str()), 0);
  const struct {
    const char* name;
    bool make;
    int err;
  } cases[] = {{"link", true, ELOOP}, {"file", true, ENOTDIR}, {"missing", false, ENOENT}, {"..", true, EINVAL},
               {"a/b", true, EINVAL}, {"", true, EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    EXPECT_FALSE(root.Enter(c.name, c.make).Ok());
    EXPECT_EQ(errno, c.err);
  }
  EXPECT_FALSE(root.WriteFileAtomic("../escape", "x"));
  EXPECT_FALSE(Exists(t.Path() + "/../escape"));

  HeldFolder parent, last;
  ASSERT_TRUE(MakeDirsNoFollow(t.Path(), "kind/book", false, nullptr, &last, &parent));
  EXPECT_TRUE(parent.Ok());
  EXPECT_FALSE(last.Ok());
  EXPECT_FALSE(Exists(t.Join("kind/book")));
  std::string link;
  EXPECT_FALSE(MakeDirsNoFollow(t.Path(), "link/book", true, &link, &last, &parent));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(link, t.Join("link"));
}
