#include "book_engine/formatting/fix_engine.h"
int CFixEngine::HtmlToText() { return 0; }
int CFixEngine::TextToHtml(const FixRule&) { return 0; }
