// The one way to run a build job. Its kind picks the job's function from one table;
// RunBuildJob runs it on the caller's thread (a window's worker, the command line's own),
// turns anything that escapes it into the job's error record, and sends the final message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "book_engine/builders/build_job.h"

namespace book {

enum class BuildJobKind { Jar, Chm, Txt, Tidy };

// Runs the job of that kind with the block (see BuildParams) and returns its result, which
// the final message also carries. A job that something unexpected broke off ends with
// BUILD_ERROR BUILD_ERR_JAR_CREATE for the file it was writing (or the project file).
// Nothing thrown leaves it.
int RunBuildJob(BuildJobKind kind, const BuildParams& params);

// The kind of a name as the command line gives it ("jar", "chm", "txt", "tidy"); none for
// any other name.
std::optional<BuildJobKind> BuildJobNamed(std::string_view name);
// Every kind's name, in the table's order, joined by '|'.
std::string BuildJobNames();

}  // namespace book
