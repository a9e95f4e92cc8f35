// Punctuation, quotes, letters and numbers (rule codes 131..169, 174..180).
// Placeholder: every operation leaves the text unchanged.
#include "book_engine/formatting/fix_engine.h"

int CFixEngine::ReplaceMarks(int mode, int back) { return 0; }
int CFixEngine::ConvertQuotes(int kind, int back) { return 0; }
int CFixEngine::CurlStraightQuotes(int kind) { return 0; }
int CFixEngine::ConvertLettersDigits(int mode) { return 0; }
int CFixEngine::NumberToChineseCapitals() { return 0; }
