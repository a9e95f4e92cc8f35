#include "book_engine/formatting/fix_engine.h"
CReplaceIndex::CReplaceIndex(const CStringList& sources, const CStringList& replacements, bool caseSensitive)
    : sources_(sources), replacements_(replacements), caseSensitive_(caseSensitive) {}
int CReplaceIndex::Match(const char*, int, int, int*) const { return -1; }
const std::string& CReplaceIndex::Replacement(int k) const { static std::string e; return e; }
void CReplaceTable::ParsePairs(ReplaceJob* job) {}
int CReplaceTable::CompareAt(const ReplaceJob&, const std::string&) const { return -1; }
bool CReplaceTable::FindMatch(ReplaceJob&) const { return false; }
bool CReplaceTable::FindMarker(SpanJob&, int) const { return false; }
bool CReplaceTable::FindSpan(SpanJob&) const { return false; }
std::shared_ptr<const CReplaceIndex> CReplaceTable::LoadPairFile(const std::string&, char, bool) { return nullptr; }
void CReplaceTable::SplitPairs(std::string_view, std::string_view, char, CStringList&, CStringList&) {}
int CFixEngine::ReplaceByTable(ReplaceJob&) { return 0; }
void CFixEngine::InitSpanJob(SpanJob&, std::string_view, std::string_view, std::string_view) {}
int CFixEngine::ReplaceSpans(SpanJob&) { return 0; }
int CFixEngine::ReplaceStrings(const FixRule&) { return 0; }
int CFixEngine::ReplaceSpan(const FixRule&) { return 0; }
int CFixEngine::InsertAtParagraphs(const FixRule&) { return 0; }
int CFixEngine::InsertAtParagraphs(std::string_view, bool) { return 0; }
int CFixEngine::ReplaceList(std::string_view, std::string_view, char, int) { return 0; }
