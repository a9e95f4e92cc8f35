// The formatting engine: CFixEngine runs an ordered array of FixRule records over one
// chapter text held in two alternating buffers (CTextBuffer, text_buffer.h, which also
// gives the text model); list and span replacement use replace_table.h.
//
// Line breaks. A break unit is a CR LF pair, or a lone CR, or a lone LF (a text with
// LF or CR line ends, or a stray byte). Operations that copy breaks copy the bytes as
// they stand; operations that rewrite breaks write one CR LF per break unit. Every loop
// consumes at least one byte per step, so no input makes an operation loop forever.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book_engine/formatting/fix_codes.h"
#include "book_engine/formatting/replace_table.h"
#include "book_engine/formatting/text_buffer.h"
#include "book_engine/records/fix_rule.h"

namespace book {

// The deepest indent of source-code formatting (rule 185), in tabs: braces nested deeper
// keep this indent, so that the output grows with the input and not with its square.
constexpr int kMaxCodeIndent = 32;

// Space kinds, a bit mask.
enum SpaceKind : int {
  kBlank = 1,           // half-width blank
  kFullWidthBlank = 2,  // full-width blank, A1 A1
  kTab = 4,
  kAnySpace = kBlank | kFullWidthBlank | kTab,
};
// Where a paragraph trim takes spaces away.
enum TrimEnds : int { kBothEnds = 0, kLineStart = 1, kLineEnd = 2 };
// Which lines DeleteLines counts from.
enum LinesFrom : int { kFromStart = 0, kFromEnd = 1 };

class CFixEngine {
 public:
  CFixEngine() = default;
  virtual ~CFixEngine() = default;
  CFixEngine(const CFixEngine&) = delete;
  CFixEngine& operator=(const CFixEngine&) = delete;

  // Sets both buffers (the caller owns them): the text to format goes into a.
  void Attach(CTextBuffer* a, CTextBuffer* b) {
    BufferA = a;
    BufferB = b;
    Source = a;
    Destination = b;
    Result = a;
  }
  // The buffer the next rule reads: where the caller puts the text to format.
  CTextBuffer& Input() { return *Source; }
  // The text after the last RunRules or RunRule.
  const CTextBuffer& Output() const { return *Result; }

  // Runs the rules in order; 1 when any rule changed the text; Output() is then the final
  // text. An output longer than the output limit, or memory that cannot be had, throws
  // (std::length_error, std::bad_alloc); FailedRule() then gives the index of the rule that
  // failed, and the buffers' contents are unspecified.
  int RunRules(const FixRule* rules, int count);
  int RunRules(const std::vector<FixRule>& rules) { return RunRules(rules.data(), static_cast<int>(rules.size())); }
  // Runs one rule; non-zero when it changed the text; sets Output().
  int RunRule(const FixRule& rule);
  int FailedRule() const { return running_; }
  // The largest text a rule may write, in bytes (by default what an int length holds).
  void SetOutputLimit(int bytes) { outputLimit_ = bytes; }
  // A list replacement over Input() with a job the caller made (a shared, parsed index, say).
  int ReplaceByTable(ReplaceJob& job);

  // The lowest and highest rule code with an operation.
  static constexpr int kFirstCode = 101, kLastCode = 189;

 protected:
  friend class CFixPasses;
  // The rule catalogue names each code's operation.
  friend std::span<const FixCode> FixCatalogue();
  void SwapBuffers() { std::swap(Source, Destination); }

  // --- shared primitives: s reads Source, d writes Destination; both advance ---
  void CopyLine(int& s, int& d, bool withBreaks);
  void CopyLineBreaks(int& s, int& d);
  void SkipLineBreaks(int& s);
  void CopyChar(int& s, int& d);
  void AppendBytes(int& d, const char* bytes, int n);
  void AppendBytes(int& d, std::string_view bytes) { AppendBytes(d, bytes.data(), static_cast<int>(bytes.size())); }
  void AppendLineBreaks(int& d, int n);
  void AppendTabs(int& d, int n);
  // Copies Source bytes [s, s + n) and advances both.
  void CopyBytes(int& s, int& d, int n);
  // Ends the output: a 0 byte at d (outside the text) and Length = d.
  void EndOutput(int d);
  // 1 when the output Destination[0, d) differs from Source in length or in any byte.
  int ChangedFrom(int d) const;
  // Length in bytes of the break unit at s (2 for CR LF, 1 for a lone CR or LF), 0 when none.
  int BreakUnitAt(int s) const;

  // --- lines and spaces ---
  bool SkipSpaces(int& s, int kinds);
  void CopyUntilSpace(int& s, int& d, int kinds);
  void AppendSpaces(int& d, int n);
  void AppendFullWidthSpaces(int& d, int n);
  int CountLines();
  void SkipLines(int& s, int n);

  int RemoveSpaces(int kinds);                 // 101..104
  int TrimParagraphSpaces(int where, int kinds);  // 105..110; where 0 both, 1 start, 2 end
  int IndentParagraphs(int kinds, int count);  // 111..114
  int SetParagraphSpacing(int n);              // 115, 117
  int MergeBlankLines();                       // 116
  int MergeParagraphs();                       // 118
  int MergeLines();                            // 119
  int WrapLines(int width);                    // 120
  int AddBlankLines();                         // 121
  int DeleteLines(int fromEnd, int n);         // 188, 189

  // --- list and span replacement ---
  void InitSpanJob(SpanJob& span, std::string_view start, std::string_view end, std::string_view replacement);
  int ReplaceSpans(SpanJob& span);
  int ReplaceStrings(const FixRule& rule);      // 181
  int ReplaceSpan(const FixRule& rule);         // 182
  int InsertAtParagraphs(const FixRule& rule);  // 183 (end), 184 (start)
  int InsertAtParagraphs(std::string_view text, bool atStart);
  // A list replacement of two rule texts over Source (a ReplaceJob with fresh lists).
  int ReplaceList(std::string_view sources, std::string_view replacements, char sep, int caseSensitive);

  // --- punctuation, quotes, letters and numbers ---
  int ReplaceMarks(int mode, int back);    // 131..136, 139, 141..145, 150..154, 161..169
  int ConvertQuotes(int kind, int back);   // 137 (kind 6), 138 (kind 7)
  int CurlStraightQuotes(int kind);
  int ConvertLettersDigits(int mode);      // 174..179
  int NumberToChineseCapitals();           // 180

  // --- script and code-page conversion ---
  int TraditionalToSimplified();  // 170
  int SimplifiedToTraditional();  // 171
  int Big5ToGb();                 // 172
  int GbToBig5();                 // 173

  // --- HTML and text ---
  int HtmlToText();                       // 186
  int TextToHtml(const FixRule& rule);    // 187

  // --- source code ---
  int FormatSourceCode();  // 185
  int ReflowBraces();
  int IndentContinuationLines();
  void CopyQuoted(int& s, int& d, char quote);
  void CopyBlockComment(int& s, int& d);
  void BreakAtOpenBrace(int& s, int& d, int& depth);
  void BreakAtCloseBrace(int& s, int& d, int& depth);
  void IndentCodeLine(int& s, int& d, int& depth);

  CTextBuffer* Source = nullptr;
  CTextBuffer* Destination = nullptr;
  CTextBuffer* BufferA = nullptr;
  CTextBuffer* BufferB = nullptr;
  CTextBuffer* Result = nullptr;
  int ReloadPhraseTable = 1;
  CStringList MarkSources, MarkReplacements;
  CReplaceTable PhraseTable;

  using Operation = FixOperation;
  static Operation OperationOf(int id);

  // Room for n more bytes at d in Destination. An output longer than the output limit
  // throws std::length_error (CFixTextFile then leaves the rule out and says so).
  char* Room(int d, int n) {
    if (static_cast<long long>(d) + n > outputLimit_) throw std::length_error("formatted text too long");
    Destination->Reserve(d + n + 1);
    return Destination->Data() + d;
  }

 private:
  int running_ = -1;               // index of the rule RunRules runs
  int outputLimit_ = INT_MAX - 1;
};

}  // namespace book
