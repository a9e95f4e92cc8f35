// The TXT book: a ZIP archive of a project's chapters as text files, formatted with the
// project's scheme, with a contents text and an about page.
#pragma once

#include <string>
#include <string_view>

#include "book_engine/builders/build_job.h"
#include "book_engine/records/book_settings.h"

namespace book {

// The TXT job's function (run by RunBuildJob): builds the archive F\N.zip, F = base +
// "txt\" + N, N the safe book file name. 0 when the run ended (finished or stopped), 16 when
// the project file is missing or cannot be read, 17 when the build folder or the archive
// cannot be made. The chapters are read, formatted, converted and compressed on the block's
// Threads (0 as many as the cores this process may use, 1 none but the caller's) and written
// in order: the archive is the same whatever the number.
int BuildTxtJob(const BuildParams& params, BuildReporter& rep);

// The contents text "000_目录.txt" (GBK, CR LF).
std::string BuildTxtContents(const CBookSettings& settings, const ChapterList& chapters);
// CR LF and the six lines of the maker's credits, appended to every formatted chapter.
std::string TxtCreditsBlock();
// The entry name of chapter number n (from 1) by TextNameWay; the title is made a safe file
// name first, so that no entry name holds a folder.
std::string TxtEntryStem(int textNameWay, int n, const std::string& title);

// GBK text -> UTF-16LE with the byte-order mark FF FE and LF line ends (CR LF becomes LF);
// whole lines are converted, so no character is ever cut. Empty text gives no bytes.
std::string TextToUnicodeBytes(std::string_view text);
// Converts the text file source into the UTF-16LE file target (as TextToUnicodeBytes). The
// byte length of target, 0 on failure (or for an empty source).
int CopyTextToUnicodeFile(const std::string& source, const std::string& target);

}  // namespace book
