/*
 * Plays the user for the framework: prompts, modal dialogs and desktop calls reach this object
 * while it exists, and nothing is shown. The Expect functions append steps to one queue, and each
 * prompt or modal run takes its answer from the front through Take, so steps must be queued in the
 * order the program will ask. Desktop calls are only recorded as text and need no step. Steps
 * still queued at destruction are reported as failures.
 */
#include "framework/scripted_ui.h"

#include "framework/dialog.h"
#include "framework/ids.h"
#include "platform/text/codepage.h"

namespace fw {
namespace {

// Indexed by a Kind's numeric value without a range check, so the names must stay in the enum's
// order.
const char* KindName(int k) {
  static const char* const names[] = {"dialog", "message box", "open-file chooser", "save-file chooser",
                                      "folder chooser", "popup menu", "colour chooser"};
  return names[k];
}

}  // namespace

// Clearing the chooser folder keeps a choice made earlier in the process from deciding where this
// script's choosers start.
ScriptedUi::ScriptedUi(FailFn fail)
    : fail_(std::move(fail)), oldPrompts_(SetPrompts(this)), oldHook_(SetModalHook(this)), oldDesktop_(SetDesktop(this)) {
  SetChooserFolder({});
}

// Puts back what the constructor replaced, so overlapping instances must be destroyed in reverse
// order of creation.
ScriptedUi::~ScriptedUi() {
  SetPrompts(oldPrompts_);
  SetModalHook(oldHook_);
  SetDesktop(oldDesktop_);
  for (const Step& s : steps_) fail_(std::string("expected ") + KindName(static_cast<int>(s.kind)) + " never came");
}

void ScriptedUi::ExpectDialog(std::function<void(CDialog&)> script) {
  steps_.push_back(Step{Kind::Dialog, std::move(script), {}, {}, {}, {}});
}
void ScriptedUi::ExpectMessage(std::function<int(const MessageRequest&)> answer) {
  steps_.push_back(Step{Kind::Message, {}, std::move(answer), {}, {}, {}});
}
void ScriptedUi::ExpectMessage(int answer) {
  ExpectMessage([answer](const MessageRequest&) { return answer; });
}
void ScriptedUi::ExpectOpenFiles(std::vector<std::string> answer, bool readOnly) {
  steps_.push_back(Step{Kind::OpenFiles, {}, {}, std::move(answer), {}, {}, readOnly});
}
void ScriptedUi::ExpectSaveFile(std::optional<std::string> answer) {
  steps_.push_back(Step{Kind::SaveFile, {}, {}, {}, std::move(answer), {}});
}
void ScriptedUi::ExpectFolder(std::optional<std::string> answer) {
  steps_.push_back(Step{Kind::Folder, {}, {}, {}, std::move(answer), {}});
}
void ScriptedUi::ExpectPopup(std::function<int(QMenu&)> answer) {
  steps_.push_back(Step{Kind::Popup, {}, {}, {}, {}, std::move(answer)});
}
void ScriptedUi::ExpectColor(std::optional<QColor> answer) {
  Step s{Kind::Color, {}, {}, {}, {}, {}};
  s.color = answer;
  steps_.push_back(std::move(s));
}

// A mismatch leaves the queue as it was: with a message step in front, a save-file request reports
// "unexpected save-file chooser" and the message step still waits for its box.
std::optional<ScriptedUi::Step> ScriptedUi::Take(Kind kind, const std::string& what) {
  if (steps_.empty() || steps_.front().kind != kind) {
    std::string msg = std::string("unexpected ") + KindName(static_cast<int>(kind)) + ": " + what;
    if (!steps_.empty()) msg += std::string(" (expected a ") + KindName(static_cast<int>(steps_.front().kind)) + ")";
    fail_(msg);
    return std::nullopt;
  }
  // The step leaves the queue before its callback runs, so a script that opens another prompt
  // finds the next step in front.
  Step s = std::move(steps_.front());
  steps_.pop_front();
  return s;
}

int ScriptedUi::MessageBox(QWidget*, const MessageRequest& r) {
  messages_.push_back(r);
  auto step = Take(Kind::Message, plat::text::GbkToUtf8(r.caption) + ": " + plat::text::GbkToUtf8(r.text));
  // Without a step the buttons decide: style 0x30 masks to 0, giving IDOK, and 0x21 masks to 1,
  // giving IDCANCEL.
  if (!step) return (r.style & 0x0F) == MB_OK ? IDOK : IDCANCEL;
  return step->message(r);
}

std::vector<std::string> ScriptedUi::OpenFiles(QWidget*, const FileRequest& r) {
  files_.push_back(r);
  auto step = Take(Kind::OpenFiles, plat::text::GbkToUtf8(r.title));
  // The request holds a pointer to the caller's flag, so this write reaches the caller even though
  // the request is const.
  if (step && r.readOnly) *r.readOnly = step->readOnly;
  return step ? step->files : std::vector<std::string>{};
}

std::optional<std::string> ScriptedUi::SaveFile(QWidget*, const FileRequest& r) {
  files_.push_back(r);
  auto step = Take(Kind::SaveFile, plat::text::GbkToUtf8(r.title));
  return step ? step->path : std::nullopt;
}

std::optional<std::string> ScriptedUi::ChooseFolder(QWidget*, const FileRequest& r) {
  files_.push_back(r);
  auto step = Take(Kind::Folder, plat::text::GbkToUtf8(r.title));
  return step ? step->path : std::nullopt;
}

int ScriptedUi::TrackPopup(QMenu& menu, QPoint) {
  auto step = Take(Kind::Popup, "");
  return step ? step->popup(menu) : 0;
}

std::optional<QColor> ScriptedUi::ChooseColor(QWidget*, const QColor& initial, const QColor& defaultColour) {
  colorDefaults_.push_back(defaultColour);
  auto step = Take(Kind::Color, initial.name().toStdString());
  return step ? step->color : std::nullopt;
}

// Without a matching step the dialog is left untouched, which by IModalHook's contract ends it
// with IDCANCEL.
void ScriptedUi::RunModal(CDialog& dialog) {
  auto step = Take(Kind::Dialog, plat::text::GbkToUtf8(dialog.GetWindowText()));
  if (step) step->dialog(dialog);
}

bool ScriptedUi::OpenUrl(std::string_view url) {
  desktop_.push_back("url " + std::string(url));
  return true;
}
bool ScriptedUi::OpenFile(std::string_view path, OpenFailed) {
  desktop_.push_back("file " + std::string(path));
  return true;
}
// Joined with single spaces, so the arguments "a b" and "a", "b" leave the same record.
bool ScriptedUi::StartProgram(std::string_view program, const std::vector<std::string>& args) {
  std::string call = "start " + std::string(program);
  for (const std::string& a : args) call += " " + a;
  desktop_.push_back(std::move(call));
  return true;
}
void ScriptedUi::PlaySound(std::string_view path) { desktop_.push_back("sound " + std::string(path)); }

}  // namespace fw
