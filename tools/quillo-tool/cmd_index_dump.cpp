// quillo-tool index-dump FILE: read a link-list index file and print its header and links.
#include <cstdio>

#include "platform/handoff/index_file.h"
#include "platform/text/codepage.h"
#include "tools/quillo-tool/command.h"

using namespace plat::handoff;

namespace {

int RunIndexDump(const tool::Args& args) {
  if (args.size() != 1) return tool::Usage("index-dump");
  // The path comes as the operating system gives it (UTF-8); the file layer takes GBK.
  std::string path = plat::text::Utf8ToGbk(args[0]);
  IndexFile index;
  if (plat::Status loaded = index.Load(path); !loaded)
    return tool::Fail(args[0] + ": " + plat::text::GbkToUtf8(loaded.Error()));
  using plat::text::GbkToUtf8;
  std::printf("LOCATION_URL=%s\n", GbkToUtf8(index.LocationUrl).c_str());
  std::printf("LOCATION_NAME=%s\n", GbkToUtf8(index.LocationName).c_str());
  for (const auto& l : index.Links) std::printf("%s\t%s\n", GbkToUtf8(l.url).c_str(), GbkToUtf8(l.title).c_str());
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : tool::Fail("cannot write the output");
}

tool::Command cmd{"index-dump", "FILE", "print a link-list index file's header and links", &RunIndexDump};

}  // namespace
