// One project's settings, what a project file that leaves them out takes from the program,
// and the scheme library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "book_engine/records/chapter_item.h"
#include "book_engine/records/fix_rule.h"

namespace book {

using ChapterList = std::vector<ChapterItem>;

// What a project loader fills in where the project file does not say it: the program-wide
// book defaults' formatting switches and producers, and the current scheme's rules. The
// window resolves it on its own thread and hands loaders and jobs a copy; the default value
// is what a program without a settings file has.
struct ProjectDefaults {
  int FixText = 1;
  int Htm2Txt = 1;
  std::string Producers;
  std::string ProducersEmail;
  std::vector<FixRule> Rules;
};

class CBookSettings {
 public:
  CBookSettings();
  virtual ~CBookSettings() = default;
  CBookSettings(const CBookSettings&) = default;
  CBookSettings& operator=(const CBookSettings&) = default;

  // Every field back to its constructor value, except the four book/JAR titles and names.
  void Reset();
  // Assigns every field; the rules are copied in order.
  void Copy(const CBookSettings& from) { *this = from; }
  // A chapter file name resolved against the project's folder, unless it is absolute
  // (a drive, or a leading '\\' or '/').
  std::string GetFullPath(const std::string& fileName) const;
  // 1 for the HTML-to-text step when Htm2Txt is set, plus the rule count when FixText is set.
  int GetFixRuleCount() const;
  // The rules to run: rule 186 first when Htm2Txt is set and htmlFirst is true, then the
  // project's rules when FixText is set.
  std::vector<FixRule> GetFixRules(bool htmlFirst) const;

  // Loads the project named by ProjectPath in any of its forms (binary, text, package,
  // chapter-list block); what a text form or chapter-list block leaves out comes from
  // defaults. 1 on success, 0 when it cannot be opened or read, or a text form has a section
  // of more lines than an index file may hold (nothing is changed then). Defined with the
  // loading rules in project_loader.cpp beside this file.
  int LoadProject(ChapterList& chapters, const ProjectDefaults& defaults = {});
  // Fills a chapter from one "title::address::file" link line of the text project form.
  static void ParseChapterLine(const std::string& line, ChapterItem& item);

  std::string BookAuthor;
  std::string BookWhereForm;
  std::string Producers;
  std::string ProducersEmail;
  std::string BookTitle;
  std::string BookFileName;
  std::string JarFileName;
  std::string JarBookTitle;
  std::string LocationUrl;
  std::string LocationName;
  std::string ProjectPath;
  std::string Intro;
  int FixText = 1;
  int Htm2Txt = 1;
  std::vector<FixRule> Rules;
  std::string SavePath;
  int SaveFlag = 0;
  int JarLength = 1;
  int Bjarname = 1;
  int BookBjarFile = 1;
  int PhoneType = 0;
  int TextHight = 10;
  int TextColor = 0;
  int BackColor = 0xEDFFFF;
  int DeleteHhp = 1;
  int TextFormat = 0;
  int TextNameWay = 0;
};

// One named scheme of the scheme library, a node of a singly linked list.
struct FixScheme {
  FixScheme() = default;
  ~FixScheme();  // releases the rest of the list iteratively
  FixScheme(const FixScheme&) = delete;
  FixScheme& operator=(const FixScheme&) = delete;

  int No = 0;  // 1 upward for stored schemes, 0 for the built-in first entry
  std::string Name;
  int Changed = 0;
  std::vector<FixRule> Rules;
  std::unique_ptr<FixScheme> Next;
};

// The name of the built-in first scheme ("新方案", GBK).
const std::string& BuiltInSchemeName();
// A library holding only the built-in scheme.
std::unique_ptr<FixScheme> MakeBuiltInScheme();

// The scheme library: the built-in scheme first, then the stored schemes in order, and the
// current scheme, always one of its nodes. The application owns it and hands it to the
// windows that show or change it; nothing reads it from a worker.
class FixSchemeLibrary {
 public:
  FixSchemeLibrary();  // the built-in scheme alone, which is current
  FixSchemeLibrary(const FixSchemeLibrary&) = delete;
  FixSchemeLibrary& operator=(const FixSchemeLibrary&) = delete;

  FixScheme* Head() { return head_.get(); }
  const FixScheme* Head() const { return head_.get(); }
  FixScheme* Current() { return current_; }
  const FixScheme* Current() const { return current_; }
  // s must be a node of this library; null makes the built-in scheme current.
  void SetCurrent(FixScheme* s) { current_ = s ? s : head_.get(); }
  // A copy of the current scheme's rules, in order.
  std::vector<FixRule> CurrentRules() const { return current_->Rules; }
  // Takes over a whole list (its head is the built-in scheme) and its current node (null:
  // the built-in one). The schemes held before are freed.
  void Replace(std::unique_ptr<FixScheme> head, FixScheme* current);

 private:
  std::unique_ptr<FixScheme> head_;
  FixScheme* current_ = nullptr;
};

}  // namespace book
