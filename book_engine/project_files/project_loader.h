// Loading a project in any of its forms into the settings and chapter list.
#pragma once

#include "book_engine/project_model/book_settings.h"

namespace book {

// Loads the project named by settings.ProjectPath in any of its forms (binary, text,
// package, chapter-list block); what a text form or chapter-list block leaves out comes from
// defaults. 1 on success, 0 when it cannot be opened or read, or a text
// form has a section of more lines than an index file may hold (nothing is changed then).
// CBookSettings::LoadProject calls this.
int LoadProject(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults = {});

}  // namespace book
