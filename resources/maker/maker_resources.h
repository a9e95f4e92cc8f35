// QuilloJar's resources: control and command ids, the menus, the toolbar, the string table,
// and the pictures compiled in under ":/maker/" (drawn by make_maker_bitmaps.py).
#pragma once

#include <QPixmap>
#include <span>
#include <string>

#include "framework/command.h"

namespace res {

// Main dialog (template 102) and its controls.
inline constexpr int IDD_QUILLOJAR_DIALOG = 102;
inline constexpr int IDC_TREE_UNUSED = 1000;
inline constexpr int IDC_CHAPTER_LIST = 1001;
inline constexpr int IDC_PROJECT_GROUP = 1002;
inline constexpr int IDC_MOVE_UP = 1010;
inline constexpr int IDC_MOVE_DOWN = 1011;
inline constexpr int IDC_PROGRESS = 1012;
inline constexpr int IDC_VIEW_TEXT = 1013;
inline constexpr int IDC_PROPERTIES = 1014;
inline constexpr int IDC_VIEW_RESULT = 1020;
inline constexpr int IDC_EXIT = 1021;
inline constexpr int IDC_PROJECT_STATUS = 1022;
inline constexpr int IDC_BOOK_TITLE = 6002;
inline constexpr int IDC_FILE_NAME = 6008;
inline constexpr int IDC_JOB_STATUS = 6021;
inline constexpr int IDC_HOME_LINK = 6050;
inline constexpr int IDC_BOOK_TITLE_LABEL = 6003;  // the edits' labels (static texts)
inline constexpr int IDC_FILE_NAME_LABEL = 6009;

// New project dialog (template 5014).
inline constexpr int IDD_NEW_PROJECT = 5014;
inline constexpr int IDC_NEW_DIRECTORY = 6001;
inline constexpr int IDC_NEW_FILE_NAME = 6002;
inline constexpr int IDC_NEW_TITLE = 6003;
inline constexpr int IDC_NEW_CONFIG = 6004;
inline constexpr int IDC_NEW_BROWSE = 6005;
inline constexpr int IDC_NEW_AS_INDEX = 6006;
inline constexpr int IDC_NEW_AS_PACKAGE = 6007;
inline constexpr int IDC_NEW_SAME_NAME = 6008;
inline constexpr int IDC_NEW_JAR_NAME = 6009;
inline constexpr int IDC_NEW_HOME_LINK = 6050;

// Chapter properties dialog (template 291).
inline constexpr int IDD_CHAPTER_PROPERTIES = 291;
inline constexpr int IDC_PROP_LIST = 1001;
inline constexpr int IDC_PROP_ORIG_PATH = 1050;
inline constexpr int IDC_PROP_TITLE = 1057;
inline constexpr int IDC_PROP_PREVIOUS = 1060;
inline constexpr int IDC_PROP_NEXT = 1061;
inline constexpr int IDC_PROP_EDIT_LOCK = 1062;
inline constexpr int IDC_PROP_DOWNLOAD_LOCK = 1063;
inline constexpr int IDC_PROP_POSITION = 1064;
inline constexpr int IDC_PROP_RESET = 3;

// Title dialog (template 270) and introduction dialog (template 298).
inline constexpr int IDD_TITLE = 270;
inline constexpr int IDC_TITLE_TEXT = 1049;
inline constexpr int IDC_TITLE_CANCEL_ALL = 1050;
inline constexpr int IDD_INTRODUCTION = 298;
inline constexpr int IDC_INTRO_TEXT = 1066;

// About box.
inline constexpr int IDC_ABOUT_CREDITS = 1038;
inline constexpr int IDC_ABOUT_HOME_LINK = 6050;

// "输入数值" dialog.
inline constexpr int IDC_INPUT_VALUE = 6001;
inline constexpr int IDC_INPUT_LABEL = 6021;

// Text view dialog.
inline constexpr int IDC_TEXTVIEW_TEXT = 1004;
inline constexpr int IDC_TEXTVIEW_LOCK_MESSAGE = 1026;
inline constexpr int IDC_TEXTVIEW_PREV_CHAPTER = 1067;
inline constexpr int IDC_TEXTVIEW_NEXT_CHAPTER = 1068;
inline constexpr int IDC_TEXTVIEW_HTML_TO_TXT = 6060;
inline constexpr int IDC_TEXTVIEW_NEEDS_TIDY = 6061;

// Project settings dialog (its frame; the pages are below).
inline constexpr int IDC_SETTINGS_TABS = 6001;
inline constexpr int IDC_SETTINGS_RESET = 6002;
inline constexpr int IDC_SETTINGS_INFO = 6003;
inline constexpr int IDC_SETTINGS_PROJECT_NAME = 6004;
inline constexpr int IDC_SETTINGS_HOME_LINK = 6050;

// Project settings pages.
// The book information page.
inline constexpr int IDC_INFO_FILE_NAME = 6001;
inline constexpr int IDC_INFO_TITLE = 6002;
inline constexpr int IDC_INFO_AUTHOR = 6003;
inline constexpr int IDC_INFO_WHERE_FROM = 6004;
inline constexpr int IDC_INFO_PRODUCERS = 6005;
inline constexpr int IDC_INFO_PRODUCERS_EMAIL = 6006;
// The text tidying scheme page.
inline constexpr int IDC_STEPS_STEPS = 6020;
inline constexpr int IDC_STEPS_EDIT_SCHEME = 6052;
inline constexpr int IDC_STEPS_HTM2TXT = 6060;
inline constexpr int IDC_STEPS_FIX_TEXT = 6061;
inline constexpr int IDC_STEPS_IMPORT = 6062;
// The save folder page.
inline constexpr int IDC_SAVEDIR_SAVE_PATH = 6007;
inline constexpr int IDC_SAVEDIR_PROJECT_PATH = 6008;
inline constexpr int IDC_SAVEDIR_FLAG_FIRST = 6010;
inline constexpr int IDC_SAVEDIR_BROWSE = 6016;
// The JAR book page.
inline constexpr int IDC_JARTAB_SIZE = 6007;
inline constexpr int IDC_JARTAB_JAR_TITLE = 6008;
inline constexpr int IDC_JARTAB_JAR_FILE = 6009;
inline constexpr int IDC_JARTAB_PHONE = 6010;
inline constexpr int IDC_JARTAB_SIZE_FIRST = 6020;
inline constexpr int IDC_JARTAB_SAME_TITLE = 6070;
inline constexpr int IDC_JARTAB_COVER = 6071;
inline constexpr int IDC_JARTAB_SAME_FILE = 6072;
// The CHM book page.
inline constexpr int IDC_CHMTAB_TEXT_COLOR = 6001;
inline constexpr int IDC_CHMTAB_BACK_COLOR = 6002;
inline constexpr int IDC_CHMTAB_FONT_SIZE = 6003;
inline constexpr int IDC_CHMTAB_SAMPLE = 6004;
inline constexpr int IDC_CHMTAB_DELETE_HHP = 6070;
inline constexpr int IDC_CHMTAB_COVER = 6071;
// The TXT book page.
inline constexpr int IDC_TXTTAB_FORMAT_FIRST = 6010;
inline constexpr int IDC_TXTTAB_NAMING_FIRST = 6012;

// Scheme import dialog.
inline constexpr int IDC_IMPORT_STEPS = 6020;
inline constexpr int IDC_IMPORT_SCHEMES = 6021;
inline constexpr int IDC_IMPORT_EDIT_SCHEME = 6052;

// Scheme editor.
inline constexpr int IDC_SCHEME_TABS = 6001;
inline constexpr int IDC_SCHEME_OPERATIONS = 6002;
inline constexpr int IDC_SCHEME_UP = 6003;
inline constexpr int IDC_SCHEME_DOWN = 6004;
inline constexpr int IDC_SCHEME_DELETE = 6005;
inline constexpr int IDC_SCHEME_CLEAR = 6006;
inline constexpr int IDC_SCHEME_STEPS = 6007;
inline constexpr int IDC_SCHEME_SCHEMES = 6008;
inline constexpr int IDC_SCHEME_ADD = 6009;
inline constexpr int IDC_SCHEME_INDENT_COUNT = 6010;
inline constexpr int IDC_SCHEME_WRAP_WIDTH = 6011;
inline constexpr int IDC_SCHEME_END_TEXT = 6012;
inline constexpr int IDC_SCHEME_START_TEXT = 6013;
inline constexpr int IDC_SCHEME_REPLACE_FROM = 6014;
inline constexpr int IDC_SCHEME_REPLACE_TO = 6015;
inline constexpr int IDC_SCHEME_SPAN_FROM = 6016;
inline constexpr int IDC_SCHEME_SPAN_TO = 6017;
inline constexpr int IDC_SCHEME_SPAN_WITH = 6018;
inline constexpr int IDC_SCHEME_SAVE_SCHEME = 6019;
inline constexpr int IDC_SCHEME_DELETE_SCHEME = 6020;
inline constexpr int IDC_SCHEME_LIBRARY_LABEL = 6021;
inline constexpr int IDC_SCHEME_FIRST_LINES = 6022;
inline constexpr int IDC_SCHEME_LAST_LINES = 6023;
inline constexpr int IDC_SCHEME_IMPORT = 6025;
// The created parameter labels, radios and check boxes carry their caption's string id.
inline constexpr int IDC_SCHEME_HALF_SPACE = 5519;
inline constexpr int IDC_SCHEME_FULL_SPACE = 5520;
inline constexpr int IDC_SCHEME_TAB_SPACE = 5521;
inline constexpr int IDC_SCHEME_HALF_TO_FULL = 5522;
inline constexpr int IDC_SCHEME_FULL_TO_HALF = 5523;

// Commands of menu 131, popup 252 and toolbar 129.
inline constexpr int ID_NEW_PROJECT = 57600;
inline constexpr int ID_OPEN_PROJECT = 57601;
inline constexpr int ID_SAVE_PROJECT = 57603;
inline constexpr int ID_SAVE_PROJECT_AS = 57604;
inline constexpr int ID_FILE_MRU_FIRST = 57616;
inline constexpr int ID_FILE_MRU_LAST = 57631;
inline constexpr int ID_EDIT_CLEAR = 57632;  // delete chapters (also button 57632)
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_SELECT_ALL = 57642;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_REDO = 57644;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_FILE_EXIT = 32778;
inline constexpr int ID_CONFIG = 32782;
inline constexpr int ID_BUILD_JAR = 32793;
inline constexpr int ID_ADD_FILES = 32795;
inline constexpr int ID_ADD_DIRECTORY = 32796;
inline constexpr int ID_MOVE_TO_TOP = 32799;
inline constexpr int ID_MOVE_TO_BOTTOM = 32800;
inline constexpr int ID_HELP_MAKER = 32802;
inline constexpr int ID_HELP_DOWNLOADER = 32803;
inline constexpr int ID_OPEN_SOURCE_URL = 32804;
inline constexpr int ID_BUILD_CHM = 32805;
inline constexpr int ID_BUILD_PDF = 32806;
inline constexpr int ID_IMPORT_CHM = 32807;
inline constexpr int ID_IMPORT_PDF = 32808;
inline constexpr int ID_VISIT_HOME_PAGE = 32809;
inline constexpr int ID_EDIT_SCHEME_LIBRARY = 32810;
inline constexpr int ID_CHANGE_CHAPTER_TITLE = 32811;
inline constexpr int ID_ONLINE_UPGRADE = 32812;
inline constexpr int ID_BUILD_TXT = 32813;
inline constexpr int ID_TOGGLE_EDIT_LOCK = 32814;
inline constexpr int ID_TOGGLE_DOWNLOAD_LOCK = 32815;
inline constexpr int ID_EDIT_INTRODUCTION = 32816;
inline constexpr int ID_ADD_COVER = 32817;
inline constexpr int ID_TIDY_PROJECT = 32818;
inline constexpr int ID_PUBLISH = 32819;
// The system-menu item that shows the About box.
inline constexpr int IDM_ABOUTBOX = 16;

// String table entries.
inline constexpr int IDS_ABOUTBOX = 101;
// The string of id (GBK), empty when the table has none.
const std::string& LoadString(int id);

// Menu 131 (the menu bar) and the first sub-menu of menu 252 (the chapter list's popup).
std::span<const fw::MenuItem> MainMenu();
std::span<const fw::MenuItem> ChapterPopupMenu();
// Toolbar 129; its images index the command image strip.
std::span<const fw::ToolItem> MainToolBar();

// Toolbar 128: the command images of menus and bars, 16 x 16 each, and the index of id's
// image in it (-1: none).
QPixmap CommandImages();
int CommandImageIndex(int id);

// Pictures by number.
inline constexpr int IDB_HEADER_SOURCE = 281;  // header pictures of the chapter list's columns
inline constexpr int IDB_HEADER_FILE = 282;
inline constexpr int IDB_HEADER_TITLE = 283;
inline constexpr int IDB_LIST_IMAGES = 284;    // the chapter list's ten 16 x 16 images
inline constexpr int IDB_MOVE_DOWN = 285;      // 16 x 16 button pictures
inline constexpr int IDB_DELETE = 286;
inline constexpr int IDB_MOVE_UP = 287;
inline constexpr int IDB_ABORT = 288;          // 20 x 20 button pictures
inline constexpr int IDB_EXIT = 289;
inline constexpr int IDB_VIEW_RESULT = 290;
inline constexpr int IDB_PROP_PREVIOUS = 292;  // 16 x 16 pictures of the chapter properties buttons
inline constexpr int IDB_PROP_NEXT = 293;
inline constexpr int IDB_PROP_OK = 294;
inline constexpr int IDB_PROP_RESET = 296;
inline constexpr int IDB_PROP_CLOSE = 297;

// Images of the chapter list's image list (IDB_LIST_IMAGES).
inline constexpr int IMG_EDIT_UNLOCKED = 5;
inline constexpr int IMG_EDIT_LOCKED = 6;
inline constexpr int IMG_DOWNLOAD_UNLOCKED = 7;
inline constexpr int IMG_DOWNLOAD_LOCKED = 8;
inline constexpr int IMG_DOWNLOAD_OF_EDIT_LOCKED = 9;  // the download column of an edit-locked row

// A picture by number (":/maker/<n>.png"); null when there is none.
QPixmap Bitmap(int number);
// A picture whose pixels of the key colour are transparent.
QPixmap BitmapWithKey(int number, QColor key);
// Icon 128, the program's icon.
QPixmap ProgramIcon();

}  // namespace res
