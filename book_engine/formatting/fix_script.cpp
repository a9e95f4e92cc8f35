// Script and code-page conversion (rule codes 170..173) and the phrase table.
#include <string>

#include "book_engine/formatting/fix_engine.h"
#include "platform/text/codepage.h"
#include "platform/text/script_map.h"

namespace book {

namespace {

// "繁简表.tab" in GBK.
const std::string& PhraseTableName() {
  static const std::string name = plat::text::Utf8ToGbk("\xE7\xB9\x81\xE7\xAE\x80\xE8\xA1\xA8.tab");
  return name;
}

}  // namespace

int CReplaceTable::LoadPhraseTable(ReplaceJob& job, int& reload, const std::string& folder) {
  if (reload) {
    Sources.clear();
    Replacements.clear();
    Index.reset();
  }
  if (!Index) {
    // The file is parsed once per process while its size and modification time stay the
    // same; every engine shares the parsed, indexed pairs.
    Index = LoadPairFile(folder + PhraseTableName(), '/', job.CaseSensitive != 0);
    if (!Index) return 0;
  }
  job.Index = Index;
  reload = 0;
  return 1;
}

namespace {

// Size the destination to the source's length and map every character (no 0 byte stored).
void MapInto(const CTextBuffer& src, CTextBuffer& dst, plat::text::Script target) {
  int n = src.GetLength();
  dst.SetSize(n);
  if (n > 0) plat::text::MapScript(target, src.Data(), static_cast<std::size_t>(n), dst.Data());
}

void AssignConverted(CTextBuffer& dst, const std::string& bytes) {
  dst.SetSize(static_cast<int>(bytes.size()));
  if (!bytes.empty()) std::memcpy(dst.Data(), bytes.data(), bytes.size());
}

}  // namespace

int CFixEngine::TraditionalToSimplified() {
  MapInto(*Source, *Destination, plat::text::Script::Simplified);
  ReplaceJob job;
  job.SourceList = &PhraseTable.Sources;
  job.ReplacementList = &PhraseTable.Replacements;
  job.CaseSensitive = 1;
  job.Backward = 0;
  job.Separator = '/';
  if (PhraseTable.LoadPhraseTable(job, ReloadPhraseTable, std::string()) == 1) {
    SwapBuffers();
    job.Text = Source->Data();
    job.TextLength = Source->GetLength();
    // Without a phrase found the pass may leave Destination unwritten: the converted
    // text then stays the result.
    if (!ReplaceByTable(job)) SwapBuffers();
  }
  return 1;
}

int CFixEngine::SimplifiedToTraditional() {
  MapInto(*Source, *Destination, plat::text::Script::Traditional);
  return 1;
}

int CFixEngine::Big5ToGb() {
  using plat::text::CodePage;
  std::u16string units = plat::text::Decode(CodePage::Big5, Source->View());
  AssignConverted(*Destination, plat::text::Encode(CodePage::Gbk, units));
  return 1;
}

int CFixEngine::GbToBig5() {
  using plat::text::CodePage;
  SimplifiedToTraditional();
  SwapBuffers();
  std::u16string units = plat::text::Decode(CodePage::Gbk, Source->View());
  AssignConverted(*Destination, plat::text::Encode(CodePage::Big5, units));
  return 1;
}

}  // namespace book
