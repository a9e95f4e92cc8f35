// The CHM book: an HTML Help project (one page per chapter, a contents page, an about page,
// the contents file "table.hhc" and the project file) compiled by the HTML Help compiler.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "book_engine/builders/book_pages.h"
#include "book_engine/builders/build_job.h"
#include "book_engine/project_model/book_settings.h"

namespace book {

// Builds the project in base + "chm\" + N (N the safe book file name) and compiles it to
// base + "chm\" + N + ".chm". 0 when the run ended (finished or stopped), 16 when the project
// file is missing or cannot be read, 17 when the build folder cannot be made.
int BuildChmBook(CBookSettings settings, IBuildProgressSink* sink, unsigned message, std::atomic<int>* runFlag,
                 const ProjectDefaults& defaults = {});
// The worker procedure of the CHM command: runs BuildChmBook with the block's fields,
// then sends the final message.
int BuildChmThread(BuildParams& params);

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
  std::string message;  // what went wrong, with the compiler's output
};
// Runs the compiler on projectName (a file name inside folder, GBK) with folder as its
// working folder, and checks its start, exit status and output and that chmPath then holds a
// compiled book that lists "/table.hhc".
ChmCompileResult CompileChm(const std::string& folder, const std::string& projectName, const std::string& chmPath);
// True when the file is a compiled HTML Help book whose directory lists name ("/table.hhc").
bool ChmListsFile(const std::string& chmPath, const std::string& name);

}  // namespace book
