// The kinds of "quillo-tool build KIND PROJECT [--config INI]". Each kind registers itself
// from its own file with a static BuildJob object, as the commands do:
//   static tool::BuildJob chm{"chm", &RunChmJob};
// The runner gets the parameter block made by the build command (the configuration's
// output options, the project path, a printing sink and a set run flag), runs the job's
// worker procedure (which sends the final message) and returns the job's result.
#pragma once

#include "book_engine/builders/build_job.h"

namespace tool {

using BuildJobRunner = int (*)(book::BuildParams& params);

struct BuildJob {
  BuildJob(const char* kind, BuildJobRunner run);
};

}  // namespace tool
