// Internal to the formatting engine: the bookkeeping of multi-pass operations.
#pragma once

#include "book_engine/formatting/fix_engine.h"

namespace book {

// Runs the passes of a multi-pass operation: each pass reads the previous pass's text.
// A pass that reports no change may leave Destination unwritten, so the current text is
// tracked and, when anything changed, placed in Destination at the end.
class CFixPasses {
 public:
  explicit CFixPasses(CFixEngine& e) : e_(e) {}
  void After(int changed) {
    if (!changed) return;
    any_ = true;
    inDest_ = true;
  }
  // Before the next pass: the current text becomes Source.
  void Next() {
    if (inDest_) e_.SwapBuffers();
    inDest_ = false;
  }
  int Finish() {
    if (any_ && !inDest_) {
      // The last pass changed nothing: its input is the result.
      e_.Destination->Assign(e_.Source->Data(), e_.Source->GetLength());
    }
    return any_ ? 1 : 0;
  }

 private:
  CFixEngine& e_;
  bool any_ = false, inDest_ = false;
};

}  // namespace book
