// Punctuation, quotes, letters and numbers (rule codes 131..169, 174..180).
#include <string>

#include "book_engine/formatting/fix_convert_helpers.h"
#include "book_engine/formatting/fix_engine.h"

namespace book {

namespace {

// Converts marks, quotes, letters, digits and numbers. Most conversions pick a table by mode,
// split its two strings into pairs and let ReplaceByTable write the result. Turning straight
// quotes into curly ones depends on context, so that pass walks the text and remembers which side
// is due. Where no table or kind matches, 0 is returned before Destination is written.
bool Is(const CTextBuffer& b, int i, unsigned char lead, unsigned char trail) {
  return b.GetAt(i) == lead && b.GetAt(i + 1) == trail;
}

// The curly quotes and the full-width colon in GBK.
constexpr unsigned char kOpenDouble[2] = {0xA1, 0xB0};   // “
constexpr unsigned char kCloseDouble[2] = {0xA1, 0xB1};  // ”
constexpr unsigned char kOpenSingle[2] = {0xA1, 0xAE};   // ‘
constexpr unsigned char kCloseSingle[2] = {0xA1, 0xAF};  // ’

}  // namespace

int CFixEngine::ReplaceMarks(int mode, int back) {
  const fix_convert::TablePair* table = fix_convert::MarkTable(mode);
  if (!table) return 0;
  ReplaceJob job;
  job.SourceList = &MarkSources;
  job.ReplacementList = &MarkReplacements;
  job.Text = Source->Data();
  job.TextLength = Source->GetLength();
  // One table serves both directions: back swaps the searched and the inserted column.
  job.SourceText = back ? table->Replacements : table->Sources;
  job.ReplacementText = back ? table->Sources : table->Replacements;
  job.CaseSensitive = 1;
  job.Backward = 0;
  job.Separator = table->Separator;
  CReplaceTable parser;
  // Must run before ReplaceByTable, which builds its search index from the lists filled here.
  parser.ParsePairs(&job);
  return ReplaceByTable(job);
}

// Going back needs no context, since either curly quote maps to a fixed text; going forward has to
// choose between an opening and a closing quote.
int CFixEngine::ConvertQuotes(int kind, int back) {
  return back ? ReplaceMarks(kind, 1) : CurlStraightQuotes(kind);
}

int CFixEngine::CurlStraightQuotes(int kind) {
  const CTextBuffer& src = *Source;
  const unsigned char straight = kind == 6 ? '"' : kind == 7 ? '\'' : 0;
  if (!straight) return 0;
  // 1 means the next straight quote of that sort opens, 0 that it closes.
  int openDouble = 1, openSingle = 1, changed = 0;
  // Starting with blanks makes a double quote at the very start of the text an opening one.
  unsigned char prev[2] = {' ', ' '};  // the last character seen
  int s = 0, d = 0;
  while (!src.IsEnd(s)) {
    // A run of characters other than the straight quote, copied at once. Curly quotes in
    // it steer the straight ones that follow.
    int e = s;
    while (!src.IsEnd(e)) {
      unsigned char b = src.GetAt(e);
      if (src.IsLeadByte(e)) {
        prev[0] = b;
        prev[1] = src.GetAt(e + 1);
        if (Is(src, e, kOpenDouble[0], kOpenDouble[1])) openDouble = 0;
        else if (Is(src, e, kCloseDouble[0], kCloseDouble[1])) openDouble = 1;
        else if (Is(src, e, kOpenSingle[0], kOpenSingle[1])) openSingle = 0;
        else if (Is(src, e, kCloseSingle[0], kCloseSingle[1])) openSingle = 1;
        e += 2;
      } else if (b == straight) {
        break;
      } else {
        // A stale second byte does no harm, as the two-byte tests below also need prev[0] to be a
        // matching lead byte.
        prev[0] = b;  // its second byte stays; a CR LF pair counts as one character
        e += (b == '\r' && e + 1 < src.GetLength() && src.GetAt(e + 1) == '\n') ? 2 : 1;
      }
    }
    CopyBytes(s, d, e - s);
    if (src.IsEnd(s)) break;
    if (kind == 6) {
      // A double quote after a space, colon or break opens even when a closing one is due. A
      // missing closing quote in one paragraph therefore does not reverse the quotes in the next.
      bool opening = openDouble != 0 || (prev[0] == 0xA1 && prev[1] == 0xA1) || prev[0] == ' ' ||
                     (prev[0] == 0xA3 && prev[1] == 0xBA) || prev[0] == ':' || prev[0] == '\r' ||
                     prev[0] == '\n';
      AppendBytes(d, reinterpret_cast<const char*>(opening ? kOpenDouble : kCloseDouble), 2);
      openDouble = opening ? 0 : 1;
    } else {
      // Single quotes simply alternate, steered by curly ones already in the text; the character
      // before them is not looked at.
      AppendBytes(d, reinterpret_cast<const char*>(openSingle ? kOpenSingle : kCloseSingle), 2);
      openSingle = !openSingle;
    }
    changed = 1;  // prev is not updated by a straight quote
    ++s;
  }
  EndOutput(d);
  return changed;
}

int CFixEngine::ConvertLettersDigits(int mode) {
  const fix_convert::TablePair* table = fix_convert::LetterDigitTable(mode);
  if (!table) return 0;
  // The 1 asks for case-sensitive matching, so "a" and "A" can have separate pairs.
  return ReplaceList(table->Sources, table->Replacements, table->Separator, 1);
}

int CFixEngine::NumberToChineseCapitals() {
  std::string out;
  if (!fix_convert::NumberToCapitals(Source->View(), out)) return 0;
  int d = 0;
  AppendBytes(d, out);
  EndOutput(d);
  return 1;
}

}  // namespace book
