// Loading a project in any of its forms into the settings and chapter list: the rules behind
// CBookSettings::LoadProject (book_settings.h) and the user's own opening of a file.
#pragma once

#include "book_engine/records/book_settings.h"
#include "platform/status/status.h"

namespace book {

// CBookSettings::LoadProject with the reason of a failure (GBK, the user's words). The file
// is read by readPath when one is given (a path that reaches it through a held folder), else
// by settings.ProjectPath, which names the project either way.
plat::Status LoadProjectFile(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults = {},
                             const std::string& readPath = {});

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
