// The TXT book of a generated project of 2,000 chapters (about 10 MB of GBK text), side by
// side in one run with Info-ZIP's "zip -6" packing the same formatted text files. The TXT
// build should take at most 1.5 times as long as zip (x_peer on the TXT book's row).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>

#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/builders/txt/txt_builder.h"
#include "bench/peer_ratio.h"
#include "book_engine/project_files/project_file.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/text/codepage.h"

using namespace book;

namespace {

constexpr int kChapters = 2000;
constexpr std::size_t kChapterBytes = 5200;

std::string Gbk(const char* utf8) { return plat::text::Utf8ToGbk(utf8); }

struct Fixture {
  plat::fs::TempDir dir{"quillo-books-bench"};
  CBookSettings settings;
  std::string formatted;  // the formatted chapters, as the archive holds them
  std::uint64_t bytes = 0;

  Fixture() {
    const std::string pieces[] = {Gbk("他说：“我们明天去北京，好吗？”"), Gbk("山路弯弯，茶园里雾气未散。"),
                                  Gbk("　　第一章 开始了！"), Gbk("ABC abc 0123 "), Gbk("雨下了一整夜，"),
                                  Gbk("老人端起茶碗，慢慢地喝了一口。"), "\r\n", "\r\n\r\n"};
    std::mt19937 rng(7);
    plat::fs::MakeDirs(dir.Join("novel_files"));
    formatted = dir.Join("formatted");
    plat::fs::MakeDirs(formatted);
    ChapterList chapters;
    char name[64];
    for (int k = 1; k <= kChapters; ++k) {
      std::string text;
      while (text.size() < kChapterBytes) text += pieces[rng() % std::size(pieces)];
      std::snprintf(name, sizeof name, "novel_files\\%04d.txt", k);
      plat::fs::WriteFileAtomic(dir.Join(name), text);
      std::snprintf(name, sizeof name, "/%04d.txt", k);
      plat::fs::WriteFileAtomic(formatted + name, text + TxtCreditsBlock());
      bytes += text.size();
      ChapterItem c;
      c.Title = Gbk("第") + std::to_string(k) + Gbk("章");
      c.FileName = std::string("novel_files\\") + (name + 1);
      chapters.push_back(c);
    }
    settings.BookFileName = Gbk("小说");
    settings.BookTitle = Gbk("书名");
    settings.FixText = 0;  // text chapters with Htm2Txt: loaded, credits appended
    settings.Htm2Txt = 1;
    settings.TextNameWay = 1;
    settings.ProjectPath = dir.Join("novel.proj");
    CProjectFile().WriteProject(settings.ProjectPath, settings, chapters);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_TxtBook(benchmark::State& state) {
  Fixture& f = Data();
  bench::WallTimer timer;
  for (auto _ : state) {
    BuildParams params;
    params.Settings = f.settings;
    int r = RunBuildJob(BuildJobKind::Txt, params);
    if (r != 0) state.SkipWithError("the TXT build failed");
  }
  bench::RatioToPeer(state, "zip", timer.SecondsPerIteration(state));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}

void BM_ZipCommand(benchmark::State& state) {
  Fixture& f = Data();
  plat::process::RunOptions options;
  options.workingDir = plat::fs::OsPath(f.formatted);
  bench::WallTimer timer;
  for (auto _ : state) {
    plat::fs::RemoveFile(f.dir.Join("zip6.zip"));
    auto r = plat::process::Run({"zip", "-6", "-q", "-r", plat::fs::OsPath(f.dir.Join("zip6.zip")), "."}, options);
    if (!r.started || r.exitCode != 0) state.SkipWithError("zip -6 failed (package zip)");
  }
  bench::RecordPeer("zip", timer.SecondsPerIteration(state));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}

}  // namespace

// The peer first: the book's row gives the ratio to it.
BENCHMARK(BM_ZipCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_TxtBook)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
