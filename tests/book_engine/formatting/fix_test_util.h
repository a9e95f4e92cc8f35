// Runs rules through a formatting engine and returns the change report and the text.
#pragma once

#include <string>
#include <vector>

#include "book_engine/formatting/fix_engine.h"

namespace fix_test {
using namespace book;

struct Outcome {
  int changed = 0;
  std::string text;
};

inline Outcome Apply(const std::vector<FixRule>& rules, const std::string& input) {
  CTextBuffer a, b;
  CFixEngine e;
  e.Attach(&a, &b);
  e.Input().Assign(input);
  Outcome o;
  o.changed = e.RunRules(rules);
  o.text.assign(e.Output().View());
  return o;
}

inline FixRule R(int id, int int1 = 0, int int2 = 0, std::string s1 = {}, std::string s2 = {}, std::string s3 = {},
                 char sep = '/', int int3 = 0) {
  FixRule r;
  r.ID = id;
  r.Int1 = int1;
  r.Int2 = int2;
  r.Str1 = std::move(s1);
  r.Str2 = std::move(s2);
  r.Str3 = std::move(s3);
  r.Separator = sep;
  r.Int3 = int3;
  return r;
}

// True when every lead byte at a character start is followed by a trail byte (0x40..0xFE, not 0x7F).
inline bool WellFormedGbk(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x81 && c <= 0xFE) {
      if (i + 1 >= s.size()) return false;
      unsigned char t = static_cast<unsigned char>(s[i + 1]);
      if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
      i += 2;
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace fix_test
