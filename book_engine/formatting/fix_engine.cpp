/*
 * Runs rules one after the other over a text held in two alternating buffers, and supplies the
 * primitives with which the operations read and write. RunRule finds the operation by rule code;
 * the operation reads Source, writes Destination and reports whether the text changed. RunRules
 * swaps the buffers only after a change, so each rule reads the latest text. The append and copy
 * primitives advance the caller's positions but do not set the output's length, so an operation
 * closes its output with EndOutput. Attach must come before any run, because the buffer pointers
 * start as null.
 */
#include "book_engine/formatting/fix_engine.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>

#include "platform/text/gbk.h"

namespace book {

// ---------------------------------------------------------------------------------------
// Dispatcher

int CFixEngine::RunRules(const FixRule* rules, int count) {
  if (!rules || count <= 0) {
    Result = Source;
    return 0;
  }
  int changed = 0;
  for (int i = 0; i < count; ++i) {
    running_ = i;  // stays when the rule throws
    if (RunRule(rules[i])) {
      SwapBuffers();
      changed = 1;
    }
  }
  running_ = -1;
  // Every changed text has been swapped into Source, so this holds whether or not the last rule
  // changed anything.
  Result = Source;
  return changed;
}

// The operation of each rule code (the rule catalogue's), null for a code without one.
CFixEngine::Operation CFixEngine::OperationOf(int id) {
  // Filled from the catalogue on first use; slots start as null, so a code in a gap runs nothing
  // and leaves the text as it is.
  static const auto byCode = [] {
    std::array<Operation, kLastCode - kFirstCode + 1> t{};
    for (const FixCode& code : FixCatalogue())
      if (code.ID >= kFirstCode && code.ID <= kLastCode) t[static_cast<std::size_t>(code.ID - kFirstCode)] = code.Run;
    return t;
  }();
  return id >= kFirstCode && id <= kLastCode ? byCode[static_cast<std::size_t>(id - kFirstCode)] : nullptr;
}

int CFixEngine::RunRule(const FixRule& rule) {
  // The caller's rule stays as it is; a fitted copy runs instead. The recursion ends only because
  // FitRuleParameters leaves values that RuleParametersFit accepts.
  if (!RuleParametersFit(rule)) {
    FixRule fitted = rule;
    FitRuleParameters(fitted);
    return RunRule(fitted);
  }
  const Operation op = OperationOf(rule.ID);
  const int c = op ? op(*this, rule) : 0;
  Result = c ? Destination : Source;
  return c;
}

// ---------------------------------------------------------------------------------------
// Shared primitives

int CFixEngine::BreakUnitAt(int s) const {
  const CTextBuffer& src = *Source;
  if (s < 0 || s >= src.GetLength()) return 0;
  char c = src.Data()[s];
  if (c == '\r') return (s + 1 < src.GetLength() && src.Data()[s + 1] == '\n') ? 2 : 1;
  if (c == '\n') return 1;
  return 0;
}

void CFixEngine::CopyBytes(int& s, int& d, int n) {
  if (n <= 0) return;
  std::memcpy(Room(d, n), Source->Data() + s, static_cast<size_t>(n));
  s += n;
  d += n;
}

void CFixEngine::CopyLine(int& s, int& d, bool withBreaks) {
  const CTextBuffer& src = *Source;
  int end = src.GetLength();
  if (s < end) CopyBytes(s, d, src.FindLineBreak(s) - s);
  if (withBreaks) CopyLineBreaks(s, d);
}

void CFixEngine::CopyLineBreaks(int& s, int& d) {
  int e = s;
  SkipLineBreaks(e);
  CopyBytes(s, d, e - s);
}

void CFixEngine::SkipLineBreaks(int& s) {
  const CTextBuffer& src = *Source;
  while (s < src.GetLength() && (src.Data()[s] == '\r' || src.Data()[s] == '\n')) ++s;
}

// Moves a two-byte character or a CR LF pair as one step, so neither is split.
void CFixEngine::CopyChar(int& s, int& d) {
  const CTextBuffer& src = *Source;
  if (s >= src.GetLength()) return;
  int n = 1;
  if (src.IsLeadByte(s)) n = 2;
  else if (src.Data()[s] == '\r' && s + 1 < src.GetLength() && src.Data()[s + 1] == '\n') n = 2;
  CopyBytes(s, d, n);
}

void CFixEngine::AppendBytes(int& d, const char* bytes, int n) {
  if (n <= 0) return;
  std::memcpy(Room(d, n), bytes, static_cast<size_t>(n));
  d += n;
}

void CFixEngine::AppendLineBreaks(int& d, int n) {
  if (n <= 0) return;
  char* p = Room(d, 2 * n);
  for (int i = 0; i < n; ++i) {
    p[2 * i] = '\r';
    p[2 * i + 1] = '\n';
  }
  d += 2 * n;
}

void CFixEngine::AppendTabs(int& d, int n) {
  if (n <= 0) return;
  std::memset(Room(d, n), '\t', static_cast<size_t>(n));
  d += n;
}

// Takes the output length as d, so it does not depend on the length that EndOutput sets.
int CFixEngine::ChangedFrom(int d) const {
  if (d != Source->GetLength()) return 1;
  return d > 0 && std::memcmp(Destination->Data(), Source->Data(), static_cast<size_t>(d)) != 0 ? 1 : 0;
}

void CFixEngine::EndOutput(int d) {
  // Needed for an empty output too, where no primitive may have reserved room for the closing 0
  // byte.
  Destination->Reserve(d + 1);
  Destination->Data()[d] = 0;
  Destination->SetLength(d);
}

}  // namespace book
