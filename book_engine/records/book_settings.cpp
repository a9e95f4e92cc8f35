/*
 * Resets project settings, resolves chapter paths, selects the formatting rules to run and keeps
 * the scheme list. Each scheme owns the next; the library owns the head and only points at the
 * current node.
 */
#include "book_engine/records/book_settings.h"

#include "book_engine/text/path_split.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

namespace book {

CBookSettings::CBookSettings() : SavePath(plat::fs::DefaultSavePath()) {}

void CBookSettings::Reset() {
  // Starting from a new object means a field added later is reset too.
  CBookSettings fresh;
  fresh.BookTitle = std::move(BookTitle);
  fresh.BookFileName = std::move(BookFileName);
  fresh.JarFileName = std::move(JarFileName);
  fresh.JarBookTitle = std::move(JarBookTitle);
  *this = std::move(fresh);
}

std::string CBookSettings::GetFullPath(const std::string& fileName) const {
  CPathSplit split(fileName);
  bool absolute = !split.GetDrive().empty() || (!fileName.empty() && (fileName[0] == '\\' || fileName[0] == '/'));
  if (absolute) return fileName;
  return GetDriveDir(ProjectPath) + fileName;
}

// With both switches set and 3 rules this gives 4, though GetFixRules(false) then returns 3.
int CBookSettings::GetFixRuleCount() const {
  return (Htm2Txt ? 1 : 0) + (FixText ? static_cast<int>(Rules.size()) : 0);
}

std::vector<FixRule> CBookSettings::GetFixRules(bool htmlFirst) const {
  std::vector<FixRule> out;
  if (Htm2Txt && htmlFirst) {
    FixRule html;
    html.ID = 186;
    html.Separator = 0;
    out.push_back(html);
  }
  if (FixText) out.insert(out.end(), Rules.begin(), Rules.end());
  return out;
}

FixScheme::~FixScheme() {
  // Unlink the tail node by node so a long library cannot exhaust the stack.
  std::unique_ptr<FixScheme> next = std::move(Next);
  while (next) next = std::move(next->Next);
}

const std::string& BuiltInSchemeName() {
  static const std::string name = plat::text::Utf8ToGbk("新方案");
  return name;
}

std::unique_ptr<FixScheme> MakeBuiltInScheme() {
  auto s = std::make_unique<FixScheme>();
  s->No = 0;
  s->Name = BuiltInSchemeName();
  return s;
}

// current_ can read head_ here because head_ is declared first.
FixSchemeLibrary::FixSchemeLibrary() : head_(MakeBuiltInScheme()), current_(head_.get()) {}

void FixSchemeLibrary::Replace(std::unique_ptr<FixScheme> head, FixScheme* current) {
  if (!head) head = MakeBuiltInScheme();
  // Must precede the move, which empties head; a non-null current must belong to the new list,
  // since the old nodes are freed next.
  current_ = current ? current : head.get();
  head_ = std::move(head);
}

}  // namespace book
