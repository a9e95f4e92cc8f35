// One chapter file formatted by a rule array: load (GBK, UTF-8 or UTF-16 LE, text or
// HTML), run the rules through the formatting engine, give the text back or save it.
// The one way in which the text viewer, the tidy job and the builders format a chapter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "book_engine/formatting/fix_engine.h"
#include "book_engine/records/fix_rule.h"

namespace book {

class CFixTextFile {
 public:
  // Chapter files larger than this are refused by Load.
  static constexpr std::uint64_t kMaxFileBytes = 256u << 20;

  explicit CFixTextFile(std::string path = {});
  virtual ~CFixTextFile() = default;
  CFixTextFile(const CFixTextFile&) = delete;
  CFixTextFile& operator=(const CFixTextFile&) = delete;

  // Reads Path (or path, which becomes Path). 1 when read, 0 when the file cannot be opened
  // or read (Text unchanged; Error says why). A byte-order mark FF FE means UTF-16 LE, EF BB BF UTF-8, none
  // GBK, except an .htm/.html file whose <head> says charset=utf-8. The text ends at its
  // first zero byte (zero unit for UTF-16).
  int Load();
  int Load(const std::string& path);
  // Runs the rules over Text; the engine's change report. With at least one rule Text
  // becomes the result (up to its first zero byte). A rule whose output would be larger
  // than kMaxFileBytes (or that runs out of memory) is left out, and the others still take
  // effect: FailedRules and Error then say which.
  int Run(const FixRule* rules, int count);
  int Run(const std::vector<FixRule>& rules) { return Run(rules.data(), static_cast<int>(rules.size())); }
  // The positions in the rule array of the rules the last Run left out, ascending.
  const std::vector<int>& FailedRules() const { return failed_; }
  // The user's message (GBK) for the last Load that failed or the rules the last Run left
  // out; empty when the last Load or Run did all it was asked.
  const std::string& Error() const { return error_; }
  int GetText(std::string& out) const;
  // Writes Text as it is (no byte-order mark) to target, or to Path with its extension
  // replaced by ".txt"; atomically (a temporary file renamed over the target). False
  // when it cannot be written; an old file of that name is then left as it was.
  bool Save();
  bool Save(const std::string& target);

  std::string Text;
  std::string Path;

 private:
  CTextBuffer BufferA, BufferB;
  CFixEngine Engine;
  std::vector<int> failed_;
  std::vector<int> failedCodes_;
  std::string error_;

  int RunLeavingOutFailures(const FixRule* rules, int count);
  std::string SkippedRulesText() const;
};

}  // namespace book
