// build KIND PROJECT [--config INI] [--threads N]: run a build job on a project and print one line per
// progress record, Code<TAB>Value1<TAB>Value2<TAB>Text1<TAB>Text2 (texts in UTF-8). The
// kinds (jar, chm, txt, tidy) are the job runner's (book_engine/builders/jobs/build_jobs.h);
// the JAR book's reader programs are the ones compiled into the tool.
//
// The job's settings are the program-wide configuration (--config INI, else the defaults of
// a missing configuration file) with the project path, as the main window hands them on:
// the output options (SavePath, SaveFlag, JarLength, PhoneType ...) come from the
// configuration, the texts and rules from the project file that the job loads. --threads
// gives the number of threads a JAR or TXT book's chapters are prepared on (0, the default:
// one per usable core; 1: the job's own thread only).
//
// Exits 1 when the job's result is not 0: it ended with its error record, or (the tidy job)
// it went on past chapter files it could not write and ended with its usual last record.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "book_engine/builders/jar/jar_builder.h"
#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/records/book_settings.h"
#include "book_engine/settings/settings_store.h"
#include "platform/text/codepage.h"
#include "resources/bin_resources.h"
#include "tools/quillo-tool/command.h"

using namespace book;

namespace tool {
namespace {

std::string U(const std::string& gbk) { return plat::text::GbkToUtf8(gbk); }

// True when what is printed may be read as it comes: a terminal, a pipe or a socket.
bool WatchedOutput(std::FILE* f) {
  struct stat st;
  const int fd = ::fileno(f);
  return ::isatty(fd) || ::fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Prints every record as it arrives, at once where someone may be watching; into a file (or
// /dev/null) the records go in large writes. A message the job shows goes to stderr.
class PrintingSink : public IBuildProgressSink {
 public:
  void OnBuildProgress(const BuildProgress& r) override {
    std::printf("%d\t%d\t%d\t%s\t%s\n", r.Code, r.Value1, r.Value2, U(r.Text1).c_str(), U(r.Text2).c_str());
    if (watched_) std::fflush(stdout);
    lastCode_ = r.Code;
  }
  void OnBuildFinal(int result) override { final_ = result; }
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", U(text).c_str()); }
  int final_ = -1;
  int lastCode_ = 0;

 private:
  const bool watched_ = WatchedOutput(stdout);
};

int RunBuild(const Args& args) {
  std::string config;
  unsigned threads = 0;
  Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config") {
      if (i + 1 >= args.size()) return Usage("build");
      config = args[++i];
    } else if (args[i] == "--threads") {
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].size() > 4 ||
          args[i + 1].find_first_not_of("0123456789") != std::string::npos)
        return Usage("build");
      threads = static_cast<unsigned>(std::stoul(args[++i]));
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2) return Usage("build");
  const std::optional<BuildJobKind> kind = BuildJobNamed(rest[0]);
  if (!kind) return Fail("unknown build kind " + rest[0] + " (known: " + BuildJobNames() + ")");

  CSettingsStore store;
  store.ConfigIni = plat::text::Utf8ToGbk(config);
  ProgramSettings program(&store);
  program.Load();

  PrintingSink sink;
  BuildParams params;
  params.Sink = &sink;
  params.Settings = program.Config;
  params.Defaults = program.Defaults();
  params.Settings.ProjectPath = plat::text::Utf8ToGbk(rest[1]);
  params.Threads = threads;
  SetJarTemplateSource(&FindBinResource);
  int result = RunBuildJob(*kind, params);
  // A job that went on past the files it could not write (the tidy job) ends with its usual
  // last record, and its result says that the output is not whole.
  if (result != 0 && sink.lastCode_ != BUILD_ERROR)
    return Fail("the " + rest[0] + " job could not write every file (error " + std::to_string(result) +
                "); the warnings above name them");
  if (result != 0) return Fail("the " + rest[0] + " build ended with error " + std::to_string(result));
  return 0;
}

Command cmd{"build", "jar|chm|txt|tidy PROJECT [--config INI] [--threads N]", "run a build job, print its progress records",
            &RunBuild};

}  // namespace

}  // namespace tool
