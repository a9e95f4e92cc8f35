// The tidy job: backs up a project and its chapter files, formats every chapter that is not
// edit-locked into a ".txt" file in the project's chapter folder, points the chapter record
// to it, locks the chapter and rewrites the project file. It needs no window.
#pragma once

#include <stop_token>
#include <string>

#include "book_engine/builders/build_job.h"
#include "book_engine/project_model/book_settings.h"

namespace book {

// The project's chapter folder: the project file's folder, its title and "_files".
std::string TidyChapterFolder(const std::string& projectPath);

// Runs the job on the project named by settings.ProjectPath; always 0.
int TidyProjectJob(CBookSettings settings, IBuildProgressSink* sink, unsigned message, std::stop_source stop,
                   const ProjectDefaults& defaults = {});
// The worker procedure of the tidy command: runs TidyProjectJob with the block's fields,
// then sends the final message.
int TidyProjectThread(BuildParams& params);

}  // namespace book
