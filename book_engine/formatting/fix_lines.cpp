#include "book_engine/formatting/fix_engine.h"
bool CFixEngine::SkipSpaces(int& s, int kinds) { return false; }
void CFixEngine::CopyUntilSpace(int& s, int& d, int kinds) {}
void CFixEngine::AppendSpaces(int& d, int n) {}
void CFixEngine::AppendFullWidthSpaces(int& d, int n) {}
int CFixEngine::CountLines() { return 0; }
void CFixEngine::SkipLines(int& s, int n) {}
int CFixEngine::RemoveSpaces(int kinds) { return 0; }
int CFixEngine::TrimParagraphSpaces(int where, int kinds) { return 0; }
int CFixEngine::IndentParagraphs(int kinds, int count) { return 0; }
int CFixEngine::SetParagraphSpacing(int n) { return 0; }
int CFixEngine::MergeBlankLines() { return 0; }
int CFixEngine::MergeParagraphs() { return 0; }
int CFixEngine::MergeLines() { return 0; }
int CFixEngine::WrapLines(int width) { return 0; }
int CFixEngine::AddBlankLines() { return 0; }
int CFixEngine::DeleteLines(int fromEnd, int n) { return 0; }
