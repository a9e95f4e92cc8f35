// Opening a project of 100,000 chapters into the maker's project model (book_engine's
// CProject, what the main window shows), beside reading the same file's bytes. Target: the
// open under 0.5 s and the open project under 100 MiB. Prints the time, the ratio to the
// plain read and the memory the open project holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <string>

#include "bench/big_project.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/project_model/project.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

namespace {

using Fixture = bench::BigProject;

constexpr int kChapters = bench::kBigProjectChapters;

Fixture& TheFixture() {
  static Fixture f{"quillo-open-bench", false, "\\", 0};
  return f;
}

using bench::HeapMiB;

void BM_ReadFileBytes(benchmark::State& state) { bench::ReadProjectBytes(state, TheFixture()); }

void BM_OpenProject(benchmark::State& state) {
  Fixture& f = TheFixture();
  double rssMiB = 0;
  for (auto _ : state) {
    const double before = HeapMiB();
    book::CProject project;
    if (project.Open(f.path, false) != book::ProjectLoad::Loaded || project.Count() != kChapters) {
      state.SkipWithError("the project did not open");
      return;
    }
    rssMiB = std::max(rssMiB, HeapMiB() - before);
    benchmark::DoNotOptimize(project.Count());
  }
  state.counters["open_project_MiB"] = rssMiB;
}

}  // namespace

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

// The figures side by side, after the runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheFixture();
  struct Reporter : benchmark::ConsoleReporter {
    double read = 0, open = 0, mib = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const Run& r : runs) {
        const double s = r.GetAdjustedRealTime() / 1000.0;  // milliseconds
        if (r.benchmark_name().find("ReadFileBytes") != std::string::npos) read = s;
        if (r.benchmark_name().find("OpenProject") != std::string::npos) {
          open = s;
          auto it = r.counters.find("open_project_MiB");
          if (it != r.counters.end()) mib = it->second;
        }
      }
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("open %d chapters: %.3f s (target < 0.5 s), %.1f MiB held (target < 100 MiB); %.1fx a plain read of the file (%.3f s)\n",
              kChapters, reporter.open, reporter.mib, reporter.read > 0 ? reporter.open / reporter.read : 0.0,
              reporter.read);
  benchmark::Shutdown();
  return 0;
}
