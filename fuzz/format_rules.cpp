// The formatting engine: rules and their parameters are taken from the input, then the
// rest of the input is the chapter text they run over (through CFixTextFile, as every
// caller formats). The rules pass through the project file's rule reader first, as rules
// from a file do, and also run unread, as a caller that fills them in itself gives them.
//
// Layout: a count byte (0..7 rules), then per rule: code byte (101 + b % 90), Int1 and Int2
// (4 bytes each, little-endian), Int3 (1 byte), separator (1 byte), then Str1, Str2, Str3
// each as a length byte and that many bytes. The rest is the text.
#include <cstring>
#include <vector>

#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/project_files/project_file.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t Byte() { return fuzz::TakeByte(p, n); }
  int Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    int r;
    std::memcpy(&r, &v, sizeof r);
    return r;
  }
  std::string Text() {
    std::size_t len = Byte();
    if (len > n) len = n;
    std::string s(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  std::vector<book::FixRule> rules(in.Byte() % 8);
  for (auto& r : rules) {
    r.ID = 101 + in.Byte() % 90;
    r.Int1 = in.Int();
    r.Int2 = in.Int();
    r.Int3 = in.Byte() % 3;
    r.Separator = static_cast<char>(in.Byte());
    r.Str1 = in.Text();
    r.Str2 = in.Text();
    r.Str3 = in.Text();
  }
  const std::string text(reinterpret_cast<const char*>(in.p), in.n);

  book::CFixTextFile unread;
  unread.Text = text;
  unread.Run(rules);

  std::vector<book::FixRule> read;
  for (const auto& r : rules) read.push_back(book::ParseFixRule(book::FormatFixRule(r)));
  book::CFixTextFile file;
  file.Text = text;
  file.Run(read);
  return 0;
}
