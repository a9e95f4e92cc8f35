#include "book_engine/formatting/fix_engine.h"

#include <algorithm>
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
    Running = i;
    if (RunRule(rules[i])) {
      SwapBuffers();
      changed = 1;
    }
  }
  Result = Source;
  return changed;
}

int CFixEngine::RunRule(const FixRule& rule) {
  if (!RuleParametersFit(rule)) {
    FixRule fitted = rule;
    FitRuleParameters(fitted);
    return RunRule(fitted);
  }
  const FixRule& r = rule;
  int c = 0;
  switch (r.ID) {
    case 101: c = RemoveSpaces(7); break;
    case 102: c = RemoveSpaces(1); break;
    case 103: c = RemoveSpaces(2); break;
    case 104: c = RemoveSpaces(4); break;
    case 105: c = TrimParagraphSpaces(0, 7); break;
    case 106: c = TrimParagraphSpaces(1, 7); break;
    case 107: c = TrimParagraphSpaces(1, 1); break;
    case 108: c = TrimParagraphSpaces(1, 2); break;
    case 109: c = TrimParagraphSpaces(1, 4); break;
    case 110: c = TrimParagraphSpaces(2, 7); break;
    case 111: c = IndentParagraphs(r.Int1, r.Int2); break;
    case 112: c = IndentParagraphs(1, 1); break;
    case 113: c = IndentParagraphs(2, 1); break;
    case 114: c = IndentParagraphs(4, 1); break;
    case 115: c = SetParagraphSpacing(1); break;
    case 116: c = MergeBlankLines(); break;
    case 117: c = SetParagraphSpacing(2); break;
    case 118: c = MergeParagraphs(); break;
    case 119: c = MergeLines(); break;
    case 120: c = WrapLines(r.Int1); break;
    case 121: c = AddBlankLines(); break;
    case 131: c = ReplaceMarks(1, r.Int1); break;
    case 132: c = ReplaceMarks(2, r.Int1); break;
    case 133: c = ReplaceMarks(3, r.Int1); break;
    case 134: c = ReplaceMarks(4, r.Int1); break;
    case 135: c = ReplaceMarks(5, r.Int1); break;
    case 136: c = ReplaceMarks(0, r.Int1); break;
    case 137: c = ConvertQuotes(6, r.Int1); break;
    case 138: c = ConvertQuotes(7, r.Int1); break;
    case 139: c = ReplaceMarks(8, r.Int1); break;
    case 141: c = ReplaceMarks(9, r.Int1); break;
    case 142: c = ReplaceMarks(10, r.Int1); break;
    case 143: c = ReplaceMarks(11, r.Int1); break;
    case 144: c = ReplaceMarks(12, r.Int1); break;
    case 145: c = ReplaceMarks(13, r.Int1); break;
    case 150: c = ReplaceMarks(14, 0); break;
    case 151: c = ReplaceMarks(15, 0); break;
    case 152: c = ReplaceMarks(16, 0); break;
    case 153: c = ReplaceMarks(17, 0); break;
    case 154: c = ReplaceMarks(18, 0); break;
    case 161: c = ReplaceMarks(19, 0); break;
    case 162: c = ReplaceMarks(20, 0); break;
    case 163: c = ReplaceMarks(21, 0); break;
    case 164: c = ReplaceMarks(22, 0); break;
    case 165: c = ReplaceMarks(19, 1); break;
    case 166: c = ReplaceMarks(20, 1); break;
    case 167: c = ReplaceMarks(21, 1); break;
    case 168: c = ReplaceMarks(22, 1); break;
    case 169: c = ReplaceMarks(23, 0); break;
    case 170: c = TraditionalToSimplified(); break;
    case 171: c = SimplifiedToTraditional(); break;
    case 172: c = Big5ToGb(); break;
    case 173: c = GbToBig5(); break;
    case 174: c = ConvertLettersDigits(1); break;
    case 175: c = ConvertLettersDigits(2); break;
    case 176: c = ConvertLettersDigits(3); break;
    case 177: c = ConvertLettersDigits(4); break;
    case 178: c = ConvertLettersDigits(5); break;
    case 179: c = ConvertLettersDigits(6); break;
    case 180: c = NumberToChineseCapitals(); break;
    case 181: c = ReplaceStrings(r); break;
    case 182: c = ReplaceSpan(r); break;
    case 183:
    case 184: c = InsertAtParagraphs(r); break;
    case 185: c = FormatSourceCode(); break;
    case 186: c = HtmlToText(); break;
    case 187: c = TextToHtml(r); break;
    case 188: c = DeleteLines(0, r.Int1); break;
    case 189: c = DeleteLines(1, r.Int1); break;
    default: c = 0; break;
  }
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
