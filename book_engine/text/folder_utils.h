// Folder functions, the downloader's path, starting programs, the home-page address and
// the row moves of list controls. Paths are GBK texts in the system's own form ('\\' or '/').
#pragma once

#include <string>
#include <vector>

namespace book {

// Creates the folder and every missing parent (trailing '\\' and '/' removed first);
// 1 when done or already there, 0 when it failed (a file of that name makes it fail).
int CreateDirectoryTree(const std::string& path);
// Deletes the folder with everything in it. A link (to a folder or anything else) is
// removed itself, never what it points to. 1 when everything is gone, 0 when anything
// could not be removed or the folder could not be read.
int DeleteDirectory(const std::string& path);
// 1 file, -1 folder, 0 nothing there. Never changes the current folder.
int GetPathType(const std::string& path);
// 1 when the path is a folder, else 0. Never changes the current folder.
int IsDirectory(const std::string& path);
// The process's current folder and the running program's folder (ending in '/').
std::string GetCurrentDir();
std::string GetModuleDir();

// The registry key and value where the downloader keeps its program path.
inline constexpr const char* kQuilloJarKey = "HKLM\\Software\\QuilloJar";
inline constexpr const char* kExePathNameValue = "ExePathName";
// The downloader's program path from the registry, or empty.
std::string ReadDownloaderPath();
// Starts the program argv[0] with the arguments argv[1..] (GBK texts, each one argument,
// never split or given to a shell) and does not wait; no zombie or thread is left behind
// (plat::process::StartDetached). Non-zero when it started.
int RunCommandLine(const std::vector<std::string>& argv);

// The maker's home-page address (kDefaultHomePageUrl unless a program sets another).
inline constexpr const char* kDefaultHomePageUrl = "http://localhost/";
extern std::string g_HomePageUrl;

// The operations of a list box that the row moves use.
class IListBox {
 public:
  virtual ~IListBox() = default;
  virtual int GetCount() const = 0;
  virtual std::string GetText(int index) const = 0;
  virtual void DeleteString(int index) = 0;
  virtual void InsertString(int index, const std::string& text) = 0;
  virtual void SetCurSel(int index) = 0;
};

// Moves the entry's text (not its item data) one place up or down and selects it there.
// Nothing happens when there is no such place.
void ListBoxMoveUp(IListBox& list, int index);
void ListBoxMoveDown(IListBox& list, int index);

// The operations of a report-style list control that SwapListRows uses.
class IListRows {
 public:
  virtual ~IListRows() = default;
  virtual int GetRowCount() const = 0;
  virtual int GetColumnCount() const = 0;
  virtual std::string GetCellText(int row, int col) const = 0;
  virtual int GetCellImage(int row, int col) const = 0;
  virtual void SetCell(int row, int col, const std::string& text, int image) = 0;
  virtual long long GetRowData(int row) const = 0;
  virtual void SetRowData(int row, long long data) = 0;
};

// Swaps the two rows' cell texts and images in every column and their row data; selection
// and check state stay with the row positions. Nothing happens for a row out of range.
void SwapListRows(IListRows& list, int a, int b);

}  // namespace book
