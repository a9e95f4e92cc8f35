// One project's settings, the scheme library and the program-wide defaults.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "book_engine/project_model/chapter_item.h"
#include "book_engine/project_model/fix_rule.h"

namespace book {

using ChapterList = std::vector<ChapterItem>;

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

  // Loads the project named by ProjectPath: LoadProject(*this, chapters) of
  // book_engine/project_files/project_loader.h, where the loading rules live.
  int LoadProject(ChapterList& chapters);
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

// The scheme library (its first node is always the built-in scheme), the current scheme
// (one of its nodes) and the program-wide defaults.
extern std::unique_ptr<FixScheme> g_pFixLib;
extern FixScheme* g_pCurFixScheme;
extern CBookSettings g_Config;

// The current scheme's rules, or none when there is no library.
std::vector<FixRule> CurrentSchemeRules();

}  // namespace book
