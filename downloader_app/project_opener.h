// Opening a written project: with the desktop when it knows a program for project files
// (the MIME type that `quillo.sh run` installs), else by starting the e-book maker recorded
// in the registry value ExeCreateBookName with the project's path.
#pragma once

#include <string>

namespace dlapp {

inline constexpr const char* kProjectMimeType = "application/x-quillo-project";

// True when the desktop names a program for project files (xdg-mime's default).
bool ProjectTypeHasHandler();
// False when neither way could start anything.
bool OpenProjectWithDesktop(const std::string& projectPathGbk);

}  // namespace dlapp
