// The tidy job: backs up a project and its chapter files, formats every chapter that is not
// edit-locked into a ".txt" file in the project's chapter folder, points the chapter record
// to it, locks the chapter and rewrites the project file. It needs no window.
#pragma once

#include <string>

#include "book_engine/builders/build_job.h"
#include "book_engine/records/book_settings.h"

namespace book {

// The project's chapter folder: the project file's folder, its title and "_files".
std::string TidyChapterFolder(const std::string& projectPath);

// The tidy job's function (run by RunBuildJob), on the project named by the block's
// Settings.ProjectPath: 0, or 17 when nothing could be written (the error record says what)
// or when some chapter's new file could not be (after a warning for each; the job still
// ends with BUILD_FINISHED or BUILD_STOPPED).
int TidyProjectJob(const BuildParams& params, BuildReporter& rep);

}  // namespace book
