/*
 * Converts a GBK argument list for StartDetached, and joins the arguments a program received into
 * one text; the two directions share nothing.
 */
#include "platform/process/command_line.h"

#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace plat::process {

int RunCommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) return 0;
  std::vector<std::string> os;
  os.reserve(argv.size());
  // The program's path goes through OsPath, its arguments through GbkToUtf8; os[i] stands for
  // argv[i].
  os.push_back(plat::fs::OsPath(argv[0]));
  for (std::size_t i = 1; i < argv.size(); ++i) os.push_back(plat::text::GbkToUtf8(argv[i]));
  return StartDetached(os) ? 1 : 0;
}

std::string JoinedArguments(const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) joined += ' ';
    joined += args[i];
  }
  return std::string(plat::text::TrimWhite(joined));
}

}  // namespace plat::process
