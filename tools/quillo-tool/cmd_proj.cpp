// proj-dump FILE: print a project's settings, rules, introduction and chapters.
// proj-write FROM TO: read FROM and write it as a binary project file TO.
#include <cstdio>
#include <string>

#include "book_engine/project_files/project_file.h"
#include "book_engine/records/book_settings.h"
#include "book_engine/project_model/project_loader.h"
#include "platform/text/codepage.h"
#include "tools/quillo-tool/command.h"

using namespace book;

namespace {

// Any project form: binary, text project, package or chapter-list block; a file that is none
// of them is refused as the main window refuses it. 0 on success, else the exit status.
int Load(const std::string& utf8Path, CBookSettings& s, ChapterList& chapters) {
  // The path travels inside the settings: OpenProjectFile gets no other argument that names the
  // file, so this must be set first.
  s.ProjectPath = plat::text::Utf8ToGbk(utf8Path);
  switch (OpenProjectFile(s, chapters)) {
    case ProjectLoad::Loaded:
      return 0;
    case ProjectLoad::NotAProject:
      return tool::Fail(utf8Path + ": not a project file");
    case ProjectLoad::Unreadable:
      break;
  }
  // Reached by the Unreadable case, which leaves the switch with break, so a result without a
  // return of its own still ends as a failure.
  return tool::Fail("cannot read the project " + utf8Path);
}

std::string U(const std::string& gbk) { return plat::text::GbkToUtf8(gbk); }

// Works on the GBK bytes before conversion. That cannot split a character, because the second byte
// of a GBK pair is 0x40 or higher while CR and LF are 0x0D and 0x0A.
std::string EscapeLineEnds(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

// Takes GBK text and converts it here, so callers pass fields as they are stored. Numeric settings
// go to the int overload below.
void Line(const char* key, const std::string& gbk) { std::printf("%s=%s\n", key, U(gbk).c_str()); }
void Line(const char* key, int v) { std::printf("%s=%d\n", key, v); }

int RunProjDump(const tool::Args& args) {
  if (args.size() != 1) return tool::Usage("proj-dump");
  CBookSettings s;
  ChapterList chapters;
  // A non-zero value is both the failure flag and the exit status; Load has already printed the
  // message.
  if (const int failed = Load(args[0], s, chapters)) return failed;

  Line("BookAuthor", s.BookAuthor);
  Line("BookWhereForm", s.BookWhereForm);
  Line("Producers", s.Producers);
  Line("ProducersEmail", s.ProducersEmail);
  Line("BookTitle", s.BookTitle);
  Line("BookFileName", s.BookFileName);
  Line("JarFileName", s.JarFileName);
  Line("JarBookTitle", s.JarBookTitle);
  Line("LocationUrl", s.LocationUrl);
  Line("LocationName", s.LocationName);
  Line("ProjectPath", s.ProjectPath);
  Line("Intro", EscapeLineEnds(s.Intro));
  Line("FixText", s.FixText);
  Line("Htm2Txt", s.Htm2Txt);
  // One "fix" line for each rule, in list order, so the key repeats; a project without rules
  // prints none.
  for (const FixRule& r : s.Rules) Line("fix", FormatFixRule(r));
  Line("SavePath", s.SavePath);
  Line("SaveFlag", s.SaveFlag);
  Line("JarLength", s.JarLength);
  Line("Bjarname", s.Bjarname);
  Line("BookBjarFile", s.BookBjarFile);
  Line("PhoneType", s.PhoneType);
  Line("TextHight", s.TextHight);
  Line("TextColor", s.TextColor);
  Line("BackColor", s.BackColor);
  Line("DeleteHhp", s.DeleteHhp);
  Line("TextFormat", s.TextFormat);
  Line("TextNameWay", s.TextNameWay);
  for (const ChapterItem& c : chapters) {
    // One TAB-separated record of twelve fields, counting the word "chapter". The braces widen the
    // small integers to the unsigned that %u expects, and the strings made by U live until printf
    // returns, which keeps their c_str() pointers valid.
    std::printf("chapter\t%d\t%u\t%u\t%u\t%s\t%s\t%d\t%s\t%s\t%s\t%s\n", c.Index, unsigned{c.FileType},
                unsigned{c.LockFlags}, unsigned{c.DownloadState}, U(c.UpdateTime).c_str(),
                U(c.DownloadTime).c_str(), c.FileSize, U(c.Title).c_str(), U(c.FileName).c_str(),
                U(c.OrigPath).c_str(), U(c.OrigTitle).c_str());
  }
  // Output is buffered, so a full disk may show only at this flush; it then turns the exit status
  // into 1.
  return std::fflush(stdout) == 0 ? 0 : tool::Fail("cannot write the output");
}

// FROM is loaded completely before TO is opened for writing, so an unreadable or foreign input
// leaves TO as it was.
int RunProjWrite(const tool::Args& args) {
  if (args.size() != 2) return tool::Usage("proj-write");
  CBookSettings s;
  ChapterList chapters;
  if (const int failed = Load(args[0], s, chapters)) return failed;
  CProjectFile file;
  if (!file.WriteProject(plat::text::Utf8ToGbk(args[1]), s, chapters)) return tool::Fail("cannot write " + args[1]);
  return 0;
}

tool::Command dumpCmd{"proj-dump", "FILE", "print a project's settings, rules and chapters", &RunProjDump};
tool::Command writeCmd{"proj-write", "FROM TO", "write a project as a binary project file", &RunProjWrite};

}  // namespace
