// Opening a project of 100,000 chapters into QuilloJar's main window: the project read into
// the model and the window shown with its chapter list, until the first screen is drawn.
// The program's own start is left out (a window without a project is shown first). Beside
// it, the peer: reading the same file's bytes. Target: under 0.5 s and under 100 MiB
// held by the window and its project. Prints the time, the memory and the ratio to the read.
// Beside the open: deleting half of the chapters in the open window, as one block (the first
// half) and as every other row, until the list is drawn again; target: no longer than the
// open. Prints each delete's ratio to the open.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "bench/big_project.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/settings/settings_store.h"
#include "maker_app/chapter_list_ctrl.h"
#include "maker_app/chapter_table_model.h"
#include "maker_app/quillo_jar_dlg.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

using namespace maker;

namespace {

using Fixture = bench::BigProject;

constexpr int kChapters = bench::kBigProjectChapters;

QApplication& App() {
  static int argc = 1;
  static char name[] = "project_window_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

Fixture& TheFixture() {
  static Fixture f{"quillo-window-bench", true, "/", 100};
  return f;
}

using bench::HeapMiB;

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_ReadFileBytes(benchmark::State& state) { bench::ReadProjectBytes(state, TheFixture()); }

void BM_OpenIntoWindow(benchmark::State& state) {
  App();
  Fixture& f = TheFixture();
  book::ProgramSettings program;
  {
    // The program's start (fonts, styles, pictures) is not the project's: one window first.
    CQuilloJarDlg warm(program);
    warm.Create(nullptr);
    warm.show();
    QApplication::processEvents();
  }
  QApplication::processEvents();
  double mib = 0;
  std::vector<double> shown;
  for (auto _ : state) {
    const double before = HeapMiB();
    const auto t0 = std::chrono::steady_clock::now();
    {
      CQuilloJarDlg dlg(program);
      dlg.SetCommandLineProject(f.path);
      dlg.Create(nullptr);
      dlg.show();
      QApplication::processEvents();
      shown.push_back(Seconds(t0));
      mib = std::max(mib, HeapMiB() - before);
      if (dlg.Project().Count() != kChapters) {
        state.SkipWithError("the project did not open");
        return;
      }
    }
    QApplication::processEvents();
  }
  // The first run (the heap grows for the first time) and the middle one of all runs.
  state.counters["first_s"] = shown.front();
  std::sort(shown.begin(), shown.end());
  state.counters["shown_s"] = shown[shown.size() / 2];
  state.counters["window_MiB"] = mib;
}

// Deletes half of the chapters of the open window: the first half (state.range(0) 0) or every
// other row (1), selected as the user would have; only the delete and the drawing after it
// are timed.
void BM_DeleteHalf(benchmark::State& state) {
  App();
  Fixture& f = TheFixture();
  book::ProgramSettings program;
  const bool everyOther = state.range(0) == 1;
  for (auto _ : state) {
    CQuilloJarDlg dlg(program);
    dlg.SetCommandLineProject(f.path);
    dlg.Create(nullptr);
    dlg.show();
    QApplication::processEvents();
    auto* list = dlg.findChild<CChapterListCtrl*>();
    if (!list || dlg.Project().Count() != kChapters) {
      state.SkipWithError("the project did not open");
      return;
    }
    QItemSelection rows;
    const int last = CChapterTableModel::kColumnCount - 1;
    if (everyOther) {
      for (int r = 0; r < kChapters; r += 2) rows.select(list->model()->index(r, 0), list->model()->index(r, last));
    } else {
      rows.select(list->model()->index(0, 0), list->model()->index(kChapters / 2 - 1, last));
    }
    list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    const auto t0 = std::chrono::steady_clock::now();
    dlg.OnDeleteChapters();
    QApplication::processEvents();
    state.SetIterationTime(Seconds(t0));
    if (dlg.Project().Count() != kChapters / 2) {
      state.SkipWithError("half of the chapters were not deleted");
      return;
    }
  }
}

}  // namespace

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenIntoWindow)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteHalf)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The figures side by side, after the runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheFixture();
  struct Reporter : benchmark::ConsoleReporter {
    double read = 0, open = 0, first = 0, mib = 0, deleteBlock = 0, deleteEveryOther = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const Run& r : runs) {
        if (r.benchmark_name().find("ReadFileBytes") != std::string::npos)
          read = r.GetAdjustedRealTime() / 1000.0;  // milliseconds
        if (r.benchmark_name().find("DeleteHalf/0") != std::string::npos) deleteBlock = r.GetAdjustedRealTime() / 1000.0;
        if (r.benchmark_name().find("DeleteHalf/1") != std::string::npos)
          deleteEveryOther = r.GetAdjustedRealTime() / 1000.0;
        if (r.benchmark_name().find("OpenIntoWindow") != std::string::npos) {
          if (auto it = r.counters.find("shown_s"); it != r.counters.end()) open = it->second;
          if (auto it = r.counters.find("first_s"); it != r.counters.end()) first = it->second;
          if (auto it = r.counters.find("window_MiB"); it != r.counters.end()) mib = it->second;
        }
      }
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("open %d chapters into the window: %.3f s, the middle of 5 (the first %.3f s; target < 0.5 s), "
              "%.1f MiB held (target < 100 MiB); %.1fx a plain read of the file (%.3f s)\n",
              kChapters, reporter.open, reporter.first, reporter.mib,
              reporter.read > 0 ? reporter.open / reporter.read : 0.0, reporter.read);
  const auto ratio = [&](double t) { return reporter.open > 0 ? t / reporter.open : 0.0; };
  std::printf("delete %d of the %d chapters in the window: the first half %.3f s (%.2fx the open), every other "
              "row %.3f s (%.2fx the open); target: no longer than the open (1.00x)\n",
              kChapters / 2, kChapters, reporter.deleteBlock, ratio(reporter.deleteBlock), reporter.deleteEveryOther,
              ratio(reporter.deleteEveryOther));
  benchmark::Shutdown();
  return 0;
}
