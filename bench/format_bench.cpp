// The formatting engine over a synthetic GBK novel: every rule code, a 20-rule scheme,
// linearity (the same rule on a text twice as long) and list replacement against the
// size of its table. Figures are bytes per second of input text.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "book_engine/formatting/fix_codes.h"
#include "book_engine/formatting/fix_engine.h"
#include "book_engine/formatting/fix_text_file.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

using namespace book;

extern char** environ;

namespace {

// A novel of about `bytes` bytes: chapters of indented paragraphs of level-1 hanzi with
// full-width and ASCII punctuation, quotes, blanks, digits, Latin words and blank lines.
std::string MakeNovel(std::size_t bytes, bool html = false) {
  std::mt19937 rng(42);
  const std::string punct[] = {plat::text::Utf8ToGbk("，"), plat::text::Utf8ToGbk("。"), ",", ".", "\"", "'",
                               plat::text::Utf8ToGbk("“"), plat::text::Utf8ToGbk("”"), "?", "!", " ", "\t"};
  const std::string fw = "\xA1\xA1";
  std::string out;
  out.reserve(bytes + 4096);
  int para = 0;
  while (out.size() < bytes) {
    if (para % 40 == 0) {
      out += html ? "<p>" : "";
      out += plat::text::Utf8ToGbk("第");
      out += std::to_string(para / 40 + 1);
      out += plat::text::Utf8ToGbk("章");
      out += html ? "</p>\n" : "\r\n\r\n";
    }
    out += html ? "<p>" : fw + fw;
    int len = 40 + static_cast<int>(rng() % 200);
    for (int i = 0; i < len; ++i) {
      unsigned r = rng() % 100;
      if (r < 80) {
        out.push_back(static_cast<char>(0xB0 + rng() % 40));
        out.push_back(static_cast<char>(0xA1 + rng() % 94));
      } else if (r < 92) {
        out += punct[rng() % 12];
      } else if (r < 96) {
        out += std::to_string(rng() % 1000);
      } else {
        out += "Hello";
      }
    }
    out += html ? "&nbsp;</p>\n" : (rng() % 5 == 0 ? "\r\n\r\n" : "\r\n");
    ++para;
  }
  return out;
}

const std::string& Novel() {
  static const std::string n = MakeNovel(5u << 20);
  return n;
}
// Linearity is compared between two sizes that both exceed the caches, so that the
// ratio shows the algorithm rather than the memory hierarchy.
const std::string& LargeNovel(int mb) {
  static const std::string small = MakeNovel(40u << 20);
  static const std::string large = MakeNovel(80u << 20);
  return mb == 80 ? large : small;
}
const std::string& HtmlNovel() {
  static const std::string n = MakeNovel(5u << 20, true);
  return n;
}

FixRule Rule(int id) {
  FixRule r;
  r.ID = id;
  switch (id) {
    case 111: r.Int1 = 2; r.Int2 = 2; break;
    case 120: r.Int1 = 60; break;
    case 188: case 189: r.Int1 = 3; break;
    case 181: r.Str1 = plat::text::Utf8ToGbk("你好/他们/Hello/，/。"); r.Str2 = plat::text::Utf8ToGbk("您好/她们/HI/,/."); break;
    case 182: r.Str1 = "<"; r.Str3 = ">"; break;
    case 183: case 184: r.Str1 = plat::text::Utf8ToGbk("。"); break;
    case 187: r.Str1 = "title"; break;
    default: break;
  }
  return r;
}

// One engine over the text, reused as a builder reuses it chapter after chapter.
void RunRulesOver(benchmark::State& state, const std::string& text, const std::vector<FixRule>& rules) {
  CTextBuffer a, b;
  CFixEngine e;
  e.Attach(&a, &b);
  e.Input().Assign(text);  // warm: buffers grown and pages touched before timing
  e.RunRules(rules);
  for (auto _ : state) {
    e.Input().Assign(text);
    benchmark::DoNotOptimize(e.RunRules(rules));
    benchmark::DoNotOptimize(e.Output().GetLength());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Rule(benchmark::State& state) {
  int id = static_cast<int>(state.range(0));
  int mb = static_cast<int>(state.range(1));
  const std::string& text = id == 186 ? HtmlNovel() : (mb > 5 ? LargeNovel(mb) : Novel());
  state.SetLabel(std::to_string(text.size() >> 20) + " MB");
  RunRulesOver(state, text, {Rule(id)});
}

void RuleArgs(benchmark::internal::Benchmark* b) {
  for (const auto& c : FixCodes()) b->Args({c.ID, 5});
}
void LinearArgs(benchmark::internal::Benchmark* b) {
  for (const auto& c : FixCodes())
    if (c.ID != 186)
      for (int mb : {40, 80}) b->Args({c.ID, mb});
}

// BM_Rule/<code>/5: the 5 MB novel (an HTML form of it for 186).
BENCHMARK(BM_Rule)->Apply(RuleArgs)->Unit(benchmark::kMillisecond)->MinTime(0.2);
// BM_RuleLinear/<code>/40 and /80: the time on 80 MB should be at most twice that on 40 MB.
BENCHMARK(BM_Rule)->Name("BM_RuleLinear")->Apply(LinearArgs)->Unit(benchmark::kMillisecond)->MinTime(0.2);

// A typical 20-rule scheme.
void BM_Scheme(benchmark::State& state) {
  std::vector<FixRule> scheme;
  for (int id : {105, 102, 116, 131, 132, 133, 134, 135, 137, 139, 161, 162, 176, 178, 181, 182, 183, 111, 117, 120})
    scheme.push_back(Rule(id));
  RunRulesOver(state, Novel(), scheme);
}
BENCHMARK(BM_Scheme)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// List replacement against the number of table entries (two-character words).
std::pair<std::string, std::string> WordTable(int n) {
  std::mt19937 rng(n);
  std::string src, rep;
  for (int k = 0; k < n; ++k) {
    std::string w;
    for (int i = 0; i < 2; ++i) {
      w.push_back(static_cast<char>(0xB0 + rng() % 40));
      w.push_back(static_cast<char>(0xA1 + rng() % 94));
    }
    if (k) {
      src += '/';
      rep += '/';
    }
    src += w;
    rep += '[';
    rep += w;
    rep += ']';
  }
  return {src, rep};
}

void BM_ListReplace(benchmark::State& state) {
  auto [src, rep] = WordTable(static_cast<int>(state.range(0)));
  FixRule r;
  r.ID = 181;
  r.Str1 = src;
  r.Str2 = rep;
  r.Int3 = state.range(1);
  state.SetLabel(r.Int3 ? "case-sensitive" : "ignoring case");
  RunRulesOver(state, Novel(), {r});
}
BENCHMARK(BM_ListReplace)
    ->ArgsProduct({{10, 100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);

// A phrase table file of 10000 pairs read for every chapter: parsed once, then shared.
void BM_PairFilePerChapter(benchmark::State& state) {
  plat::fs::TempDir dir("quillo-bench");
  auto [src, rep] = WordTable(10000);
  std::string path = dir.Join("pairs.tab");
  plat::fs::WriteFileAtomic(path, src + "\r\n" + rep + "\r\n");
  for (auto _ : state) benchmark::DoNotOptimize(CReplaceTable::LoadPairFile(path, '/', true));
}
BENCHMARK(BM_PairFilePerChapter)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The same tables with the index built once beforehand (as a cached table is): the
// pass over the text alone.
void BM_ListReplacePass(benchmark::State& state) {
  auto [src, rep] = WordTable(static_cast<int>(state.range(0)));
  CStringList s, r;
  CReplaceTable::SplitPairs(src, rep, '/', s, r);
  auto index = std::make_shared<const CReplaceIndex>(s, r, true);
  CTextBuffer a, b;
  CFixEngine e;
  e.Attach(&a, &b);
  const std::string& text = Novel();
  for (auto _ : state) {
    e.Input().Assign(text);
    ReplaceJob job;
    job.Index = index;
    job.CaseSensitive = 1;
    benchmark::DoNotOptimize(e.ReplaceByTable(job));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ListReplacePass)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(0.3);
}  // namespace

namespace {
// Rule 171 (simplified to traditional) beside the opencc command (s2t.json) on the same
// 5 MB novel, as UTF-8 for opencc. Each iteration times both once; the counters give
// the milliseconds of each and how many times longer opencc takes. opencc's time
// includes its start and the loading of its dictionaries (opencc_start_ms, an empty
// file, shows that part); it also matches phrases, which rule 171 does not.
double SecondsOf(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool RunOpencc(const std::string& in, const std::string& out) {
  const char* argv[] = {"opencc", "-c", "s2t.json", "-i", in.c_str(), "-o", out.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "opencc", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_S2TVersusOpencc(benchmark::State& state) {
  plat::fs::TempDir dir("quillo-bench");
  const std::string in = dir.Join("novel.txt"), empty = dir.Join("empty.txt"), out = dir.Join("out.txt");
  plat::fs::WriteFileAtomic(in, plat::text::GbkToUtf8(Novel()));
  plat::fs::WriteFileAtomic(empty, "");
  if (!RunOpencc(empty, out)) {
    state.SkipWithError("the opencc command is not installed");
    return;
  }
  CTextBuffer a, b;
  CFixEngine e;
  e.Attach(&a, &b);
  FixRule r = Rule(171);
  e.Input().Assign(Novel());  // warm: buffers grown before timing
  e.RunRules({r});
  double ours = 0, theirs = 0, start = 0;
  bool ok = true;
  for (auto _ : state) {
    ours += SecondsOf([&] {
      e.Input().Assign(Novel());
      benchmark::DoNotOptimize(e.RunRules({r}));
    });
    theirs += SecondsOf([&] { ok = RunOpencc(in, out) && ok; });
    start += SecondsOf([&] { ok = RunOpencc(empty, out) && ok; });
  }
  if (!ok) state.SkipWithError("opencc failed");
  double n = static_cast<double>(state.iterations());
  state.counters["quillo_ms"] = 1000 * ours / n;
  state.counters["opencc_ms"] = 1000 * theirs / n;
  state.counters["opencc_start_ms"] = 1000 * start / n;
  state.counters["opencc_over_quillo"] = ours > 0 ? theirs / ours : 0;
  state.SetLabel(std::to_string(Novel().size() >> 20) + " MB GBK");
}
BENCHMARK(BM_S2TVersusOpencc)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
