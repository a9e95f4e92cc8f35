// Link extraction over pages of 1 to 20 MB: a chapter index of ordinary anchors with GBK
// titles, and two hostile forms (anchors that are never closed, and one tag that never
// ends). The time per byte stays flat: the scanners move forward through the page once.
#include <benchmark/benchmark.h>

#include <string>

#include "downloader_core/page_links.h"
#include "platform/text/codepage.h"

namespace {

std::string Page(std::size_t bytes, int kind) {
  const std::string chapter = plat::text::Utf8ToGbk("<li><a href=\"c%d.htm\">第%d章 龍門客棧</a></li>\r\n");
  std::string s = "<html><head><title>" + plat::text::Utf8ToGbk("书名") + "</title></head><body>\r\n";
  s.reserve(bytes + 256);
  for (int i = 0; s.size() < bytes; ++i) {
    switch (kind) {
      case 0: s += chapter; break;
      case 1: s += "<a href=c" + std::to_string(i) + ".htm>x "; break;  // never closed
      default: s += "<a href=x" + std::string(40, 'y'); break;         // no '>' ever
    }
  }
  return s;
}

void BM_ExtractLinks(benchmark::State& state) {
  const std::string page = Page(static_cast<std::size_t>(state.range(0)) << 20, static_cast<int>(state.range(1)));
  std::size_t count = 0;
  for (auto _ : state) {
    std::vector<dlcore::PageLink> links;
    dlcore::ExtractLinks(page, "http://host/book/index.htm", links);
    count = links.size();
    benchmark::DoNotOptimize(links.data());
  }
  state.counters["links"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExtractLinks)
    ->ArgsProduct({{1, 5, 20}, {0, 1, 2}})
    ->ArgNames({"MB", "kind"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
