// The link list dialog with 25,000 to 200,000 links: reading the index file, then the
// dialog from its start until its first screen is drawn, with the memory it takes per
// link. Beside it, the peer: the same links put into an item list (QTreeWidget, one item
// with a tick box each), as the dialog once showed them. The dialog's figure is printed as
// its ratio to the peer and to the time of reading the file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include <map>
#include <memory>
#include <string>

#include "platform/handoff/index_file.h"
#include "downloader_app/link_list_dlg.h"
#include "framework/text.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

using namespace dlapp;

namespace {

std::unique_ptr<QApplication>& AppHolder() {
  static std::unique_ptr<QApplication> app;
  return app;
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "link_list_bench";
  static char* argv[] = {name, nullptr};
  auto& app = AppHolder();
  if (!app) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app = std::make_unique<QApplication>(argc, argv);
  }
  return *app;
}

// The bytes the heap holds now.
long HeapBytes() { return static_cast<long>(::mallinfo2().uordblks); }

// A benchmark without its index file would measure nothing: it stops, saying why.
void Require(const plat::Status& status, const std::string& path) {
  if (status.Ok()) return;
  std::fprintf(stderr, "link_list_bench: %s: %s\n", path.c_str(), status.Error().c_str());
  std::exit(1);
}

// An index file of n links: chapters of one site, with a few others among them.
const std::string& IndexOf(int n) {
  static plat::fs::TempDir dir("quillo-bench-links");
  static std::map<int, std::string> made;
  auto& path = made[n];
  if (path.empty()) {
    plat::handoff::IndexFile index;
    index.LocationUrl = "http://www.novel.example/book/1234/index.html";
    index.LocationName = plat::text::Utf8ToGbk("茶园小记");
    for (int i = 1; i <= n; ++i)
      index.Links.push_back({(i % 25 ? "http://www.novel.example/book/1234/" : "http://ads.example/list.php?id=") +
                                 std::to_string(i) + (i % 25 ? ".html" : ""),
                             plat::text::Utf8ToGbk("第" + std::to_string(i) + "章 茶园里的春天")});
    path = dir.Join("links" + std::to_string(n) + ".index");
    Require(index.Save(path), path);
  }
  return path;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double g_peerSeconds[3];

void BM_LinkListDialog(benchmark::State& state) {
  App();
  const int n = static_cast<int>(state.range(0));
  const std::string& path = IndexOf(n);
  double read = 0, shown = 0;
  long perLinkBytes = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    plat::handoff::IndexFile index;
    Require(index.Load(path), path);
    read = Seconds(t0);
    const long before = HeapBytes();
    t0 = std::chrono::steady_clock::now();
    {
      CLinkListDlg dlg;
      dlg.m_strLocationUrl = index.LocationUrl;
      dlg.m_strBookName = index.LocationName;
      for (const auto& l : index.Links) dlg.AddLink(l.url, l.title);
      dlg.Create(nullptr);
      dlg.show();
      QApplication::processEvents();
      shown = Seconds(t0);
      perLinkBytes = (HeapBytes() - before) / n;
    }
    QApplication::processEvents();
  }
  state.counters["read_s"] = read;
  state.counters["shown_s"] = shown;
  state.counters["bytes_per_link"] = static_cast<double>(perLinkBytes);
  state.counters["x_reading"] = shown / read;
  const double peer = g_peerSeconds[state.range(1)];
  if (peer > 0) state.counters["x_item_list"] = shown / peer;
}

// The peer: one QTreeWidgetItem with a tick box per link, then the first screen.
void BM_ItemListPeer(benchmark::State& state) {
  App();
  const int n = static_cast<int>(state.range(0));
  plat::handoff::IndexFile index;
  Require(index.Load(IndexOf(n)), IndexOf(n));
  double shown = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    QTreeWidget list;
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.setColumnCount(2);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(n);
    for (const auto& l : index.Links) {
      auto* row = new QTreeWidgetItem({fw::Qs(l.title), fw::Qs(l.url)});
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      row->setCheckState(0, Qt::Unchecked);
      rows.append(row);
    }
    list.addTopLevelItems(rows);
    for (int i = 0; i < n; ++i) list.topLevelItem(i)->setCheckState(0, i % 25 ? Qt::Checked : Qt::Unchecked);
    list.show();
    QApplication::processEvents();
    shown = Seconds(t0);
  }
  g_peerSeconds[state.range(1)] = shown;
  state.counters["shown_s"] = shown;
}

BENCHMARK(BM_ItemListPeer)->Args({25000, 0})->Args({100000, 1})->Args({200000, 2})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkListDialog)->Args({25000, 0})->Args({100000, 1})->Args({200000, 2})->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// The application ends before the program does: destroyed among the exit handlers, it would
// run Qt WebEngine's clean-up (the downloader's library links it) after Qt's own thread data
// is gone, and crash.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  AppHolder().reset();
  return 0;
}
