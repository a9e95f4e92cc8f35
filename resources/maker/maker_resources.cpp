/*
 * Keeps the command texts, menus and toolbar as tables built on first use, and loads pictures from
 * the compiled-in Qt resources. Command ids tie the tables together: a toolbar button is given as
 * an id, from which its picture index and its text are looked up. The tables are function statics
 * that are not changed after they are built, so the references and spans handed out stay valid
 * while the program runs.
 */
#include "resources/maker/maker_resources.h"

#include <QBitmap>
#include <QImage>
#include <map>
#include <vector>

#include "framework/text.h"

namespace res {
namespace {

using fw::G;

}  // namespace

// An unlisted id is an ordinary case here: ID_NEW_PROJECT has a menu row and a toolbar button but
// no entry, and gives the empty string.
const std::string& LoadString(int id) {
  static const std::map<int, std::string> table = {
      {IDS_ABOUTBOX, G(u8"关于(&A)")},
      {ID_CONFIG, G(u8"配置\n配置")},
      {ID_BUILD_JAR, G(u8"创JAR书\n创JAR书")},
      {ID_OPEN_SOURCE_URL, G(u8"网页下载\n网页下载")},
      {ID_BUILD_CHM, G(u8"创CHM书\n创CHM书")},
      {ID_BUILD_PDF, G(u8"创PDF书\n创PDF书")},
      {ID_BUILD_TXT, G(u8"创TXT书\n创TXT书")},
      {ID_TIDY_PROJECT, G(u8"该功能使所有文件形成整理好的文本文件")},
      {ID_PUBLISH, G(u8"发布Qu电子书，便于网上传播及阅读")},
      {ID_ADD_FILES, G(u8"加入文件")},
      {ID_ADD_DIRECTORY, G(u8"加入目录")},
      {IDC_VIEW_TEXT, G(u8"查看文本内容")},
  };
  // Static because the function returns a reference, which must outlive the call for unlisted ids
  // too.
  static const std::string empty;
  auto it = table.find(id);
  return it == table.end() ? empty : it->second;
}

// The first number of a row is its depth: a 0 row opens a top-level menu, and the 1 rows after it
// belong to that menu until the next 0 row. Row order is therefore the structure. A row with id 0
// and an empty text is a separator.
std::span<const fw::MenuItem> MainMenu() {
  static const std::vector<fw::MenuItem> menu = {
      {0, 0, G(u8"文件(&F)")},
      {1, ID_NEW_PROJECT, G(u8"新建工程(&N)\tCtrl+N")},
      {1, ID_OPEN_PROJECT, G(u8"打开工程(&O)...")},
      {1, ID_SAVE_PROJECT, G(u8"保存工程(&S)")},
      {1, ID_SAVE_PROJECT_AS, G(u8"另存工程...")},
      {1, 0, ""},
      {1, ID_TIDY_PROJECT, G(u8"形成整理工程文件")},
      {1, 0, ""},
      {1, ID_IMPORT_CHM, G(u8"从CHM文件中转入")},
      {1, ID_IMPORT_PDF, G(u8"从PDF文件中转入")},
      {1, 0, ""},
      {1, ID_FILE_MRU_FIRST, G(u8"最近文件")},
      {1, ID_FILE_MRU_LAST, "last"},
      {1, 0, ""},
      {1, ID_FILE_EXIT, G(u8"退出(&E)\tCtrl+F4")},
      {0, 0, G(u8"编辑(&E)")},
      {1, ID_EDIT_UNDO, G(u8"撤消(&U)\tCtrl+Z")},
      {1, ID_EDIT_REDO, G(u8"重执行(&R)\tCtrl+Y")},
      {1, 0, ""},
      {1, ID_EDIT_CUT, G(u8"剪切(&T)\tCtrl+X")},
      {1, ID_EDIT_COPY, G(u8"复制(&C)\tCtrl+C")},
      {1, ID_EDIT_PASTE, G(u8"粘贴(&P)\tCtrl+V")},
      {1, ID_EDIT_CLEAR, G(u8"删除(&D)\tDEL")},
      {1, 0, ""},
      {1, ID_EDIT_SELECT_ALL, G(u8"全选(&A)\tCtrl+A")},
      {1, 0, ""},
      {1, ID_ADD_FILES, G(u8"加入文件到工程(&A)")},
      {1, ID_ADD_DIRECTORY, G(u8"加入目录到工程(&D)")},
      {0, 0, G(u8"工程(&P)")},
      {1, ID_EDIT_INTRODUCTION, G(u8"增加简介")},
      {1, ID_ADD_COVER, G(u8"增加封面图片")},
      {0, 0, G(u8"生成(&B)")},
      {1, ID_BUILD_JAR, G(u8"生成JAR手机书")},
      {1, ID_BUILD_CHM, G(u8"生成CHM电子书")},
      {1, ID_BUILD_PDF, G(u8"转成PDF电子书")},
      {1, ID_BUILD_TXT, G(u8"生成TXT(UNICODE)书")},
      {1, 0, ""},
      {1, ID_PUBLISH, G(u8"发布Qu电子书")},
      {0, 0, G(u8"工具(&T)")},
      {1, ID_EDIT_SCHEME_LIBRARY, G(u8"编辑整理方案库")},
      {1, ID_OPEN_SOURCE_URL, G(u8"下载网上小说")},
      {1, 0, ""},
      {1, ID_CONFIG, G(u8"配置(&C)")},
      {0, 0, G(u8"帮助(&H)")},
      {1, ID_APP_ABOUT, G(u8"关于QuilloJar V1.00(&A)")},
      {1, ID_VISIT_HOME_PAGE, G(u8"访问Quillo主页")},
      {1, 0, ""},
      {1, ID_HELP_MAKER, G(u8"QuilloJar使用说明")},
      {1, ID_HELP_DOWNLOADER, G(u8"QuilloGet使用说明")},
      {1, 0, ""},
      {1, ID_ONLINE_UPGRADE, G(u8"在线升级(&U)")},
  };
  return menu;
}

// All rows have depth 0, as there is no heading above them. Rows that also stand in the main menu
// carry the same ids there, while the view and the two one-step move rows use ids of main dialog
// controls.
std::span<const fw::MenuItem> ChapterPopupMenu() {
  static const std::vector<fw::MenuItem> menu = {
      {0, IDC_VIEW_TEXT, G(u8"查开文本(&V)")},
      {0, ID_CHANGE_CHAPTER_TITLE, G(u8"更改标题(&C)")},
      {0, 0, ""},
      {0, ID_TOGGLE_EDIT_LOCK, G(u8"编辑(整理)锁定/解锁")},
      {0, ID_TOGGLE_DOWNLOAD_LOCK, G(u8"下载锁定/解锁")},
      {0, 0, ""},
      {0, IDC_MOVE_UP, G(u8"上移(&U)")},
      {0, IDC_MOVE_DOWN, G(u8"下移(&W)")},
      {0, ID_MOVE_TO_TOP, G(u8"移至首位(&B)")},
      {0, ID_MOVE_TO_BOTTOM, G(u8"移至最后(&M)")},
      {0, 0, ""},
      {0, ID_EDIT_CLEAR, G(u8"删除(&D)\tDEL")},
      {0, ID_EDIT_SELECT_ALL, G(u8"全选(&A)\tCtrl+A")},
      {0, 0, ""},
      {0, ID_ADD_FILES, G(u8"加入文件到工程(&A)")},
      {0, ID_ADD_DIRECTORY, G(u8"加入目录到工程(&D)")},
  };
  return menu;
}

// The order of the pictures in 128.png.
namespace {
// An entry's position is its picture index, so inserting or removing one in the middle shifts the
// index of every later command and needs the same change in the picture strip.
constexpr int kCommandImages[] = {
    ID_NEW_PROJECT, ID_OPEN_PROJECT, ID_SAVE_PROJECT, ID_CONFIG,      ID_OPEN_SOURCE_URL, ID_BUILD_JAR,
    ID_BUILD_PDF,   ID_BUILD_CHM,    ID_BUILD_TXT,    ID_EDIT_CLEAR,  ID_ADD_FILES,       ID_ADD_DIRECTORY,
    ID_APP_ABOUT,   IDC_VIEW_TEXT,   ID_EDIT_SCHEME_LIBRARY, ID_EDIT_INTRODUCTION,
};
}  // namespace

// Searches from the front: ID_CONFIG is the fourth entry and gives 3, while ID_EDIT_UNDO is not
// listed and gives -1.
int CommandImageIndex(int id) {
  for (int i = 0; i < static_cast<int>(std::size(kCommandImages)); ++i)
    if (kCommandImages[i] == id) return i;
  return -1;
}

std::span<const fw::ToolItem> MainToolBar() {
  // Fills in a button from its id alone: tool(ID_CONFIG, true) gets image 3, the text listed for
  // ID_CONFIG and a visible caption.
  auto tool = [](int id, bool showText = false) {
    return fw::ToolItem{id, CommandImageIndex(id), LoadString(id), showText};
  };
  // The {0} items have id 0 and no command; they divide the buttons into groups.
  static const std::vector<fw::ToolItem> bar = {
      tool(ID_NEW_PROJECT), tool(ID_OPEN_PROJECT), tool(ID_SAVE_PROJECT), {0},
      tool(ID_CONFIG, true), tool(ID_OPEN_SOURCE_URL), {0},
      tool(ID_BUILD_JAR, true), tool(ID_BUILD_PDF, true), tool(ID_BUILD_CHM, true), tool(ID_BUILD_TXT, true),
  };
  return bar;
}

QPixmap CommandImages() { return Bitmap(128); }

QPixmap Bitmap(int number) { return QPixmap(QStringLiteral(":/maker/%1.png").arg(number)); }

QPixmap BitmapWithKey(int number, QColor key) {
  QPixmap pixmap = Bitmap(number);
  // A missing picture is passed on as null, the same result as from Bitmap, before any mask is
  // made from it.
  if (pixmap.isNull()) return pixmap;
  // Only pixels that equal the key exactly are masked out; a slightly different shade stays
  // visible.
  pixmap.setMask(pixmap.createMaskFromColor(key, Qt::MaskInColor));
  return pixmap;
}

QPixmap ProgramIcon() { return QPixmap(QStringLiteral(":/maker/icon128.png")); }

}  // namespace res
