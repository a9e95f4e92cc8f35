// Loading a project in any of its forms into the settings and chapter list.
#pragma once

#include "book_engine/project_model/book_settings.h"

namespace book {

// Loads the project named by settings.ProjectPath in any of its forms (binary, text,
// package, chapter-list block). 1 on success, 0 when it cannot be opened or read, or a text
// form has a section of more lines than an index file may hold (nothing is changed then).
// CBookSettings::LoadProject calls this.
int LoadProject(CBookSettings& settings, ChapterList& chapters);

// Whether the file can be one of the project forms: it begins with the project magic, is a
// package (whose archive the loader checks), or is a ".proj" or ".index" text holding one of
// the text forms' sections. LoadProject takes any file without the magic as a text project
// and loads one without such a section as an empty project; opening that file (a damaged
// project, or no project at all) and saving would replace it with nothing. True also when
// the file cannot be read: the loader says why.
bool LooksLikeProject(const std::string& path);

}  // namespace book
