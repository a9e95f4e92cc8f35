// Line and space operations (rule codes 101..121, 188, 189).
#include <climits>
#include <cstring>
#include <stdexcept>

#include "book_engine/formatting/fix_engine.h"
#include "book_engine/formatting/fix_passes.h"
#include "platform/text/gbk.h"

namespace book {

namespace {

// Edits the breaks and spaces of a text in single forward passes that read Source at offset s and
// build the result in Destination at offset d. The copy and append helpers take both offsets by
// reference and advance them, and EndOutput(d) closes the result. Text is stepped over by
// character, two bytes after a GBK lead byte, so a second byte is not taken for a space. The
// passes return 1 for a changed text and 0 otherwise; an operation made of two passes swaps the
// buffers in between.
inline bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Length of a space of one of the kinds at i (1 blank or tab, 2 full-width blank), else 0.
inline int SpaceAt(const CTextBuffer& b, int i, int kinds) {
  if (i >= b.GetLength()) return 0;
  char c = b.Data()[i];
  // kinds is a bit mask: 1 for a blank, 2 for a full-width blank, 4 for a tab. With kinds 3 a tab
  // yields 0 and so ends a run of spaces.
  if (c == ' ') return (kinds & 1) ? 1 : 0;
  if (c == '\t') return (kinds & 4) ? 1 : 0;
  if ((kinds & 2) && b.IsFullWidthSpace(i)) return 2;
  return 0;
}

// End of the line at s: the next CR or LF, or the end.
inline int LineEnd(const CTextBuffer& b, int s) { return b.FindLineBreak(s); }

// Length of the character at i.
inline int CharAt(const CTextBuffer& b, int i) { return b.IsLeadByte(i) ? 2 : 1; }

}  // namespace

bool CFixEngine::SkipSpaces(int& s, int kinds) {
  bool skipped = false;
  for (int n; (n = SpaceAt(*Source, s, kinds)) != 0; s += n) skipped = true;
  return skipped;
}

// Measures the stretch first and copies it in one call, which also moves s to the space found or
// to the end of the text.
void CFixEngine::CopyUntilSpace(int& s, int& d, int kinds) {
  const CTextBuffer& src = *Source;
  int i = s;
  while (i < src.GetLength() && SpaceAt(src, i, kinds) == 0) i += CharAt(src, i);
  CopyBytes(s, d, i - s);
}

void CFixEngine::AppendSpaces(int& d, int n) {
  // A negative n would turn into a huge size in the memset below.
  if (n <= 0) return;
  std::memset(Room(d, n), ' ', static_cast<size_t>(n));
  d += n;
}

void CFixEngine::AppendFullWidthSpaces(int& d, int n) {
  if (n <= 0) return;
  // Both bytes of the full-width blank are 0xA1, so one fill writes whole characters: n = 3 gives
  // 6 bytes.
  std::memset(Room(d, 2 * n), 0xA1, static_cast<size_t>(2 * n));
  d += 2 * n;
}

// Counts break units, so text after the last break adds nothing: "a\r\nb" gives 1. A blank line
// counts through its own break.
int CFixEngine::CountLines() {
  int count = 0;
  for (int s = 0; s < Source->GetLength();) {
    int u = BreakUnitAt(s);
    if (u) {
      ++count;
      s += u;
    } else {
      s = LineEnd(*Source, s);
    }
  }
  return count;
}

// Stops early at the end of the text when fewer than n lines are left, leaving s there.
void CFixEngine::SkipLines(int& s, int n) {
  for (int i = 0; i < n && s < Source->GetLength(); ++i) {
    s = LineEnd(*Source, s);
    s += BreakUnitAt(s);
  }
}

int CFixEngine::RemoveSpaces(int kinds) {
  const CTextBuffer& src = *Source;
  const auto* t = reinterpret_cast<const unsigned char*>(src.Data());
  const int n = src.GetLength();
  const bool blank = kinds & 1, full = kinds & 2, tab = kinds & 4;
  // Removal can only shorten the text, so this one reservation lets the loop write through the raw
  // pointer without further checks.
  Destination->Reserve(n + 1);
  char* out = Destination->Data();
  int d = 0, run = 0;  // run: start of the bytes not yet copied
  bool removed = false;
  for (int s = 0; s < n;) {
    unsigned char c = t[s];
    int skip = 0, step = 1;
    if ((c == ' ' && blank) || (c == '\t' && tab)) {
      skip = 1;
    } else if (plat::text::IsLeadByte(c) && s + 1 < n) {
      step = 2;
      // The pair is tested only at a character boundary. In B0 A1 A1 A1 the full-width blank is
      // the second character; a byte-wise search would already match at offset 1 and split the
      // first.
      if (full && c == 0xA1 && t[s + 1] == 0xA1) skip = 2;
    }
    if (skip) {
      // Kept bytes are copied in runs. For "ab cd" with kinds 1, the blank at s = 2 copies "ab"
      // and sets run to 3; the copy after the loop adds "cd".
      std::memcpy(out + d, t + run, static_cast<size_t>(s - run));
      d += s - run;
      s += skip;
      run = s;
      removed = true;
    } else {
      s += step;
    }
  }
  std::memcpy(out + d, t + run, static_cast<size_t>(n - run));
  d += n - run;
  EndOutput(d);
  return removed ? 1 : 0;
}

// where selects the ends to trim: 0 both, 1 the start, 2 the end. The start goes first, so a line
// holding nothing but the given spaces is already empty when its end is examined.
int CFixEngine::TrimParagraphSpaces(int where, int kinds) {
  const CTextBuffer& src = *Source;
  int s = 0, d = 0;
  bool removed = false;
  Destination->Reserve(src.GetLength() + 1);
  while (s < src.GetLength()) {
    if ((where == 0 || where == 1) && SkipSpaces(s, kinds)) removed = true;
    int e = LineEnd(src, s);
    int keep = e;
    if (where == 0 || where == 2) {
      // Blanks and tabs are below 0x40, never a second byte: strip them from the end.
      const auto* t = reinterpret_cast<const unsigned char*>(src.Data());
      while (keep > s && ((t[keep - 1] == ' ' && (kinds & 1)) || (t[keep - 1] == '\t' && (kinds & 4)))) --keep;
      // Without a full-width blank at the end the backward strip is complete and the line can be
      // written. Otherwise blanks of different widths may alternate, and character boundaries are
      // only known by walking from the start of the line.
      bool fullAtEnd = (kinds & 2) && keep - s >= 2 && t[keep - 1] == 0xA1 && t[keep - 2] == 0xA1;
      if (!fullAtEnd) {
        if (keep < e) removed = true;
        CopyBytes(s, d, keep - s);
        s = e;
        CopyLineBreaks(s, d);
        continue;
      }
      // The end of the last character that is not a space of the kinds.
      keep = s;
      // keep moves only past characters that are not spaces. For "a", a full-width blank and a
      // blank, i goes 1, 3, 4 while keep stays 1, so "a" alone is copied.
      for (int i = s; i < e;) {
        int sp = SpaceAt(src, i, kinds);
        int n = sp ? sp : CharAt(src, i);
        if (i + n > e) n = e - i;  // a lead byte right before a break stays one byte
        i += n;
        if (!sp) keep = i;
      }
      if (keep < e) removed = true;
    }
    CopyBytes(s, d, keep - s);
    s = e;
    CopyLineBreaks(s, d);
  }
  EndOutput(d);
  return removed ? 1 : 0;
}

int CFixEngine::IndentParagraphs(int kinds, int count) {
  if (count < 1) return 0;  // count is at most kMaxIndentCount (FitRuleParameters)
  // The indent is built once, in the fixed order blanks, full-width blanks, tabs: kinds 5 with
  // count 2 gives two blanks and then two tabs.
  std::string indent;
  if (kinds & 1) indent.append(static_cast<size_t>(count), ' ');
  if (kinds & 2)
    for (int i = 0; i < count; ++i) indent.append("\xA1\xA1");
  if (kinds & 4) indent.append(static_cast<size_t>(count), '\t');
  int s = 0, d = 0;
  AppendBytes(d, indent);
  while (s < Source->GetLength()) {
    CopyLine(s, d, true);
    // The test keeps a text that ends in a break from gaining an indent with no line behind it.
    if (s < Source->GetLength()) AppendBytes(d, indent);
  }
  EndOutput(d);
  return 1;
}

// Replaces the whole run of breaks after a line by n breaks: n = 1 leaves no blank line, n = 2
// leaves one, and n = 0 joins the lines.
int CFixEngine::SetParagraphSpacing(int n) {
  int s = 0, d = 0;
  Destination->Reserve(Source->GetLength() + 1);
  while (s < Source->GetLength()) {
    CopyLine(s, d, false);
    if (s < Source->GetLength()) AppendLineBreaks(d, n);
    SkipLineBreaks(s);
  }
  EndOutput(d);
  return ChangedFrom(d);
}

int CFixEngine::MergeBlankLines() {
  int s = 0, d = 0;
  Destination->Reserve(Source->GetLength() + 1);
  while (s < Source->GetLength()) {
    CopyLine(s, d, false);
    // Two breaks in a row make one blank line, so at most two are written per run and the rest are
    // skipped; a single break stays single.
    for (int k = 0; k < 2; ++k) {
      int u = BreakUnitAt(s);
      if (!u) break;
      AppendLineBreaks(d, 1);
      s += u;
    }
    SkipLineBreaks(s);
  }
  EndOutput(d);
  return ChangedFrom(d);
}

int CFixEngine::MergeParagraphs() {
  CFixPasses p(*this);
  // Trimming has to come first: once the breaks are gone, spaces at the line ends would sit inside
  // the joined text, out of its reach.
  p.After(TrimParagraphSpaces(kBothEnds, kAnySpace));
  p.Next();
  p.After(SetParagraphSpacing(0));
  return p.Finish();
}

int CFixEngine::MergeLines() {
  const CTextBuffer& src = *Source;
  int s = 0, d = 0;
  Destination->Reserve(src.GetLength() + 1);
  while (s < src.GetLength()) {
    CopyLine(s, d, false);
    int units = 0;
    for (int u; (u = BreakUnitAt(s)) != 0; s += u) ++units;
    // Two or more breaks separate paragraphs and are written back in the same number. A single
    // break is dropped, unless the next line starts with a space, which marks a new paragraph:
    // "ab\ncd" becomes "abcd", but "ab\n cd" keeps its break.
    if (units >= 2) {
      AppendLineBreaks(d, units);
    } else if (s < src.GetLength() && (src.Data()[s] == ' ' || src.Data()[s] == '\t' || src.IsFullWidthSpace(s))) {
      AppendLineBreaks(d, 1);
    }
  }
  EndOutput(d);
  return ChangedFrom(d);
}

int CFixEngine::WrapLines(int width) {
  const CTextBuffer& src = *Source;
  const auto* t = reinterpret_cast<const unsigned char*>(src.Data());
  const int len = src.GetLength();
  int s = 0, d = 0, n = 0;
  bool inserted = false;
  char* out = nullptr;
  int room = 0;  // bytes that may still be written at out + d without growing
  while (s < len) {
    if (room < 4) {  // a step writes at most CR LF and two bytes
      Room(d, len - s + 4 + (len - s) / 2);
      // Growing may move the buffer, so the write pointer and the remaining room are read again
      // after each call to Room.
      out = Destination->Data();
      room = Destination->GetCapacity() - d - 1;
    }
    unsigned char c = t[s];
    int before = d;
    if (plat::text::IsLeadByte(c) && s + 1 < len) {
      // A two-byte character takes two columns and must not straddle the limit. With width 5, two
      // of them give n = 4, so a third starts a new line.
      if (n >= width - 1) {
        out[d++] = '\r';
        out[d++] = '\n';
        n = 0;
        inserted = true;
      }
      out[d++] = static_cast<char>(c);
      out[d++] = static_cast<char>(t[s + 1]);
      s += 2;
      n += 2;
    } else if (IsBreak(c)) {
      out[d++] = static_cast<char>(c);
      if (c == '\r' && s + 1 < len && t[s + 1] == '\n') out[d++] = '\n', ++s;
      ++s;
      // An existing break restarts the count. A line of exactly width columns followed by a break
      // gets no second one, because the limit is tested only when another character arrives.
      n = 0;
    } else {
      if (n >= width) {
        out[d++] = '\r';
        out[d++] = '\n';
        n = 0;
        inserted = true;
      }
      out[d++] = static_cast<char>(c);
      ++s;
      n += 1;
    }
    room -= d - before;
  }
  EndOutput(d);
  return inserted ? 1 : 0;
}

int CFixEngine::AddBlankLines() {
  int s = 0, d = 0;
  bool added = false;
  Destination->Reserve(Source->GetLength() + 1);
  while (s < Source->GetLength()) {
    CopyLine(s, d, true);
    // Adds the extra break only when more text follows, so the last line gets none.
    if (s < Source->GetLength()) {
      AppendLineBreaks(d, 1);
      added = true;
    }
  }
  EndOutput(d);
  return added ? 1 : 0;
}

int CFixEngine::DeleteLines(int fromEnd, int n) {
  int s = 0, d = 0;
  if (!fromEnd) {
    SkipLines(s, n);
    CopyBytes(s, d, Source->GetLength() - s);
  } else {
    // When n reaches the number of breaks, keep is zero or negative, the loop does not run and the
    // result is empty.
    int keep = CountLines() - n;
    for (int i = 0; i < keep && s < Source->GetLength(); ++i) {
      CopyLine(s, d, false);
      AppendLineBreaks(d, 1);
      s += BreakUnitAt(s);
    }
  }
  EndOutput(d);
  return 1;
}

}  // namespace book
