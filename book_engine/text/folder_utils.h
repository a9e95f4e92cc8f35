// Folder functions. Paths are GBK texts in the system's own form ('\\' or '/').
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

}  // namespace book
