// QuGeterDlg's resources: the control ids of its dialogs. Static texts that nothing looks up
// are placed with id 0; OK and Cancel are the framework's fw::IDOK and fw::IDCANCEL.
#pragma once

namespace dlapp::res {

// Browser dialog.
inline constexpr int IDC_BROWSER_VIEW_FRAME = 1008;
inline constexpr int IDC_BROWSER_ADDRESS = 1057;
inline constexpr int IDC_BROWSER_GO = 1058;

// Page download dialog.
inline constexpr int IDC_PAGE_PROGRESS = 1012;
inline constexpr int IDC_PAGE_CLOSE = 1036;
inline constexpr int IDC_PAGE_STATUS = 2054;
inline constexpr int IDC_PAGE_MESSAGE = 6021;

// Link list dialog.
inline constexpr int IDC_LINKS_BOOK_NAME = 6001;
inline constexpr int IDC_LINKS_OPTIONS = 6002;
inline constexpr int IDC_LINKS_TOGGLE = 6003;
inline constexpr int IDC_LINKS_FILTER = 6004;
inline constexpr int IDC_LINKS_ARRANGE = 6005;
inline constexpr int IDC_LINKS_SELECT_ALL = 6006;
inline constexpr int IDC_LINKS_CLEAR = 6007;
inline constexpr int IDC_LINKS_LIST = 6008;
inline constexpr int IDC_LINKS_LOCATION_URL = 6009;
inline constexpr int IDC_LINKS_HOME_LINK = 6050;

// Link filter dialog.
inline constexpr int IDC_FILTER_SITES = 6001;
inline constexpr int IDC_FILTER_EXTENSIONS = 6002;
inline constexpr int IDC_FILTER_ALL_SITES = 6003;
inline constexpr int IDC_FILTER_ALL_EXTENSIONS = 6004;
inline constexpr int IDC_FILTER_HOME_LINK = 6050;

// Chapter download dialog.
inline constexpr int IDC_CHAPTERS_OPEN_PROJECT = 5;
inline constexpr int IDC_CHAPTERS_BROWSE = 2050;
inline constexpr int IDC_CHAPTERS_STATUS = 2054;
inline constexpr int IDC_CHAPTERS_PROGRESS = 2055;
inline constexpr int IDC_CHAPTERS_SAVE_NAME = 6001;
inline constexpr int IDC_CHAPTERS_BACK = 6006;
inline constexpr int IDC_CHAPTERS_VIEW = 6007;
inline constexpr int IDC_CHAPTERS_LIST = 6008;

}  // namespace dlapp::res
