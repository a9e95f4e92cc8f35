// "设置整理方案": builds ordered lists of formatting steps from the operations of six tabs.
//
// Library mode (the default) edits the scheme library in memory (Program's): choose a
// scheme in the scheme box, edit its steps, save them under a name, delete schemes; saving,
// deleting and OK write the library to QuConfig.ini, and Cancel reloads it from there, so edits
// that were not saved are dropped. Project mode (LibraryMode 0) edits a scratch scheme the
// caller owns (CurrentScheme); the caller takes its rules back on IDOK.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "book_engine/formatting/fix_codes.h"
#include "book_engine/records/book_settings.h"
#include "book_engine/settings/settings_store.h"
#include "skin/skin_dialog.h"

class QTabBar;

namespace maker {

class CSchemeEditorDlg : public CSkinDialog {
 public:
  // The eight punctuation marks in their fixed order: "，" "；" "：" "？" "！" "“”" "‘’" "。".
  static constexpr int kMarkCount = 8;
  static const std::array<int, kMarkCount> kMarkIds;  // their check boxes

  explicit CSchemeEditorDlg(QWidget* parent = nullptr);
  ~CSchemeEditorDlg() override;

  // The rules the punctuation entry appends for the flagged marks and direction (0 half- to
  // full-width, 1 back), and that entry's text.
  static std::vector<book::FixRule> PunctuationRules(const std::array<bool, kMarkCount>& marks, int direction);
  static std::string PunctuationEntry(const std::array<bool, kMarkCount>& marks, int direction);

  int LibraryMode = 1;
  // Library mode: the program's scheme library and the store it is written to (null: a
  // library of the dialog's own, written nowhere).
  book::ProgramSettings* Program = nullptr;
  // Project mode: the library that the import offers (null: nothing to import).
  const book::FixSchemeLibrary* Library = nullptr;
  book::FixScheme* LibraryHead = nullptr;
  book::FixScheme* CurrentScheme = nullptr;

  // The texts of a tab's operation list as they stand (live entries with their parameters).
  const std::vector<std::string>& TabEntries(int tab) const { return labels_[tab]; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateParameterControls();
  void OnSelChangeTab(int tab);
  void OnSelChangeOperation();
  void OnAdd();
  void OnSelChangeStep();
  void OnDblClkStep();
  void OnMoveUp();
  void OnMoveDown();
  void OnDeleteStep();
  void OnClearSteps();
  void OnSelChangeScheme();
  void OnChangeSchemeText();
  void OnSaveScheme();
  void OnDeleteScheme();
  void OnImport();
  void OnParameterChanged();
  void OnIndentKind();
  void OnDirection();
  void OnMark();

  // The rule an entry's code adds, with the parameters as they stand, and an entry's text
  // (first: as the dialog opens, before any parameter is touched).
  book::FixRule EntryRule(const book::FixCode& code) const;
  std::string EntryText(int tab, int entry, bool first) const;
  // Reads the parameter edits; a numeric edit without an integer is reported and keeps its value.
  void ReadParameters();
  void UpdateLiveEntries();
  void FillOperations();
  void RefreshSteps();
  void UpdateStepButtons();
  void StepsChanged();
  int SelectedStep() const;
  // The position of text among the scheme box's entries (letter case ignored), -1 when absent.
  int FindSchemeEntry(const std::string& text) const;
  book::FixScheme* LibraryScheme(int position) const;
  // Writes the library to QuConfig.ini; on failure says so (the schemes stay as shown).
  bool WriteLibrary();
  book::ProgramSettings& Prog() { return Program ? *Program : ownProgram_; }
  book::FixSchemeLibrary& Lib() { return Prog().Schemes; }

  std::array<std::vector<std::string>, book::kFixTabCount> labels_;
  std::array<std::vector<int>, book::kFixTabCount> tabControls_;
  int IndentKind = 2;
  int IndentCount = 2;
  int WrapWidth = 60;
  int FirstLines = 0;
  int LastLines = 0;
  std::string EndText, StartText, ReplaceFrom, ReplaceTo, SpanFrom, SpanTo, SpanWith;
  int Direction = 0;
  std::array<bool, kMarkCount> Marks{};
  int CurrentTab = 0;
  QTabBar* tabs_ = nullptr;
  std::unique_ptr<book::FixScheme> ownScratch_;  // project mode without a caller's scheme
  book::ProgramSettings ownProgram_;             // library mode without the program's
};

}  // namespace maker
