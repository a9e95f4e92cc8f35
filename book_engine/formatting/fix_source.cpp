// Source-code formatting (rule code 185): braces on lines of their own, tab indentation by
// brace depth, one more tab for a line that continues an unfinished statement. Strings and
// comments are copied untouched.
//
// Every loop consumes at least one byte per step. A line break is a CR LF pair, a lone CR or
// a lone LF (BreakUnitAt); each is written as CR LF.
#include <algorithm>

#include "book_engine/formatting/fix_engine.h"

namespace book {

namespace {

bool IsBlank(unsigned char b) { return b == ' ' || b == '\t'; }

// The tabs that indent a line at the brace depth.
int IndentTabs(int depth) { return std::min(depth, kMaxCodeIndent); }

// True when the output line that ends at d holds more than indentation tabs. A brace that
// follows a break this pass has just written (after another brace) thus starts its own line
// without an empty line before it.
bool OutputLineHasText(const CTextBuffer& out, int d) {
  int p = d - 1;
  while (p >= 0 && out.GetAt(p) == '\t') --p;
  return p >= 0 && out.GetAt(p) != '\n' && out.GetAt(p) != '\r';
}

}  // namespace

int CFixEngine::FormatSourceCode() {
  // A trim that reports no change may leave Destination unwritten; Source then holds the text.
  if (TrimParagraphSpaces(kBothEnds, kAnySpace)) SwapBuffers();
  ReflowBraces();
  SwapBuffers();
  IndentContinuationLines();
  return 1;
}

void CFixEngine::CopyQuoted(int& s, int& d, char quote) {
  const CTextBuffer& src = *Source;
  // Up to the next quote that does not follow a backslash character. The text is walked by
  // character, so the second byte of a two-byte character (which may be 0x5C) escapes nothing.
  int e = s + 1;  // after the opening quote
  bool escaped = false;
  while (!src.IsEnd(e)) {
    unsigned char b = src.GetAt(e);
    if (b == static_cast<unsigned char>(quote) && !escaped) {
      ++e;  // the closing quote
      break;
    }
    if (src.IsLeadByte(e)) {
      escaped = false;
      e += 2;
    } else {
      escaped = b == '\\';
      ++e;
    }
  }
  CopyBytes(s, d, e - s);
}

void CFixEngine::CopyBlockComment(int& s, int& d) {
  const CTextBuffer& src = *Source;
  CopyBytes(s, d, 2);  // "/*"
  int e = s;
  while (!src.IsEnd(e) && src.CommentMarkAt(e) != 3) ++e;
  if (!src.IsEnd(e)) e += 2;  // "*/"
  CopyBytes(s, d, e - s);
}

void CFixEngine::BreakAtOpenBrace(int& s, int& d, int& depth) {
  const CTextBuffer& src = *Source;
  if (src.FollowsText(s) && OutputLineHasText(*Destination, d)) {
    AppendLineBreaks(d, 1);
    AppendTabs(d, IndentTabs(depth));
  }
  bool textFollows = src.PrecedesText(s);
  CopyBytes(s, d, 1);
  ++depth;
  if (textFollows) {
    AppendLineBreaks(d, 1);
    while (!src.IsEnd(s) && IsBlank(src.GetAt(s))) ++s;
    IndentCodeLine(s, d, depth);  // a "}" next goes one level out
  }
}

void CFixEngine::BreakAtCloseBrace(int& s, int& d, int& depth) {
  const CTextBuffer& src = *Source;
  if (src.FollowsText(s) && OutputLineHasText(*Destination, d)) {
    AppendLineBreaks(d, 1);
    --depth;
    AppendTabs(d, IndentTabs(depth));
  }
  bool textFollows = src.PrecedesText(s);
  CopyBytes(s, d, 1);
  if (textFollows) {
    AppendLineBreaks(d, 1);
    while (!src.IsEnd(s) && IsBlank(src.GetAt(s))) ++s;
    IndentCodeLine(s, d, depth);  // a "}" next goes one level out
  }
}

void CFixEngine::IndentCodeLine(int& s, int& d, int& depth) {
  if (!Source->IsEnd(s) && Source->GetAt(s) == '}') --depth;
  AppendTabs(d, IndentTabs(depth));
}

int CFixEngine::ReflowBraces() {
  const CTextBuffer& src = *Source;
  int s = 0, d = 0, depth = 0;
  while (!src.IsEnd(s)) {
    unsigned char b = src.GetAt(s);
    if (b == '"' || b == '\'') {
      CopyQuoted(s, d, static_cast<char>(b));
    } else if (src.CommentMarkAt(s) == 1) {
      CopyLine(s, d, false);
    } else if (src.CommentMarkAt(s) == 2) {
      CopyBlockComment(s, d);
    } else if (b == '{') {
      BreakAtOpenBrace(s, d, depth);
    } else if (b == '}') {
      BreakAtCloseBrace(s, d, depth);
    } else if (b == '\r' || b == '\n') {
      for (int n; (n = BreakUnitAt(s)) > 0; s += n) AppendLineBreaks(d, 1);
      if (!src.IsEnd(s)) IndentCodeLine(s, d, depth);
    } else {
      // A run of plain code up to the next byte that one of the steps above acts on, by
      // character (a second byte may be '{' or '}').
      int e = s;
      while (!src.IsEnd(e)) {
        unsigned char c = src.GetAt(e);
        if (src.IsLeadByte(e)) {
          e += 2;
          continue;
        }
        if (c == '"' || c == '\'' || c == '{' || c == '}' || c == '\r' || c == '\n') break;
        if (c == '/' && e > s && (src.CommentMarkAt(e) == 1 || src.CommentMarkAt(e) == 2)) break;
        ++e;
      }
      CopyBytes(s, d, e - s);
    }
  }
  EndOutput(d);
  return 1;
}

int CFixEngine::IndentContinuationLines() {
  const CTextBuffer& src = *Source;
  int s = 0, d = 0;
  while (!src.IsEnd(s)) {
    // 1. The code of the line up to its end or a comment; remember where its last
    // non-blank character starts, so that a second byte is never taken for "{" or "}".
    int lineStart = s, lastStart = -1, e = s;
    while (!src.IsEnd(e)) {
      unsigned char c = src.GetAt(e);
      if (c == '\r' || c == '\n') break;
      if (c == '/' && (src.CommentMarkAt(e) == 1 || src.CommentMarkAt(e) == 2)) break;
      if (!IsBlank(c)) lastStart = e;
      e += src.IsLeadByte(e) ? 2 : 1;
    }
    CopyBytes(s, d, e - s);
    // 2. Does the next line continue this statement?
    int p = s > 0 ? s - 1 : 0;
    while (p > 0 && IsBlank(src.GetAt(p))) --p;
    bool continuation = true;
    if (p == 0) {
      continuation = false;
    } else if (p >= lineStart && lastStart >= 0 && p != lastStart) {
      continuation = true;  // the second byte of a two-byte character
    } else {
      unsigned char b = src.GetAt(p);
      continuation = !(b == '\r' || b == '\n' || b == ';' || b == '{' || b == '}');
    }
    // 3. A comment is copied as it stands.
    int mark = src.CommentMarkAt(s);
    if (mark == 1) CopyLine(s, d, false);
    else if (mark == 2) CopyBlockComment(s, d);
    // 4. The break run, each break written as CR LF.
    bool brokeLine = false;
    for (int n; (n = BreakUnitAt(s)) > 0; s += n) {
      AppendLineBreaks(d, 1);
      brokeLine = true;
    }
    // 5. A line that opens a block continues nothing.
    int q = s;
    while (!src.IsEnd(q) && IsBlank(src.GetAt(q))) ++q;
    if (!src.IsEnd(q) && src.GetAt(q) == '{') continuation = false;
    // 6. One tab at the start of a continuation line (never inside a line, after a comment).
    if (brokeLine && continuation && !src.IsEnd(s)) AppendTabs(d, 1);
  }
  EndOutput(d);
  return 1;
}

}  // namespace book
