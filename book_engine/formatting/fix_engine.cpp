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
  Result = Source;
  return changed;
}

// The operation of each rule code with its fixed arguments; null for a code without one.
CFixEngine::Operation CFixEngine::OperationOf(int id) {
#define OP(call) [](CFixEngine& e, [[maybe_unused]] const FixRule& r) -> int { return call; }
  static constexpr struct {
    int id;
    Operation op;
  } kCodes[] = {
      {101, OP(e.RemoveSpaces(kAnySpace))},
      {102, OP(e.RemoveSpaces(kBlank))},
      {103, OP(e.RemoveSpaces(kFullWidthBlank))},
      {104, OP(e.RemoveSpaces(kTab))},
      {105, OP(e.TrimParagraphSpaces(kBothEnds, kAnySpace))},
      {106, OP(e.TrimParagraphSpaces(kLineStart, kAnySpace))},
      {107, OP(e.TrimParagraphSpaces(kLineStart, kBlank))},
      {108, OP(e.TrimParagraphSpaces(kLineStart, kFullWidthBlank))},
      {109, OP(e.TrimParagraphSpaces(kLineStart, kTab))},
      {110, OP(e.TrimParagraphSpaces(kLineEnd, kAnySpace))},
      {111, OP(e.IndentParagraphs(r.Int1, r.Int2))},
      {112, OP(e.IndentParagraphs(kBlank, 1))},
      {113, OP(e.IndentParagraphs(kFullWidthBlank, 1))},
      {114, OP(e.IndentParagraphs(kTab, 1))},
      {115, OP(e.SetParagraphSpacing(1))},
      {116, OP(e.MergeBlankLines())},
      {117, OP(e.SetParagraphSpacing(2))},
      {118, OP(e.MergeParagraphs())},
      {119, OP(e.MergeLines())},
      {120, OP(e.WrapLines(r.Int1))},
      {121, OP(e.AddBlankLines())},
      {131, OP(e.ReplaceMarks(1, r.Int1))},
      {132, OP(e.ReplaceMarks(2, r.Int1))},
      {133, OP(e.ReplaceMarks(3, r.Int1))},
      {134, OP(e.ReplaceMarks(4, r.Int1))},
      {135, OP(e.ReplaceMarks(5, r.Int1))},
      {136, OP(e.ReplaceMarks(0, r.Int1))},
      {137, OP(e.ConvertQuotes(6, r.Int1))},
      {138, OP(e.ConvertQuotes(7, r.Int1))},
      {139, OP(e.ReplaceMarks(8, r.Int1))},
      {141, OP(e.ReplaceMarks(9, r.Int1))},
      {142, OP(e.ReplaceMarks(10, r.Int1))},
      {143, OP(e.ReplaceMarks(11, r.Int1))},
      {144, OP(e.ReplaceMarks(12, r.Int1))},
      {145, OP(e.ReplaceMarks(13, r.Int1))},
      {150, OP(e.ReplaceMarks(14, 0))},
      {151, OP(e.ReplaceMarks(15, 0))},
      {152, OP(e.ReplaceMarks(16, 0))},
      {153, OP(e.ReplaceMarks(17, 0))},
      {154, OP(e.ReplaceMarks(18, 0))},
      {161, OP(e.ReplaceMarks(19, 0))},
      {162, OP(e.ReplaceMarks(20, 0))},
      {163, OP(e.ReplaceMarks(21, 0))},
      {164, OP(e.ReplaceMarks(22, 0))},
      {165, OP(e.ReplaceMarks(19, 1))},
      {166, OP(e.ReplaceMarks(20, 1))},
      {167, OP(e.ReplaceMarks(21, 1))},
      {168, OP(e.ReplaceMarks(22, 1))},
      {169, OP(e.ReplaceMarks(23, 0))},
      {170, OP(e.TraditionalToSimplified())},
      {171, OP(e.SimplifiedToTraditional())},
      {172, OP(e.Big5ToGb())},
      {173, OP(e.GbToBig5())},
      {174, OP(e.ConvertLettersDigits(1))},
      {175, OP(e.ConvertLettersDigits(2))},
      {176, OP(e.ConvertLettersDigits(3))},
      {177, OP(e.ConvertLettersDigits(4))},
      {178, OP(e.ConvertLettersDigits(5))},
      {179, OP(e.ConvertLettersDigits(6))},
      {180, OP(e.NumberToChineseCapitals())},
      {181, OP(e.ReplaceStrings(r))},
      {182, OP(e.ReplaceSpan(r))},
      {183, OP(e.InsertAtParagraphs(r))},
      {184, OP(e.InsertAtParagraphs(r))},
      {185, OP(e.FormatSourceCode())},
      {186, OP(e.HtmlToText())},
      {187, OP(e.TextToHtml(r))},
      {188, OP(e.DeleteLines(kFromStart, r.Int1))},
      {189, OP(e.DeleteLines(kFromEnd, r.Int1))},
  };
#undef OP
  static const auto byCode = [] {
    std::array<Operation, kLastCode - kFirstCode + 1> t{};
    for (const auto& code : kCodes) t[static_cast<std::size_t>(code.id - kFirstCode)] = code.op;
    return t;
  }();
  return id >= kFirstCode && id <= kLastCode ? byCode[static_cast<std::size_t>(id - kFirstCode)] : nullptr;
}

int CFixEngine::RunRule(const FixRule& rule) {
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

int CFixEngine::ChangedFrom(int d) const {
  if (d != Source->GetLength()) return 1;
  return d > 0 && std::memcmp(Destination->Data(), Source->Data(), static_cast<size_t>(d)) != 0 ? 1 : 0;
}

void CFixEngine::EndOutput(int d) {
  Destination->Reserve(d + 1);
  Destination->Data()[d] = 0;
  Destination->SetLength(d);
}

}  // namespace book
