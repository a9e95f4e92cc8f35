// The skinned dialog frame: a frameless window that draws its own caption band, border
// lines and caption buttons, has a rounded shape, and moves when dragged by its top strip.
// Derived dialogs call CSkinDialog::OnInitDialog first in their own.
#pragma once

#include <QFont>
#include <QMargins>
#include <QPixmap>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command.h"
#include "framework/dialog.h"

class CSkinButton;

class CSkinDialog : public fw::CDialog {
 public:
  // Window styles that decide the caption buttons.
  enum Style { kMinimizeBox = 1, kMaximizeBox = 2, kSystemMenu = 4 };
  // Caption buttons, as PressedButton holds them.
  enum Button { kNone = 0, kMinimize = 1, kMaximize = 2, kClose = 3, kSysMenu = 4 };
  // The client area inside the frame.
  static constexpr QMargins kClientMargins{6, 21, 7, 6};

  explicit CSkinDialog(QWidget* parent = nullptr);
  ~CSkinDialog() override;

  void SetFrameStyle(int style);
  int FrameStyle() const { return style_; }
  int GetPressedButton() const { return PressedButton; }

  // The caption button under a screen point (Button).
  int HitTestCaptionButton(QPoint screenPos) const;
  // Opens the system menu at a screen point (through the prompts seam) and carries out
  // the chosen command.
  void ShowSystemMenu(QPoint screenPos);
  // Appends an item to the system menu (id 0 with an empty label: a separator); the
  // command reaches OnSysCommand.
  void AppendSystemMenu(int id, std::string labelGbk);

 protected:
  // PlaceItem with (x, y) taken from the client area's top left corner.
  template <class W>
  W* PlaceClientItem(int id, W* control, int x, int y, int width, int height) {
    return PlaceItem(id, control, kClientMargins.left() + x, kClientMargins.top() + y, width, height);
  }
  // A push button that Enter does not press (no auto default), placed as PlaceClientItem.
  CSkinButton* PlaceClientButton(int id, std::string_view textGbk, int x, int y, int width, int height = 26);

  bool OnInitDialog() override;
  // System commands (fw::SC_*) and appended system-menu items.
  virtual void OnSysCommand(int id);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

  // Frame bitmaps 4000..4009 (index 0..9); an empty one is not drawn.
  std::array<QPixmap, 10> m_bitmaps;
  QFont m_fontCaption;
  int PressedButton = 0;

 private:
  void PaintFrame(QPainter& p) const;
  void DrawBitmap(QPainter& p, int id, int x, int y) const;
  void ApplyShape();
  void CancelPress();

  int style_ = kSystemMenu;
  std::vector<fw::MenuItem> extraSysMenu_;
  bool dragging_ = false;
  QPoint dragOffset_;
};
