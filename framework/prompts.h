// The prompts seam: message boxes, file and folder choosers, popup menus. Everything that
// would run a nested event loop to ask the user goes through Prompts(), which tests replace.
#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QWidget;

namespace fw {

struct MessageRequest {
  std::string text;     // GBK
  std::string caption;  // GBK
  unsigned style = 0;   // MB_* buttons | icon | default button
};

struct FileRequest {
  std::string title;        // GBK; empty gives the chooser's own
  std::string filter;       // GBK, "描述(*.txt)|*.txt|所有文件(*.*)|*.*||"
  std::string initialPath;  // GBK: folder or file name to start from
  bool multiple = false;    // open only: several files may be chosen
  std::string defaultExt;   // save only: added when the chosen name has no extension ("proj")
  // Open only: when set, the chooser shows a "read-only" check box and stores its state here.
  bool* readOnly = nullptr;
};

class IPrompts {
 public:
  virtual ~IPrompts() = default;
  // Returns IDOK, IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(QWidget* owner, const MessageRequest& request) = 0;
  // The chosen files (GBK paths); empty when cancelled.
  virtual std::vector<std::string> OpenFiles(QWidget* owner, const FileRequest& request) = 0;
  virtual std::optional<std::string> SaveFile(QWidget* owner, const FileRequest& request) = 0;
  virtual std::optional<std::string> ChooseFolder(QWidget* owner, const FileRequest& request) = 0;
  // Shows a popup menu at a screen point; the chosen item's command id, 0 when none.
  virtual int TrackPopup(QMenu& menu, QPoint screenPos) = 0;
  // The colour chooser, starting at initial; none when cancelled. A valid defaultColour is
  // offered as the chooser's "默认颜色" button, which chooses it. Base: Qt's colour dialog.
  virtual std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial,
                                            const QColor& defaultColour = QColor());
};

// The prompts in use (Qt's dialogs unless replaced); never null.
IPrompts& Prompts();
// Replaces the prompts (null restores Qt's); returns the previous replacement or null.
IPrompts* SetPrompts(IPrompts* prompts);

// Where the program's choosers start: the folder of the last choice made in one of them
// during this run (through OpenFiles, SaveFile or ChooseFolder below), else otherwise when it
// is given, else the folder books are saved in by default (plat::fs::DefaultSavePath, which
// proposing does not make). Never the working folder; nothing is kept across runs.
std::string ChooserFolder(std::string_view otherwiseGbk = {});
// Makes folder the one the choosers were last used in (empty: none yet, as at start).
void SetChooserFolder(std::string folderGbk);

// Prompts()' choosers as the windows use them: a request whose initial path is empty or no
// absolute path (a bare file name) starts in ChooserFolder(), and the folder of what the user
// chooses (a chosen folder itself) is the next ChooserFolder().
std::vector<std::string> OpenFiles(QWidget* owner, FileRequest request);
std::optional<std::string> SaveFile(QWidget* owner, FileRequest request);
std::optional<std::string> ChooseFolder(QWidget* owner, FileRequest request);

// The program's title (GBK), the caption of the framework's own messages.
void SetAppTitle(std::string titleGbk);
const std::string& AppTitle();

// Convenience over Prompts().MessageBox.
int MessageBox(QWidget* owner, std::string_view textGbk, std::string_view captionGbk, unsigned style);

// The answer of the button that Enter presses in a message box of this style: the button that
// MB_DEFBUTTON* names among the style's buttons (IDYES, IDNO, IDCANCEL in that order), the
// first where it names none or one the box does not have.
int DefaultAnswer(unsigned style);

// Qt form of a filter in the "desc|pattern|desc|pattern||" form ("desc (pattern);;...").
QString QtFilter(std::string_view filterGbk);

}  // namespace fw
