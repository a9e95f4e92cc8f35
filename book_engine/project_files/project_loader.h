// Loading a project in any of its forms into the settings and chapter list.
#pragma once

#include "book_engine/project_model/book_settings.h"
#include "platform/status/status.h"

namespace book {

// Loads the project named by settings.ProjectPath in any of its forms (binary, text,
// package, chapter-list block); what a text form or chapter-list block leaves out comes from
// defaults. 1 on success, 0 when it cannot be opened or read, or a text
// form has a section of more lines than an index file may hold (nothing is changed then).
// CBookSettings::LoadProject calls this.
int LoadProject(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults = {});

// LoadProject with the reason of a failure (GBK, the user's words).
plat::Status LoadProjectFile(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults = {});

// What opening a file as a project found.
enum class ProjectLoad { Loaded, NotAProject, Unreadable };
// LoadProject for a file that the user chose to open: a file that cannot be one of the
// project forms is refused as NotAProject (a file named other than ".proj", ".index" or
// ".qupak" without the binary magic; a ".proj" or ".index" text that holds none of its
// form's sections), Unreadable as LoadProject's 0, with the reason in Error(). The file is
// read once; nothing changes
// unless it loaded. (LoadProject itself takes such a file as an empty project; opening
// and saving it would replace it with nothing.)
plat::Result<ProjectLoad> OpenProjectFile(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults = {});

}  // namespace book
