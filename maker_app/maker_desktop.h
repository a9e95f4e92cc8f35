// What QuilloJar's main window hands to the desktop (its help pages, addresses and updater)
// and the file dialogs it shows, as plain requests.
#pragma once

#include <string>

#include "framework/prompts.h"

namespace maker {

namespace desktop {

// The help page of the maker, or of the downloader, beside the program.
void OpenMakerHelp();
void OpenDownloaderHelp();
// The project's source address, when it is a web address (it comes from the project file).
void OpenSourceUrl(const std::string& url);
// The updater beside the program, when it is there.
void StartUpdater();

// The open dialog of a project (in folder; the dialog's read-only check box writes readOnly),
// the save dialog of an untitled one (at path), and the add-files dialog.
fw::FileRequest OpenProjectRequest(const std::string& folder, bool* readOnly);
fw::FileRequest SaveProjectRequest(const std::string& path);
fw::FileRequest AddFilesRequest();

}  // namespace desktop

}  // namespace maker
