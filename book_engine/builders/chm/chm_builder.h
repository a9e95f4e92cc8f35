// The CHM book: an HTML Help project (one page per chapter, a contents page, an about page,
// the contents file "table.hhc" and the project file) compiled by the HTML Help compiler.
#pragma once

#include <stop_token>
#include <chrono>
#include <string>
#include <vector>

#include "book_engine/builders/book_pages.h"
#include "book_engine/builders/build_job.h"
#include "book_engine/records/book_settings.h"

namespace book {

// Builds the project in base + "chm\" + N (N the safe book file name) and compiles it to
// base + "chm\" + N + ".chm". Both are made in a private folder beside them and take the
// earlier ones' places only when whole: a build that is stopped (also during the compile)
// or killed leaves the earlier book and build folder as they were. The pages are made on
// the block's Threads (0: one per core; 1: on the calling thread); the records come in
// chapter order either way. 0 when the run ended (finished or stopped), 16 when the project
// file is missing or cannot be read, 17 when the build folder cannot be made (or is a link)
// or the book cannot be put in place, 19 when the compiler failed; the job then ends with
// its error record, which says why. The CHM job's function (run by RunBuildJob).
int BuildChmJob(const BuildParams& params, BuildReporter& rep);

// "table.hhc": the book, the contents and about pages, and one item per chapter by position.
std::string BuildChmContents(const std::string& bookTitle, const ChapterList& chapters);
// The project file; compiledFile is the ".chm" path relative to the build folder, with '/'.
std::string BuildChmProject(const std::string& compiledFile, const std::string& windowTitle, int pages);
// "Quilloruzoz - " and the book title.
std::string ChmWindowTitle(const std::string& bookTitle);
// The page of the chapter at list index i of count chapters, made from its text.
std::string BuildChmChapterPage(const std::string& text, const std::string& title, int i, int count,
                                const PageStyle& style);

// The compiler: $QUILLO_CHM_COMPILER when set, else "chmcmd" (found on PATH).
std::vector<std::string> ChmCompilerArgv(const std::string& projectName);

struct ChmCompileResult {
  bool ok = false;
  bool stopped = false;  // the stop was requested: the compiler and all it started were ended
  std::string message;   // what went wrong (GBK), with the exit status and the output's last lines
};
// How long the compiler may run before it counts as hung and is ended.
constexpr std::chrono::milliseconds kChmCompileTimeout = std::chrono::hours(1);
// Runs the compiler on projectName (a file name inside folder, GBK) with folder as its
// working folder, and checks its start, exit status and output and that chmPath then holds a
// compiled book that lists "/table.hhc". The compiler runs in a process group of its own,
// which is ended within a second once its stop is requested, or after timeout.
ChmCompileResult CompileChm(const std::string& folder, const std::string& projectName, const std::string& chmPath,
                            std::stop_token stop = {},
                            std::chrono::milliseconds timeout = kChmCompileTimeout);
// True when the file is a compiled HTML Help book whose directory lists name ("/table.hhc").
bool ChmListsFile(const std::string& chmPath, const std::string& name);

}  // namespace book
