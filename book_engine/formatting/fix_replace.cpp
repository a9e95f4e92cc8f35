// List and span replacement (rule codes 181..184 and the tables of the other families).
#include <algorithm>
#include <cstring>

#include "book_engine/formatting/fix_engine.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk.h"

namespace book {

// ---------------------------------------------------------------------------------------
// Engine passes

int CFixEngine::ReplaceByTable(ReplaceJob& job) {
  const CTextBuffer& src = *Source;
  // The job is bound to the current Source here, so callers such as ReplaceList need not set the
  // text themselves.
  job.Text = src.Data();
  job.TextLength = src.GetLength();
  job.Current = 0;
  int s = 0, d = 0;
  bool changed = false;
  Destination->Reserve(src.GetLength() + 1);
  if (job.Backward == 1 || (!job.Index && !job.SourceList)) {
    // The general form: one match attempt per character.
    while (s < src.GetLength()) {
      job.Current = s;
      if (PhraseTable.FindMatch(job)) {
        const CStringList* reps = job.Index ? &job.Index->Replacements() : job.ReplacementList;
        // A source without a replacement at its index is deleted: nothing is written, but s still
        // moves past it.
        if (reps && job.FoundIndex < static_cast<int>(reps->size())) AppendBytes(d, (*reps)[job.FoundIndex]);
        // Moving at least one byte keeps a match of length zero from looping forever.
        s += job.FoundLength > 0 ? job.FoundLength : 1;
        changed = true;
      } else {
        CopyChar(s, d);
      }
    }
    EndOutput(d);
    return changed ? 1 : 0;
  }
  // An index supplied by the caller is reused. It is rebuilt only when a source list is at hand
  // and the index was made for the other case setting.
  if (!job.Index || (job.SourceList && job.Index->CaseSensitive() != (job.CaseSensitive != 0)))
    job.Index = std::make_shared<CReplaceIndex>(*job.SourceList,
                                                job.ReplacementList ? *job.ReplacementList : CStringList(),
                                                job.CaseSensitive != 0);
  const CReplaceIndex& index = *job.Index;
  const CStringList& reps = index.Replacements();
  const char* text = src.Data();
  const int n = src.GetLength();
  int run = 0;  // start of the bytes not yet copied
  if (!index.Empty()) {
    while (s < n) {
      unsigned char b = static_cast<unsigned char>(text[s]);
      bool lead = plat::text::IsLeadByte(b) && s + 1 < n;
      // A cheap test on the first byte spares most positions the full match.
      if (index.CanStart(b)) {
        int len = 0;
        int k = index.Match(text, n, s, &len);
        if (k >= 0 && len > 0) {
          // Unmatched text is copied in runs. With X replaced by "YZ" in "abcXde", the match at s
          // = 3 writes "abc" and "YZ" and sets run to 4; "de" follows after the loop. Inserted
          // text is never searched, because s moves in the source only.
          AppendBytes(d, text + run, s - run);
          if (k < static_cast<int>(reps.size())) AppendBytes(d, reps[k]);
          s += len;
          run = s;
          changed = true;
          job.FoundIndex = k;
          job.FoundLength = len;
          continue;
        }
      }
      s += lead ? 2 : 1;
    }
  }
  AppendBytes(d, text + run, n - run);
  job.Current = n;
  EndOutput(d);
  return changed ? 1 : 0;
}

void CFixEngine::InitSpanJob(SpanJob& span, std::string_view start, std::string_view end, std::string_view replacement) {
  span.Text = Source->Data();
  span.TextLength = Source->GetLength();
  span.StartMarker.assign(start);
  span.StartLength = static_cast<int>(start.size());
  span.EndMarker.assign(end);
  span.EndLength = static_cast<int>(end.size());
  span.Replacement.assign(replacement);
  span.ReplacementLength = static_cast<int>(replacement.size());
  span.ScanPos = 0;
  // Matching ignores case unless the caller changes this after the call, as ReplaceSpan does.
  span.CaseSensitive = 0;
  span.FoundStart = span.FoundEnd = 0;
}

int CFixEngine::ReplaceSpans(SpanJob& span) {
  // Both markers are required; without one the pass ends before Destination is written.
  if (span.StartMarker.empty() || span.EndMarker.empty()) return 0;
  span.Text = Source->Data();
  span.TextLength = Source->GetLength();
  CReplaceTable table;
  int pos = 0, d = 0;
  bool changed = false;
  Destination->Reserve(Source->GetLength() + 1);
  while (pos < span.TextLength) {
    span.ScanPos = pos;
    if (!table.FindMarker(span, 0)) {
      AppendBytes(d, span.Text + pos, span.TextLength - pos);
      break;
    }
    AppendBytes(d, span.Text + pos, span.FoundStart - pos);
    // The search for the end marker starts behind the start marker, so with equal markers the
    // start cannot serve as its own end.
    span.ScanPos = span.FoundStart + span.StartLength;
    if (!table.FindMarker(span, 1)) {
      // A start marker with no end marker after it is ordinary text: the rest is copied from that
      // marker on, unchanged.
      AppendBytes(d, span.Text + span.FoundStart, span.TextLength - span.FoundStart);
      break;
    }
    AppendBytes(d, span.Replacement);
    // The next search continues at FoundEnd in the source, so markers inside the replacement are
    // not found again.
    pos = span.ScanPos = span.FoundEnd;
    changed = true;
  }
  EndOutput(d);
  return changed ? 1 : 0;
}

int CFixEngine::ReplaceList(std::string_view sources, std::string_view replacements, char sep, int caseSensitive) {
  if (sources.empty()) return 0;
  // The job only points to these lists, so they have to live until ReplaceByTable returns.
  CStringList src, rep;
  ReplaceJob job;
  job.SourceList = &src;
  job.ReplacementList = &rep;
  job.SourceText.assign(sources);
  job.ReplacementText.assign(replacements);
  job.Separator = sep;
  job.CaseSensitive = caseSensitive;
  CReplaceTable().ParsePairs(&job);
  return ReplaceByTable(job);
}

int CFixEngine::ReplaceStrings(const FixRule& rule) {
  return ReplaceList(rule.Str1, rule.Str2, rule.Separator, rule.Int3);
}

int CFixEngine::ReplaceSpan(const FixRule& rule) {
  SpanJob span;
  // Str3 holds the end marker and Str2 the replacement, so the fields are not passed in numeric
  // order.
  InitSpanJob(span, rule.Str1, rule.Str3, rule.Str2);
  span.CaseSensitive = rule.Int3;
  return ReplaceSpans(span);
}

int CFixEngine::InsertAtParagraphs(const FixRule& rule) {
  // Rule 184 inserts at the start of paragraphs, other rules that get here at the end.
  return InsertAtParagraphs(rule.Str1, rule.ID == 184);
}

int CFixEngine::InsertAtParagraphs(std::string_view text, bool atStart) {
  if (text.empty()) return 0;
  int s = 0, d = 0;
  Destination->Reserve(Source->GetLength() + 1);
  if (!atStart) {
    while (s < Source->GetLength()) {
      CopyLine(s, d, false);
      if (BreakUnitAt(s)) {
        AppendBytes(d, text);
        CopyLineBreaks(s, d);
      }
    }
    // The last paragraph has no break to trigger the insertion, so it gets its text here: "a\r\nb"
    // with "#" becomes "a#\r\nb#".
    AppendBytes(d, text);
  } else {
    AppendBytes(d, text);
    while (s < Source->GetLength()) {
      CopyLine(s, d, false);
      // Text is added after every single break, so blank lines receive it too: "a\n\nb" with "#"
      // becomes "#a\n#\n#b". The breaks keep their original bytes.
      for (int u; (u = BreakUnitAt(s)) != 0;) {
        CopyBytes(s, d, u);
        AppendBytes(d, text);
      }
    }
  }
  EndOutput(d);
  return 1;
}

}  // namespace book
