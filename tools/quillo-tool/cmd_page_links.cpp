// quillo-tool page-links FILE URL: the title and the links of the page in FILE (its bytes as
// fetched), with URL as its address; texts in UTF-8, escaped so that each stays one field.
#include <cstdio>

#include "downloader_core/page_links.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "tools/quillo-tool/command.h"

namespace {

constexpr std::uint64_t kMaxPageBytes = 256ull << 20;

// A text as one TAB-separated field: TAB, CR, LF and the backslash are written "\t", "\r",
// "\n" and "\\".
std::string Field(const std::string& gbk) {
  std::string out;
  for (char c : plat::text::GbkToUtf8(gbk)) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

int RunPageLinks(const tool::Args& args) {
  if (args.size() != 2) return tool::Usage("page-links");
  using plat::text::GbkToUtf8;
  std::string page, err;
  if (!plat::fs::ReadFile(plat::fs::GbkName(args[0]), page, kMaxPageBytes, &err))
    return tool::Fail(args[0] + ": " + (err.empty() ? "cannot read the page" : GbkToUtf8(err)));
  std::vector<dlcore::PageLink> links;
  dlcore::ExtractLinks(page, plat::text::Utf8ToGbk(args[1]), links);
  std::printf("title\t%s\n", Field(dlcore::GetPageTitle(page)).c_str());
  for (const auto& l : links) std::printf("link\t%s\t%s\n", Field(l.url).c_str(), Field(l.title).c_str());
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : tool::Fail("cannot write the output");
}

tool::Command cmd{"page-links", "FILE URL", "print a fetched page's title and links", &RunPageLinks};

}  // namespace
