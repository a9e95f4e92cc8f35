// List and span replacement: the matching index over a list of sources and replacements,
// the jobs of one list or span replacement in progress, and the table that parses rule
// texts into pairs and finds matches and markers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace book {

using CStringList = std::vector<std::string>;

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

}  // namespace book
