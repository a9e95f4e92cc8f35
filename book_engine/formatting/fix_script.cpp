// Script and code-page conversion (rule codes 170..173) and the phrase table.
// Placeholder: every operation leaves the text unchanged.
#include "book_engine/formatting/fix_engine.h"

int CFixEngine::TraditionalToSimplified() { return 0; }
int CFixEngine::SimplifiedToTraditional() { return 0; }
int CFixEngine::Big5ToGb() { return 0; }
int CFixEngine::GbToBig5() { return 0; }
int CReplaceTable::LoadPhraseTable(ReplaceJob& job, int& reload, const std::string& folder) { return 0; }
