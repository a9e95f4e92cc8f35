// Runs formatting rules over a GBK text, for the conversion rule tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "book_engine/formatting/fix_engine.h"

namespace conv_test {
using namespace book;

struct Outcome {
  int changed = 0;
  std::string text;
};

inline FixRule Rule(int id, int int1 = 0) {
  FixRule r;
  r.ID = id;
  r.Int1 = int1;
  return r;
}

// The engine works between two buffers, so after a change the result may lie in either one and has
// to be read through Output().
inline Outcome Apply(const std::vector<FixRule>& rules, std::string_view text) {
  CTextBuffer a, b;
  a.Assign(text);
  CFixEngine engine;
  engine.Attach(&a, &b);
  Outcome o;
  o.changed = engine.RunRules(rules);
  // Copied out, because both buffers end with this function.
  o.text = std::string(engine.Output().View());
  return o;
}

inline Outcome Apply(const FixRule& rule, std::string_view text) { return Apply(std::vector<FixRule>{rule}, text); }

}  // namespace conv_test
