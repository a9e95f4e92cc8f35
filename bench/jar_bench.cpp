// The JAR phone book of a generated project of 2,000 chapters and about 10 MB of GBK text,
// built without a size limit, with the formatting rules off and with a typical scheme of
// ten rules, beside `zip -6` packing the same phone-text entries. Peak memory of a build
// (the highest number of heap bytes in use during the build, C++ allocations counted by
// this program's operator new) is given for the same 10 MB cut into 500 and into 2,000
// chapters.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/peer_ratio.h"
#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/project_files/project_file.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "resources/bin_resources.h"

using namespace book;

extern char** environ;

// Heap bytes in use by C++ allocations, and their high-water mark.
static std::atomic<long long> g_heapNow{0}, g_heapPeak{0};

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  long long now = g_heapNow += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_heapPeak.load();
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_heapNow -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr std::size_t kBookBytes = 10u << 20;

// Chapter text: lines of common characters with punctuation and a few ASCII words.
std::string ChapterText(std::mt19937& rng, std::size_t bytes) {
  static const std::string chars = plat::text::Utf8ToGbk(
      "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定"
      "行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些"
      "然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无");
  static const std::string punct = plat::text::Utf8ToGbk("，。！？：；“”");
  std::string out;
  while (out.size() < bytes) {
    std::string line = plat::text::Utf8ToGbk("　　");
    int n = 20 + static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      std::size_t c = (rng() % (chars.size() / 2)) * 2;
      line.append(chars, c, 2);
      if (rng() % 9 == 0) line.append(punct, (rng() % (punct.size() / 2)) * 2, 2);
      if (rng() % 40 == 0) line += " Quillo ";
    }
    out += line + "\r\n";
  }
  return out;
}

struct Project {
  plat::fs::TempDir dir{"quillo-jar-bench"};
  std::string path, rulesPath;  // the project without and with formatting rules
  std::vector<std::string> phoneFiles;  // the phone texts of the chapters, for zip
};

std::vector<FixRule> TypicalScheme() {
  std::vector<FixRule> rules;
  for (int id : {105, 107, 108, 110, 116, 113, 161, 162, 169, 117}) {
    FixRule r;
    r.ID = id;
    rules.push_back(r);
  }
  return rules;
}

// A project of `chapters` chapters sharing kBookBytes, made once per size.
Project& GetProject(int chapters) {
  static std::map<int, std::unique_ptr<Project>> made;
  auto& slot = made[chapters];
  if (slot) return *slot;
  slot = std::make_unique<Project>();
  Project& p = *slot;
  std::mt19937 rng(7);
  CBookSettings s;
  s.BookTitle = plat::text::Utf8ToGbk("长篇小说");
  s.BookFileName = "bench";
  s.Rules = TypicalScheme();
  ChapterList list;
  plat::fs::MakeDirs(p.dir.Join("ch"));
  plat::fs::MakeDirs(p.dir.Join("phone"));
  CJarEBookModule encoder;
  for (int i = 1; i <= chapters; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ch/%05d.txt", i);
    std::string text = ChapterText(rng, kBookBytes / static_cast<std::size_t>(chapters));
    plat::fs::File f;
    if (!f.Open(p.dir.Join(name), "wb") || !f.Write(text) || !f.Close()) std::abort();
    ChapterItem c;
    c.Title = plat::text::Utf8ToGbk("第") + std::to_string(i) + plat::text::Utf8ToGbk("章");
    c.FileName = name;
    list.push_back(c);
    std::string phone;
    encoder.MakePhoneChapterFile(p.dir.Join(name), phone);
    std::string target = p.dir.Join("phone/" + std::to_string(i) + ".txt");
    plat::fs::Rename(phone, target);
    p.phoneFiles.push_back(target);
  }
  p.path = p.dir.Join("bench.proj");
  p.rulesPath = p.dir.Join("bench_rules.proj");
  s.FixText = 1;
  s.Htm2Txt = 0;
  CProjectFile().WriteProject(p.rulesPath, s, list);
  s.FixText = 0;
  CProjectFile().WriteProject(p.path, s, list);
  return p;
}

int Build(Project& p, bool rules, int limit, std::string& folder) {
  SetJarTemplateSource(&FindBinResource);
  CBookSettings s;
  s.ProjectPath = rules ? p.rulesPath : p.path;  // the project file carries FixText
  s.JarLength = limit;
  s.PhoneType = 1;
  s.SaveFlag = 0;
  CJarEBookModule module;
  struct ErrorSink : IBuildProgressSink {
    void OnBuildProgress(const BuildProgress& r) override {
      if (r.Code == BUILD_ERROR || r.Code == BUILD_WARNING)
        std::fprintf(stderr, "record %d %d %s\n", r.Code, r.Value1, plat::text::GbkToUtf8(r.Text1).c_str());
    }
  } sink;
  BuildReporter rep(&sink, {});
  int r = module.BuildJarBook(s, rep);
  folder = p.dir.Join("jar\\bench");
  return r;
}

void BM_JarBuild(benchmark::State& state) {
  Project& p = GetProject(2000);
  bool rules = state.range(0) != 0;
  int limit = static_cast<int>(state.range(1));
  std::string folder;
  bench::WallTimer timer;
  for (auto _ : state)
    if (Build(p, rules, limit, folder) != 0) state.SkipWithError("build failed");
  bench::RatioToPeer(state, "zip", timer.SecondsPerIteration(state));
  std::uint64_t bytes = 0;
  int jars = 0;
  for (const auto& e : plat::fs::ListDir(folder).value_or(std::vector<plat::fs::DirEntry>{}))
    if (e.name.size() > 4 && e.name.substr(e.name.size() - 4) == ".jar") {
      bytes += *plat::fs::FileSize(folder + "/" + e.name);
      ++jars;
    }
  state.counters["jars"] = jars;
  state.counters["jar_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
}
// zip -6 over the same phone-text entries, names without folders.
void BM_ZipCli(benchmark::State& state) {
  Project& p = GetProject(2000);
  std::string out = p.dir.Join("zip.zip");
  std::vector<std::string> args = {"zip", "-6", "-q", "-j", "-X", out};
  for (const auto& f : p.phoneFiles) args.push_back(plat::fs::OsPath(f));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  bench::WallTimer timer;
  for (auto _ : state) {
    plat::fs::RemoveFile(out);
    pid_t pid;
    if (posix_spawnp(&pid, "zip", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("zip is not installed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("zip failed");
  }
  bench::RecordPeer("zip", timer.SecondsPerIteration(state));
  state.counters["jar_bytes"] = static_cast<double>(plat::fs::FileSize(out).value_or(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
}
// The peer first: each build's row gives the ratio to it (x_peer).
BENCHMARK(BM_ZipCli)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JarBuild)
    ->ArgNames({"rules", "limit"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 64000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The heap bytes a build needs at most, for the same text in 500 or 2,000 chapters.
void BM_JarBuildPeakMemory(benchmark::State& state) {
  Project& p = GetProject(static_cast<int>(state.range(0)));
  std::string folder;
  long long rise = 0;
  for (auto _ : state) {
    long long before = g_heapNow.load();
    g_heapPeak.store(before);
    if (Build(p, false, 0, folder) != 0) state.SkipWithError("build failed");
    rise = std::max(rise, g_heapPeak.load() - before);
  }
  state.counters["peak_heap_kb"] = static_cast<double>(rise) / 1024;
  // For comparison: the heap bytes of the loaded chapter list alone.
  long long before = g_heapNow.load();
  {
    CBookSettings s;
    s.ProjectPath = p.path;
    ChapterList list;
    s.LoadProject(list);
    state.counters["chapter_list_kb"] = static_cast<double>(g_heapNow.load() - before) / 1024;
  }
}
BENCHMARK(BM_JarBuildPeakMemory)->ArgName("chapters")->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
