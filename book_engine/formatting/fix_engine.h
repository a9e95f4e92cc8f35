// The formatting engine: a byte buffer for GBK texts, the list and span replacement
// tables, and CFixEngine, which runs an ordered array of FixRule records over one
// chapter text held in two alternating buffers.
//
// The text model is CTextBuffer's (text_buffer.h).
//
// Line breaks. A break unit is a CR LF pair, or a lone CR, or a lone LF (a text with
// LF or CR line ends, or a stray byte). Operations that copy breaks copy the bytes as
// they stand; operations that rewrite breaks write one CR LF per break unit. Every loop
// consumes at least one byte per step, so no input makes an operation loop forever.
//
// Space kinds form a bit mask: 1 half-width blank, 2 full-width blank (A1 A1), 4 tab.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book_engine/formatting/text_buffer.h"
#include "book_engine/project_model/fix_rule.h"

namespace book {

// The deepest indent of source-code formatting (rule 185), in tabs: braces nested deeper
// keep this indent, so that the output grows with the input and not with its square.
constexpr int kMaxCodeIndent = 32;

using CStringList = std::vector<std::string>;

// ---------------------------------------------------------------------------------------
// Matching index of a list replacement: the sources with their replacements, and a trie
// over the sources (A..Z folded at character starts when not case-sensitive). A lookup
// costs the length of the longest source that matches, not the number of sources. Built
// once and shared read-only (a phrase table file is parsed once per process).
class CReplaceIndex {
 public:
  CReplaceIndex(const CStringList& sources, const CStringList& replacements, bool caseSensitive);

  // The list index of the first source in list order that matches text at p (p a character
  // start) and ends at a character boundary; -1 when none. *len receives its length.
  int Match(const char* text, int length, int p, int* len) const;
  const std::string& Replacement(int k) const;
  // False when no source can start with the byte b (b at a character start).
  bool CanStart(unsigned char b) const { return single_[b] >= 0 || leadBlock_[b] >= 0; }
  bool Empty() const { return sources_.empty(); }
  bool CaseSensitive() const { return caseSensitive_; }
  const CStringList& Sources() const { return sources_; }
  const CStringList& Replacements() const { return replacements_; }

 private:
  // A trie over characters (a two-byte character is one step), stored in one array so
  // that a node and its edges share cache lines: at offset o, [o] the smallest list index
  // of a source ending here (or -1), [o+1] the smallest ending here or below, [o+2] the
  // number of edges, then per edge its character code and the child's offset, sorted by code.
  int Child(int node, unsigned code) const;
  CStringList sources_, replacements_;
  bool caseSensitive_;
  // The first character of a source leads straight to its node: a single byte through
  // single_, a two-byte character through the 256-entry block of its lead byte.
  int single_[256];
  int leadBlock_[256];
  std::vector<std::vector<int>> blocks_;
  std::vector<std::int32_t> pool_;
};

// One list replacement in progress.
struct ReplaceJob {
  CStringList* SourceList = nullptr;
  CStringList* ReplacementList = nullptr;
  const char* Text = nullptr;
  int TextLength = 0;
  std::string SourceText, ReplacementText;
  int Current = 0;
  int Backward = 0;
  int CaseSensitive = 0;
  char Separator = '/';  // '\xFF': each rule text is one piece
  int FoundIndex = -1;
  int FoundLength = 0;
  // The matching index over the lists; built from them by the first match when empty.
  // A caller with a shared, parsed table (the phrase table) sets it in advance; the
  // index's own sources and replacements are then used.
  std::shared_ptr<const CReplaceIndex> Index;
};

// One span replacement in progress.
struct SpanJob {
  const char* Text = nullptr;
  int TextLength = 0;
  std::string StartMarker;
  int StartLength = 0;
  std::string EndMarker;
  int EndLength = 0;
  std::string Replacement;
  int ReplacementLength = 0;
  int ScanPos = 0;
  int CaseSensitive = 0;
  int FoundStart = 0;
  int FoundEnd = 0;  // just after the end marker
};

// Parsing and matching of list and span replacements.
class CReplaceTable {
 public:
  CReplaceTable() = default;
  virtual ~CReplaceTable() = default;

  // Fills the job's two lists from its rule texts, sorted ascending by source.
  void ParsePairs(ReplaceJob* job);
  // -1, 0 (the piece matches at Current) or 1, comparing unsigned bytes.
  int CompareAt(const ReplaceJob& job, const std::string& piece) const;
  // The first source in list order that matches at Current; sets FoundIndex and FoundLength.
  bool FindMatch(ReplaceJob& job) const;
  bool FindMarker(SpanJob& span, int which) const;
  bool FindSpan(SpanJob& span) const;
  // Reads the phrase table file folder + "繁简表.tab" into the job's lists (rule codes 170..).
  int LoadPhraseTable(ReplaceJob& job, int& reload, const std::string& folder);

  // A two-line pair file (line 1 sources, line 2 replacements, pieces split at sep; GBK),
  // parsed once per process and cached by path, size and modification time. Null when
  // the file cannot be read. The result is immutable and may be shared between engines.
  static std::shared_ptr<const CReplaceIndex> LoadPairFile(const std::string& path, char sep, bool caseSensitive);
  // Splits two rule texts into pairs the way ParsePairs does (sorted, empty sources dropped).
  static void SplitPairs(std::string_view sources, std::string_view replacements, char sep,
                         CStringList& outSources, CStringList& outReplacements);

  CStringList Sources, Replacements;
  // The parsed phrase table shared by the engine (set by LoadPhraseTable).
  std::shared_ptr<const CReplaceIndex> Index;
};

// ---------------------------------------------------------------------------------------
class CFixEngine {
 public:
  CFixEngine() = default;
  virtual ~CFixEngine() = default;
  CFixEngine(const CFixEngine&) = delete;
  CFixEngine& operator=(const CFixEngine&) = delete;

  // Sets both buffers, Source = a, Destination = b.
  void Attach(CTextBuffer* a, CTextBuffer* b) {
    BufferA = a;
    BufferB = b;
    Source = a;
    Destination = b;
    Result = a;
  }

  // Runs the rules in order; 1 when any rule changed the text. Result names the final text.
  // An output that would pass the output limit, or memory that cannot be had, throws
  // (std::length_error, std::bad_alloc) with Running the index of the rule that failed; the
  // buffers' contents are then unspecified.
  int RunRules(const FixRule* rules, int count);
  int RunRules(const std::vector<FixRule>& rules) { return RunRules(rules.data(), static_cast<int>(rules.size())); }
  // Runs one rule; non-zero when it changed the text; sets Result.
  int RunRule(const FixRule& rule);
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
  int ReplaceByTable(ReplaceJob& job);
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
  int Running = -1;              // index of the rule RunRules runs
  int OutputLimit = INT_MAX - 1;  // the largest text a rule may write, in bytes
  CStringList MarkSources, MarkReplacements;
  CReplaceTable PhraseTable;

 protected:
  // Room for n more bytes at d in Destination. An output longer than OutputLimit throws
  // std::length_error (CFixTextFile then leaves the rule out and says so).
  char* Room(int d, int n) {
    if (static_cast<long long>(d) + n > OutputLimit) throw std::length_error("formatted text too long");
    Destination->Reserve(d + n + 1);
    return Destination->Data() + d;
  }
};

}  // namespace book
