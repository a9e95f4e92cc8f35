// Throughput of the punctuation, letter, number, script, code-page and source-code rules
// over about 5 MB of synthetic GBK text (MB/s per rule code).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "book_engine/formatting/fix_engine.h"
#include "platform/text/codepage.h"

using namespace book;

namespace {

// A lower bound, 5,242,880 bytes: the builders below append whole pieces until the size reaches
// it, so a text ends slightly above it and no piece is cut inside a two-byte character.
constexpr std::size_t kTextBytes = 5u << 20;

std::string Gbk(const char* utf8) { return plat::text::Utf8ToGbk(utf8); }

// Chinese prose in simplified and traditional characters with ASCII marks, quotes,
// full-width letters and digits, and CR LF paragraph breaks.
const std::string& ProseText() {
  static const std::string text = [] {
    const std::string pieces[] = {
        Gbk("他说:\"我们明天去北京,好吗?\""), Gbk("「這是一個測試」"), Gbk("『書』與‘門’"),
        Gbk("ＡＢＣ abc XYZ ０１２ 345"), Gbk("(注释)[引用]{括号}<书名>"), Gbk("簡體中文書籍，龍門客棧。"),
        Gbk("'单引号'和“双引号”"), "\r\n", Gbk("　　第一章 开始了!"), "\r\n\r\n",
    };
    // The fixed seed gives the same sequence of pieces in every run, which keeps figures
    // comparable between runs.
    std::mt19937 rng(5);
    std::string s;
    // The last piece may start just below the limit; the 256 spare bytes hold its overshoot, so
    // the string never regrows.
    s.reserve(kTextBytes + 256);
    while (s.size() < kTextBytes) s += pieces[rng() % std::size(pieces)];
    return s;
  }();
  return text;
}

const std::string& Big5Text() {
  static const std::string text =
      plat::text::Encode(plat::text::CodePage::Big5, plat::text::Decode(plat::text::CodePage::Gbk, ProseText()));
  return text;
}

const std::string& DigitText() {
  static const std::string text = [] {
    std::string s;
    s.reserve(kTextBytes);
    while (s.size() < kTextBytes) s += "1,234,567,890 ";
    // Ends the text in a decimal number with no blank after it, so the last number runs up to the
    // end of the buffer.
    s += "12.5";
    return s;
  }();
  return text;
}

const std::string& CodeText() {
  static const std::string text = [] {
    // Braces also stand in a string literal and in both kinds of comment, where they open or close
    // no block.
    const std::string piece =
        "int f(int a){if(a>0){return g(a,\r\n  \"{x}\");} /* { */ else { a++; }\r\n"
        "  // note {\r\nwhile(a){a--;}}\r\n" + Gbk("s=\"中文\";\r\n");
    std::string s;
    s.reserve(kTextBytes + piece.size());
    while (s.size() < kTextBytes) s += piece;
    return s;
  }();
  return text;
}

// The copy into the input buffer is inside the timed loop, so a figure covers copy plus rule. The
// rate counts input bytes, whatever length the rule puts out.
void RunRule(benchmark::State& state, int id, int int1, const std::string& text) {
  CTextBuffer a, b;
  CFixEngine engine;
  FixRule rule;
  rule.ID = id;
  rule.Int1 = int1;
  for (auto _ : state) {
    a.Assign(text);
    engine.Attach(&a, &b);
    benchmark::DoNotOptimize(engine.RunRule(rule));
    benchmark::DoNotOptimize(engine.Output().GetLength());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Rule(benchmark::State& state) {
  int id = static_cast<int>(state.range(0));
  int int1 = static_cast<int>(state.range(1));
  // The chosen text is built on first use, here, before the timed loop starts.
  const std::string& text = id == 172 ? Big5Text() : id == 180 ? DigitText() : (id == 185 || id == 105) ? CodeText() : ProseText();
  RunRule(state, id, int1, text);
}

// Each pair is {rule code, Int1}, in the order BM_Rule reads its ranges: {136, 1} runs rule 136
// with Int1 = 1 and is listed as code:136/Int1:1.
void Codes(benchmark::internal::Benchmark* b) {
  for (int id : {131, 136, 139, 141, 145, 150, 161, 165, 169}) b->Args({id, 0});
  b->Args({136, 1});
  b->Args({139, 1});
  b->Args({137, 0});
  b->Args({137, 1});
  b->Args({138, 0});
  for (int id = 170; id <= 180; ++id) b->Args({id, 0});
  b->Args({185, 0});
  b->Args({105, 0});  // the trim that rule 185 starts with
  b->ArgNames({"code", "Int1"});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Rule)->Apply(Codes);
