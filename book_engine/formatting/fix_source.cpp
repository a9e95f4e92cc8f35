// Source-code formatting (rule code 185).
// Placeholder: the operation leaves the text unchanged.
#include "book_engine/formatting/fix_engine.h"

int CFixEngine::FormatSourceCode() { return 0; }
