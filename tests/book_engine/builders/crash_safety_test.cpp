// Crash safety of the writers: a child process that writes a project, QuConfig.ini, the
// registry store, a TXT book and a JAR book over and over, in two versions by turns, is
// killed at random points. Each file is then the old or the new one, never a mix, and no
// temporary file is left. A file-size limit stands in for a full disk: every writer
// reports failure and keeps the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "book_engine/builders/book_clock.h"
#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/builders/txt/txt_builder.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/settings/settings_store.h"
#include "platform/registry/registry.h"
#include "platform/zip/zip.h"
#include "tests/support/test_support.h"

using namespace book;

namespace {

constexpr int kKillPoints = 100;

int RunTxt(const CBookSettings& s) {
  BuildParams params;
  params.Settings = s;
  return RunBuildJob(BuildJobKind::Txt, params);
}

int BuildJarOn(CJarBuilder& module, CBookSettings& s) {
  BuildReporter rep(nullptr, {});
  return module.BuildJarBook(s, rep);
}

std::string_view OneArchiveForEveryReader(int) {
  static const std::string archive = [] {
    plat::zip::ZipWriter w;
    w.CreateInMemory();
    for (const auto& m : JarModules()) {
      std::string cls = m.MainClass;
      for (char& c : cls)
        if (c == '.') c = '/';
      w.AddFromMemory(cls + ".class", "\xCA\xFE\xBA\xBE main class");
    }
    w.Close();
    return w.Memory();
  }();
  return archive;
}

class Writers {
 public:
  explicit Writers(std::string home) : home_(std::move(home)) {}

  // Writes every file in version v (0 or 1); the writers that reported success, one bit each.
  int Write(int v) const {
    CBookSettings s = Settings(v);
    ChapterList chapters;
    for (int i = 1; i <= 3; ++i) {
      ChapterItem c;
      c.Title = "Chapter " + std::to_string(i);
      c.FileName = "ch/" + std::to_string(i) + ".txt";
      chapters.push_back(c);
    }
    int ok = 0;
    if (CProjectFile().WriteProject(s.ProjectPath, s, chapters) == 1) ok |= 1;
    CSettingsStore store;
    store.ConfigIni = home_ + "/QuConfig.ini";
    if (store.SaveConfig(s)) ok |= 2;
    if (plat::registry::SetString("HKLM\\Software\\QuilloJar", "Book", s.Intro)) ok |= 4;
    if (RunTxt(s) == 0) ok |= 8;
    std::unique_ptr<CJarBuilder> jar = MakeJarModule(0);
    jar->TemplateSource = &OneArchiveForEveryReader;
    if (BuildJarOn(*jar, s) == 0) ok |= 16;
    return ok;
  }

  // Every file below the home folder but the chapters, with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> out;
    Collect(home_, "", out);
    return out;
  }

 private:
  CBookSettings Settings(int v) const {
    CBookSettings s;
    s.ProjectPath = home_ + "/book.proj";
    s.BookTitle = v ? "Second" : "First";
    s.BookFileName = "book";
    s.SavePath = v ? "/second/" : "/first/";
    s.JarLength = 6000;  // several jars
    s.Intro.assign(v ? 300000 : 200000, v ? 'b' : 'a');  // large enough to be cut by a kill
    return s;
  }

  static void Collect(const std::string& dir, const std::string& rel, std::map<std::string, std::string>& out) {
    auto list = plat::fs::ListDir(dir);
    if (!list) return;
    for (const auto& e : *list) {
      const std::string path = dir + "/" + e.name, name = rel + e.name;
      if (name == "ch") continue;
      if (e.kind == plat::fs::Kind::Dir) Collect(path, name + "/", out);
      else out[name] = Content(path);
    }
  }

  // A file's bytes; for an archive, its entries' names and bytes (entry times follow the
  // clock), or a mark when it cannot be read whole.
  static std::string Content(const std::string& path) {
    const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
    if (ext != ".zip" && ext != ".jar") return qt_test::ReadAll(path);
    plat::zip::ZipReader zip;
    if (!zip.Open(path)) return "<not a whole archive>";
    std::string out;
    for (std::size_t i = 0; i < zip.Entries().size(); ++i) {
      std::string data;
      if (!zip.ExtractToMemory(i, data, 1 << 24)) return "<damaged entry>";
      out += zip.Entries()[i].name + '\0' + std::to_string(data.size()) + '\0' + data;
    }
    return out;
  }

  std::string home_;
};

class CrashSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBookClock([] { return std::time_t{1700000000}; });
    plat::fs::MakeDirs(home.Join("ch"));
    plat::fs::MakeDirs(home.Join("tmp"));
    for (int i = 1; i <= 3; ++i) {
      std::string text;
      for (int k = 0; k < 400; ++k) text += std::to_string(i * 100000 + k * 7919) + " line\r\n";
      qt_test::WriteAll(home.Join("ch/" + std::to_string(i) + ".txt"), text);
    }
  }
  void TearDown() override { SetBookClock({}); }

  qt_test::TestHome home;
  qt_test::ScopedEnv settingsHome{"QUILLO_HOME", home.Join("settings")};
  qt_test::ScopedEnv tmp{"TMPDIR", home.Join("tmp")};
  Writers writers{home.Path()};
};

// The files of one version: the project, QuConfig.ini, the registry store, the TXT book
// and the JAR book's jars and descriptors.
bool SameFiles(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b,
               const std::string& prefix) {
  auto pick = [&](const std::map<std::string, std::string>& m) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : m)
      if (k.compare(0, prefix.size(), prefix) == 0) out[k] = v;
    return out;
  };
  return pick(a) == pick(b);
}

}  // namespace

TEST_F(CrashSafety, KilledWritersLeaveTheOldOrTheNewFile) {
  ASSERT_EQ(writers.Write(0), 31);
  const auto first = writers.Files();
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(writers.Write(1), 31);
  const auto roundTime = std::chrono::steady_clock::now() - t0;
  const auto second = writers.Files();
  ASSERT_GE(first.size(), 6u);

  std::mt19937 random(20261217);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(roundTime).count() * 2 + 1;
  for (int point = 0; point < kKillPoints; ++point) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int k = 0;; ++k) writers.Write(k % 2);
    }
    // The kill point: a moment chosen at random within two rounds of writing.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % span));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const auto now = writers.Files();
    std::vector<std::string> left;
    for (const auto& [name, bytes] : now) {
      // What a killed JAR build leaves: its private folder beside the book, which the
      // next build removes.
      if (name.rfind("jar/.book.building-", 0) == 0) continue;
      auto a = first.find(name), b = second.find(name);
      if (a == first.end() && b == second.end()) {
        // A kill in the moment between naming the new file and renaming it into place leaves
        // it under its hidden name; the next writer of that file removes it (checked below).
        if (name.find("/.") == std::string::npos && name[0] != '.') left.push_back(name);
        else if (name.find(".tmp.") == std::string::npos) left.push_back(name);
        continue;
      }
      if (name.rfind("jar/", 0) == 0) continue;  // the JAR book is checked as a whole below
      EXPECT_TRUE((a != first.end() && a->second == bytes) || (b != second.end() && b->second == bytes))
          << name << " is neither the old nor the new file (kill point " << point << ")";
    }
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front() << " (kill point " << point << ")";
    EXPECT_TRUE(SameFiles(now, first, "jar/book/") || SameFiles(now, second, "jar/book/"))
        << "the JAR book is a mix (kill point " << point << ")";
  }
  // The next build removes what killed builds left beside the book, and the next write of a
  // file what killed writers left beside it.
  ASSERT_EQ(writers.Write(0), 31);
  EXPECT_TRUE(writers.Files() == first);
}

TEST_F(CrashSafety, FullDiskKeepsEveryOldFile) {
  ASSERT_EQ(writers.Write(0), 31);
  const auto first = writers.Files();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64, 64};  // no file may grow past 64 bytes
    ::setrlimit(RLIMIT_FSIZE, &limit);
    _exit(writers.Write(1));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "writers that reported success on a full disk (bits: project 1, "
                                       "QuConfig.ini 2, registry 4, TXT 8, JAR 16)";
  EXPECT_TRUE(writers.Files() == first) << "an old file changed";
}
