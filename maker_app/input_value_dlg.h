// "输入数值": asks for a line count (the steps that delete lines at the start or the end of
// a file). The caller sets Value and Prompt, and on IDOK reads LeadingNumber(Value);
// AskLineCount does all of that for a step.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/dialog.h"

namespace maker {

class CInputValueDlg : public fw::CDialog {
 public:

  explicit CInputValueDlg(QWidget* parent = nullptr);

  // The decimal number at the start of text (after blanks and a sign), 0 when there is none;
  // a run of digits beyond the int range gives the nearest int.
  static int LeadingNumber(std::string_view text);
  // The line count of a line-deleting step (rule 188: lines at the start of a file, 189: at
  // its end), shown from current; nullopt when the dialog was not confirmed.
  static std::optional<int> AskLineCount(QWidget* parent, int ruleId, int current);

  std::string Value;
  std::string Prompt;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange& dx) override;
};

}  // namespace maker
