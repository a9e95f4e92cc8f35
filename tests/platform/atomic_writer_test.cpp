// Replacing a file: the old file or the whole new one, never a mix, with the old file's
// permissions; a writer that gives up or is killed leaves the old file and (where the file
// system offers unnamed files) nothing else.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fs/atomic_writer.h"
#include "platform/fs/fs.h"
#include "tests/support/test_support.h"

using namespace plat::fs;

namespace {

struct TempCase {
  const char* name;
  AtomicWriter::Temp temp;
};
const TempCase kTemps[] = {{"auto", AtomicWriter::Temp::Auto}, {"named", AtomicWriter::Temp::Named}};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(OsPath(path).c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(AtomicWriter, ReplacesKeepsModeAndLeavesNothing) {
  for (const auto& c : kTemps) {
    SCOPED_TRACE(c.name);
    TempDir t;
    const std::string f = t.Join(qt_test::G(u8"章节.txt"));
    qt_test::WriteAll(f, "old");
    ASSERT_EQ(::chmod(OsPath(f).c_str(), 0640), 0);

    AtomicWriter w;
    ASSERT_TRUE(w.Open(f, c.temp)) << w.Error();
    ASSERT_TRUE(w.Write("new "));
    ASSERT_TRUE(w.Write(std::string(100000, 'x')));
    EXPECT_EQ(qt_test::ReadAll(f), "old");  // nothing shows before Commit
    ASSERT_TRUE(w.Commit()) << w.Error();
    EXPECT_EQ(qt_test::ReadAll(f), "new " + std::string(100000, 'x'));
    EXPECT_EQ(ModeOf(f), 0640u);
    EXPECT_EQ(ListDir(t.Path())->size(), 1u);

    // Given up: the old file stays, and no temporary file.
    ASSERT_TRUE(w.Open(f, c.temp));
    ASSERT_TRUE(w.Write("half"));
    w.Abort();
    {
      AtomicWriter dropped;
      ASSERT_TRUE(dropped.Open(f, c.temp));
      ASSERT_TRUE(dropped.Write("half"));
    }
    EXPECT_EQ(qt_test::ReadAll(f).substr(0, 4), "new ");
    EXPECT_EQ(ListDir(t.Path())->size(), 1u);

    // A failure reported through the stream keeps the old file too.
    ASSERT_TRUE(w.Open(f, c.temp));
    w.Fail("cannot write the directory");
    EXPECT_FALSE(w.Commit());
    EXPECT_EQ(w.Error(), "cannot write the directory");
    EXPECT_EQ(qt_test::ReadAll(f).substr(0, 4), "new ");
    EXPECT_EQ(ListDir(t.Path())->size(), 1u);

    // A new file gets 0666 less the umask, which reading did not change.
    const mode_t mask = ProcessUmask();
    ASSERT_TRUE(WriteFileAtomic(t.Join("fresh"), "1"));
    EXPECT_EQ(ModeOf(t.Join("fresh")), 0666u & ~mask);
    mode_t now = ::umask(mask);
    EXPECT_EQ(now, mask);
  }
}

// A link at the target: an output replaces the link and never writes the file it points
// to (a planted link cannot aim a writer at the user's files); a settings file is written
// through its link chain (relative and absolute) to the target, and the links stay.
TEST(AtomicWriter, ALinkIsReplacedOrWrittenThroughAsAsked) {
  TempDir t;
  const std::string victim = t.Join("victim"), out = t.Join("out"), conf = t.Join("conf.ini");
  qt_test::WriteAll(victim, "mine");
  ASSERT_EQ(::chmod(OsPath(victim).c_str(), 0600), 0);
  ASSERT_EQ(::symlink(victim.c_str(), out.c_str()), 0);
  ASSERT_TRUE(WriteFileAtomic(out, "written"));
  EXPECT_EQ(qt_test::ReadAll(victim), "mine");
  EXPECT_FALSE(IsLink(out));
  EXPECT_EQ(qt_test::ReadAll(out), "written");
  EXPECT_EQ(ModeOf(out), 0666u & ~ProcessUmask()) << "the link's target lends no mode";

  ASSERT_TRUE(MakeDir(t.Join("dots")));
  const std::string real = t.Join("dots/conf.ini");
  qt_test::WriteAll(real, "old");
  ASSERT_EQ(::chmod(OsPath(real).c_str(), 0600), 0);
  ASSERT_EQ(::symlink("dots/middle", conf.c_str()), 0);       // relative, to another link
  ASSERT_EQ(::symlink(real.c_str(), t.Join("dots/middle").c_str()), 0);  // absolute
  for (const auto& c : kTemps) {
    AtomicWriter w;
    ASSERT_TRUE(w.Open(conf, c.temp, AtomicWriter::FinalLink::Follow)) << c.name;
    ASSERT_TRUE(w.Write(std::string("new ") + c.name));
    ASSERT_TRUE(w.Commit()) << w.Error();
    EXPECT_TRUE(IsLink(conf) && IsLink(t.Join("dots/middle"))) << c.name;
    EXPECT_EQ(qt_test::ReadAll(real), std::string("new ") + c.name);
    EXPECT_EQ(ModeOf(real), 0600u);
  }
  EXPECT_TRUE(WriteFileAtomicThroughLink(t.Join("plain.ini"), "x")) << "no link: a plain file";
  // A loop of links cannot be resolved: the write fails and nothing changes.
  ASSERT_EQ(::symlink("loop2", t.Join("loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", t.Join("loop2").c_str()), 0);
  std::string err;
  EXPECT_FALSE(WriteFileAtomicThroughLink(t.Join("loop1"), "x", &err));
  EXPECT_FALSE(err.empty());
}

// A writer killed in the middle of its writing: the old file is intact and, with an
// unnamed temporary file, nothing is left behind.
TEST(AtomicWriter, KilledWriterLeavesOldFileAndNoTemporary) {
  TempDir t;
  const std::string f = t.Join("book.proj");
  qt_test::WriteAll(f, "old project");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    AtomicWriter w;
    if (!w.Open(f) || !w.Write(std::string(1 << 20, 'n')) || !w.Stream().Flush()) ::_exit(3);
    char unnamed = w.Unnamed() ? 'u' : 'n';
    if (::write(ready[1], &unnamed, 1) != 1) ::_exit(4);
    for (;;) ::pause();  // killed here, mid-way
  }
  ::close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 30000), 1) << "the writer did not get going";
  char unnamed = 0;
  ASSERT_EQ(::read(ready[0], &unnamed, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(qt_test::ReadAll(f), "old project");
  if (unnamed != 'u') GTEST_SKIP() << "this file system has no unnamed files; a named temporary file stays";
  auto list = ListDir(t.Path());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "book.proj");
}
