/*
 * Finds a job by its kind to run it, and by its name to turn a command word into a kind. Both
 * searches and the list of names read one constant table, so a new job needs a row there as well
 * as its enum value.
 */
#include "book_engine/builders/jobs/build_jobs.h"

#include "book_engine/builders/chm/chm_builder.h"
#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/builders/tidy/tidy_job.h"
#include "book_engine/builders/txt/txt_builder.h"

namespace book {
namespace {

struct JobRow {
  BuildJobKind kind;
  const char* name;
  BuildJobFunction run;
};

constexpr JobRow kJobs[] = {
    {BuildJobKind::Jar, "jar", &BuildJarJob},
    {BuildJobKind::Chm, "chm", &BuildChmJob},
    {BuildJobKind::Txt, "txt", &BuildTxtJob},
    {BuildJobKind::Tidy, "tidy", &TidyProjectJob},
};

const JobRow& RowOf(BuildJobKind kind) {
  for (const JobRow& row : kJobs)
    if (row.kind == kind) return row;
  return kJobs[0];  // not reached: every kind has its row
}

}  // namespace

int RunBuildJob(BuildJobKind kind, const BuildParams& params) {
  BuildReporter rep(params.Sink, params.Stop);
  // Names the project file before the job starts, so a job broken off before it names an output of
  // its own is still reported for a file.
  rep.WorkingOn(params.Settings.ProjectPath);
  int result;
  try {
    result = RowOf(kind).run(params, rep);
  } catch (...) {
    result = rep.BreakOff();
  }
  rep.SendFinal(result);
  return result;
}

std::optional<BuildJobKind> BuildJobNamed(std::string_view name) {
  for (const JobRow& row : kJobs)
    if (name == row.name) return row.kind;
  return std::nullopt;
}

std::string BuildJobNames() {
  std::string names;
  for (const JobRow& row : kJobs) {
    if (!names.empty()) names += '|';
    names += row.name;
  }
  return names;
}

}  // namespace book
