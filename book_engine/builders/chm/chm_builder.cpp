#include "book_engine/builders/chm/chm_builder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include <unistd.h>

#include "book_engine/builders/build_output.h"
#include "book_engine/builders/build_run.h"
#include "book_engine/builders/maker_credits.h"
#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/text/folder_utils.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "platform/fs/folder_writer.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "platform/thread/ordered_pool.h"

namespace book {

namespace {

using plat::text::G;

std::string PageName(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03d.htm", n);
  return buf;
}

// A text inside a double-quoted attribute of the contents file.
std::string Attr(const std::string& s) { return plat::text::ReplaceAll(s, "\"", "&quot;"); }

std::string SitemapItem(const std::string& indent, const std::string& name, const std::string& local, int image) {
  std::string out = indent + "<LI> <OBJECT type=\"text/sitemap\">\r\n";
  out += indent + "\t<param name=\"Name\" value=\"" + Attr(name) + "\">\r\n";
  if (!local.empty()) out += indent + "\t<param name=\"Local\" value=\"" + local + "\">\r\n";
  if (image) out += indent + "\t<param name=\"ImageNumber\" value=\"" + std::to_string(image) + "\">\r\n";
  out += indent + "\t</OBJECT>\r\n";
  return out;
}

std::string NavCells(int i, int count) {
  std::string prev = i >= 1 ? "<a href=" + PageName(i) + G("><font color=blue>上 一 页</font></a>")
                            : G("<font color=red>上 一 页</font>");
  std::string next = i < count - 1 ? "<a href=" + PageName(i + 2) + G("><font color=blue>下 一 页</font></a>")
                                   : G("<font color=red>下 一 页</font>");
  return "<td width=33% align=center>" + prev +
         G("</td><td width=34% align=center><a href=index.htm><font color=blue>回 目 录</font></a></td><td width=33% "
           "align=center>") +
         next;
}

// Reads an ENCINT (7 bits a byte, high bit: more follow) of a directory entry.
bool ReadEncInt(const unsigned char*& p, const unsigned char* end, std::uint64_t& v) {
  v = 0;
  for (int k = 0; k < 9; ++k) {
    if (p >= end) return false;
    unsigned char b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

std::uint64_t Le(const std::string& d, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(d[at + k]);
  return v;
}

}  // namespace

std::string ChmWindowTitle(const std::string& bookTitle) { return "Quilloruzoz - " + bookTitle; }

std::string BuildChmContents(const std::string& title, const ChapterList& chapters) {
  std::string out = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n";
  out += "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n";
  out += "<!-- Sitemap 1.0 -->\r\n</HEAD><BODY>\r\n";
  out += "<OBJECT type=\"text/site properties\">\r\n\t<param name=\"ImageType\" value=\"Folder\">\r\n</OBJECT>\r\n";
  out += "<UL>\r\n";
  out += SitemapItem("\t", title, "", 1);
  out += "\t<UL>\r\n";
  out += SitemapItem("\t\t", G("目录"), "files/index.htm", 21);
  out += SitemapItem("\t\t", G("关于"), "files/about.htm", 9);
  for (std::size_t k = 0; k < chapters.size(); ++k)
    out += SitemapItem("\t\t", chapters[k].Title, "files/" + PageName(static_cast<int>(k) + 1), 0);
  out += "\t</UL>\r\n</UL>\r\n</BODY></HTML>\r\n";
  return out;
}

std::string BuildChmProject(const std::string& compiledFile, const std::string& windowTitle, int pages) {
  std::string out = "[OPTIONS]\r\nCompatibility=1.1 or later\r\n";
  out += "Compiled file=" + compiledFile + kCrLf;
  out += "Contents file=table.hhc\r\nDefault Window=Default\r\nDefault topic=files/index.htm\r\n";
  out += "Display compile progress=Yes\r\nFull-text search=No\r\n";
  out += G("Language=0x804 中文(中国)") + kCrLf + G("Default font=宋体,9,0") + kCrLf;
  out += "Title=" + windowTitle + kCrLf;
  out += "\r\n[WINDOWS]\r\nDefault=\"" + windowTitle +
         "\",\"table.hhc\",,\"files/index.htm\",\"files/index.htm\",,,,,0x43521,,0x304e,[0,0,640,480],,,,,,,0\r\n";
  out += "\r\n\r\n[FILES]\r\nfiles/index.htm\r\nfiles/about.htm\r\n";
  for (int n = 1; n <= pages; ++n) out += "files/" + PageName(n) + kCrLf;
  out += kCrLf;
  return out;
}

std::string BuildChmChapterPage(const std::string& text, const std::string& title, int i, int count,
                                const PageStyle& style) {
  const std::string nav = NavCells(i, count);
  FixRule rule;
  rule.ID = 187;
  rule.Int3 = 1;
  rule.Str1 = BuildPageHead(title, style);
  rule.Str2 = BuildPageBanner() + BuildTopLinks() + kCrLf + "<P><P>" + kCrLf + "<DIV class=title  align=center>" +
              title + "<HR width=95%></DIV>" + kCrLf + "<div align=center><Table width=80% align=center border=0><tr>" +
              nav + "</td></tr></table></div>" + kCrLf;
  rule.Str3 = "<div align=center><Table width=95% align=center border=0><tr>" + nav +
              "</td></tr><tr><td width=100% colspan=3>" + BuildPageFooter() + "</td></tr></table></div>" + kCrLf;
  CFixTextFile page;
  page.Text = text;
  page.Run(&rule, 1);
  return page.Text;
}

std::vector<std::string> ChmCompilerArgv(const std::string& projectName) {
  const char* env = std::getenv("QUILLO_CHM_COMPILER");
  std::string program = env && *env ? env : "chmcmd";
  // The compiler runs in the build folder: a relative path given with a folder is taken
  // from the current folder, where it was meant.
  if (program.find('/') != std::string::npos && program[0] != '/') {
    char buf[4096];
    if (::getcwd(buf, sizeof buf)) program = std::string(buf) + "/" + program;
  }
  return {program, "--no-html-scan", projectName};
}

bool ChmListsFile(const std::string& chmPath, const std::string& name) {
  constexpr std::uint64_t kMaxDirectory = 64u << 20;
  std::string head;
  if (!plat::fs::ReadPrefix(chmPath, 0x60, head) || head.size() < 0x58 || head.compare(0, 4, "ITSF") != 0) return false;
  std::uint64_t dirOffset = Le(head, 0x48, 8), dirLength = Le(head, 0x50, 8);
  auto size = plat::fs::FileSize(chmPath);
  if (!size || dirOffset > *size || dirLength > *size - dirOffset || dirLength > kMaxDirectory || dirLength < 0x54)
    return false;
  plat::fs::File f;
  std::string dir(static_cast<std::size_t>(dirLength), '\0');
  if (!f.Open(chmPath, "rb") || !f.Seek(static_cast<std::int64_t>(dirOffset)) || !f.ReadExact(dir.data(), dir.size()))
    return false;
  if (dir.compare(0, 4, "ITSP") != 0) return false;
  std::uint64_t headerLength = Le(dir, 0x08, 4), chunkSize = Le(dir, 0x10, 4), chunks = Le(dir, 0x2C, 4);
  if (chunkSize < 0x14 || headerLength > dir.size() || chunks > (dir.size() - headerLength) / chunkSize) return false;
  for (std::uint64_t c = 0; c < chunks; ++c) {
    std::size_t at = static_cast<std::size_t>(headerLength + c * chunkSize);
    if (dir.compare(at, 4, "PMGL") != 0) continue;
    std::uint64_t freeSpace = Le(dir, at + 4, 4);
    if (freeSpace > chunkSize - 0x14) continue;
    const auto* base = reinterpret_cast<const unsigned char*>(dir.data()) + at;
    const unsigned char* p = base + 0x14;
    const unsigned char* end = base + (chunkSize - freeSpace);
    while (p < end) {
      std::uint64_t len, section, offset, length;
      if (!ReadEncInt(p, end, len) || len > static_cast<std::uint64_t>(end - p)) break;
      std::string_view entry(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
      p += len;
      if (!ReadEncInt(p, end, section) || !ReadEncInt(p, end, offset) || !ReadEncInt(p, end, length)) break;
      if (entry == name) return true;
    }
  }
  return false;
}

namespace {

// True when every byte from 0x80 up leads a GBK double-byte character or is its second byte.
bool IsGbkText(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) continue;
    if (!plat::text::IsLeadByte(b) || i + 1 >= s.size()) return false;
    const auto t = static_cast<unsigned char>(s[++i]);
    if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
  }
  return true;
}

// A line of a program's output as readable GBK text for the status line. Its text is UTF-8,
// the system's, and is converted (what GBK lacks becomes "?"); a line that is not UTF-8 but
// GBK stays as it is. A byte that is neither shows as "?". A tab, CR, vertical tab or form
// feed shows as a blank, any other control character in caret notation ("^[" for ESC, "^?"
// for DEL); a backslash form would not survive the record, whose '\' become '/'.
std::string ReadableLine(std::string_view line) {
  std::string out;
  auto ascii = [&](unsigned char b) {
    if (b >= 0x20 && b != 0x7F) out += static_cast<char>(b);
    else if (b == '\t' || b == '\r' || b == '\v' || b == '\f') out += ' ';
    else (out += '^') += static_cast<char>(b ^ 0x40);
  };
  // The codec's own decoder tells UTF-8 apart: it gives U+FFFD for each byte that is not.
  const std::u16string units = plat::text::Utf8ToUtf16(line);
  const bool utf8 = units.find(u'\uFFFD') == std::u16string::npos;
  if (!utf8 && IsGbkText(line)) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto b = static_cast<unsigned char>(line[i]);
      if (b < 0x80) ascii(b);
      else out.append(line.substr(i++, 2));
    }
    return out;
  }
  for (std::size_t i = 0; i < units.size();) {
    if (units[i] < 0x80) {
      ascii(static_cast<unsigned char>(units[i++]));
      continue;
    }
    std::size_t end = i;
    while (end < units.size() && units[end] >= 0x80) ++end;
    // What GBK lacks, and every byte that was not UTF-8 (U+FFFD), becomes "?".
    out += plat::text::Encode(plat::text::CodePage::Gbk, std::u16string_view(units).substr(i, end - i));
    i = end;
  }
  return out;
}

// The last lines of a program's output (up to four that are not blank, at most about 600
// bytes), as readable GBK text (ReadableLine), joined by " / ": where a compiler says why it
// failed.
std::string OutputTail(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t end = output.size();
  while (lines.size() < 4 && end > 0) {
    const std::size_t start = output.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string_view line = plat::text::TrimWhite(std::string_view(output).substr(from, end - from));
    if (!line.empty()) lines.insert(lines.begin(), ReadableLine(line));
    if (start == std::string::npos) break;
    end = start;
  }
  std::string tail;
  for (const std::string& line : lines) tail += (tail.empty() ? "" : " / ") + line;
  constexpr std::size_t kMax = 600;
  if (tail.size() > kMax) {
    const std::size_t cut = plat::text::CharStartOf(tail, tail.size() - kMax);
    tail = "..." + tail.substr(cut == tail.size() - kMax ? cut : plat::text::NextChar(tail, cut));
  }
  return tail;
}

// "CHM编译器 <program> " and what follows, then the output's last lines when there are any.
std::string CompilerSays(const std::string& program, const std::string& what, const std::string& output) {
  std::string text = G(u8"CHM编译器 ") + ReadableLine(program) + " " + what;
  const std::string tail = OutputTail(output);
  if (!tail.empty()) text += G(u8" 输出: ") + tail;
  return text;
}

std::string StartFailure(int errnum) {
  switch (errnum) {
    case ENOENT: return G(u8"找不到这个程序。");
    case EACCES:
    case EPERM: return G(u8"没有执行这个程序的权限。");
    default: return plat::text::Utf8ToGbk(std::strerror(errnum));
  }
}

}  // namespace

ChmCompileResult CompileChm(const std::string& folder, const std::string& projectName, const std::string& chmPath,
                            std::stop_token stop, std::chrono::milliseconds timeout) {
  ChmCompileResult r;
  plat::process::RunOptions options;
  options.workingDir = plat::fs::OsPath(folder);
  options.stop = std::move(stop);
  options.timeout = timeout;
  options.keepLast = true;  // a compiler says why it failed at its end
  const std::vector<std::string> argv = ChmCompilerArgv(plat::fs::OsPath(projectName));
  auto run = plat::process::Run(argv, options);
  if (!run.started) {
    r.message = CompilerSays(argv[0], G(u8"无法启动: ") + StartFailure(run.startError), "");
    return r;
  }
  // A compile that fails once the build was asked to stop counts as stopped: the stop may
  // have come just as the compiler ended, and the user asked for the build to end.
  if (run.stopped || (run.exitCode != 0 && options.stop.stop_requested())) {
    r.stopped = true;
    r.message = CompilerSays(argv[0], G(u8"被中断。"), "");
    return r;
  }
  if (run.timedOut) {
    r.message = CompilerSays(argv[0], G(u8"运行时间过长,已被终止。"), run.output);
    return r;
  }
  if (run.exitCode != 0) {
    r.message = CompilerSays(argv[0], G(u8"出错,退出码") + std::to_string(run.exitCode) + G(u8"。"), run.output);
    return r;
  }
  auto size = plat::fs::FileSize(chmPath);
  if (!size || *size == 0 || !ChmListsFile(chmPath, "/table.hhc")) {
    r.message = CompilerSays(argv[0], G(u8"退出码为0,但没有生成完整的CHM电子书。"), run.output);
    return r;
  }
  r.ok = true;
  r.message = plat::text::Utf8ToGbk(run.output);
  return r;
}

namespace {

// What became of a chapter's page on its pool thread.
struct WrittenPage {
  bool loaded = false;
  bool formatFailed = false;  // a rule could not be applied
  bool written = false;
};

// Loads and formats the chapter at list index i, makes its page and writes it to page. A
// heading or index line, and a chapter that cannot be loaded, still get their pages, empty:
// the contents and the file list name them, and the compiler fails on a listed file that is
// missing.
WrittenPage WritePage(const ChapterWork& w, const std::string& title, int i, int count, const PageStyle& style,
                      const std::string& page, plat::fs::FolderWriter& out) {
  WrittenPage r;
  std::string text;
  if (!w.skip) {
    CFixTextFile fix(w.readPath);
    r.loaded = fix.Load() != 0;
    if (r.loaded && w.format) {
      if (!w.rules->empty()) fix.Run(*w.rules);
      r.formatFailed = !fix.FailedRules().empty();
      // The formatted text is the page's text, as a saved and reloaded GBK file would be.
    }
    if (r.loaded) text = std::move(fix.Text);
  }
  r.written = out.Write(page, BuildChmChapterPage(text, title, i, count, style));
  return r;
}

class ChmBuild : public BuildRun {
 public:
  using BuildRun::BuildRun;

  int Run() {
    if (const int failed = EnterBook("chm", false)) return failed;
    const ChapterList& chapters = chapters_;
    const int count = count_;
    const std::string& name = name_;
    const std::string& root = root_;
    const std::string& folder = folder_;
    chmPath_ = root + "\\" + name + ".chm";
    rep_.WorkingOn(chmPath_);
    rep_.Send(BUILD_START, folder, count + 1, rep_.Record().Value2);

    // The private folder beside the build folder holds the build folder as it will be (its
    // own name inside) and the compiled book beside it, where the project's "../N.chm" puts
    // it; both take their places only when the book is whole. The private folder is made in
    // the chm folder as its check held it, and the pages, the compiler's working folder and
    // the results reach it through its descriptor.
    const std::string leaf = out_.leaf;
    BookStaging staging(out_.parent, leaf, folder, threads_);
    if (!staging.Ok()) return Fail(folder, BUILD_ERR_JAR_CREATE, count, staging.Error());
    const plat::fs::HeldFolder buildHeld = staging.Folder().Enter(leaf, true);
    if (!buildHeld.Ok() || !buildHeld.Enter("files", true).Ok())
      return Fail(folder, BUILD_ERR_JAR_CREATE, count, plat::fs::WriteFailureReason(errno));
    const std::string build = staging.Path() + "/" + leaf, files = build + "/files";
    plat::fs::FolderWriter out(staging.Path());

    // The pages are made and written on the pool; the records go out here in chapter order.
    const std::vector<FixRule> textRules = s_.GetFixRules(false), htmlRules = s_.GetFixRules(true);
    const std::vector<ChapterWork> works = ChapterWorks(s_, chapters, textRules, htmlRules, &project_);
    const PageStyle& style = style_;
    plat::thread::OrderedPool<WrittenPage> pool(
        works.size(), threads_,
        [&](std::size_t k) {
          const int n = static_cast<int>(k);
          return WritePage(works[k], chapters[k].Title, n, count, style, files + "/" + PageName(n + 1), out);
        },
        rep_.StopToken());
    int i = 0;
    for (; i < count; ++i) {
      if (!rep_.Running()) break;
      std::optional<WrittenPage> page = pool.Next();
      if (!page) break;
      if (works[i].skip) continue;  // its page is written, without records
      const ChapterItem& ch = chapters[i];
      const std::string& full = works[i].fullPath;
      rep_.Send(BUILD_CHAPTER_STARTED, ch.FileName, i, count);
      if (page->formatFailed) rep_.Send(BUILD_WARNING, full, BUILD_WARN_FORMAT_FAILED, count);
      // A chapter that cannot be loaded is warned about and counts as not added (no 21 record).
      if (!page->loaded || !page->written) rep_.Send(BUILD_WARNING, full, BUILD_WARN_CHAPTER_IO, count);
      if (!page->loaded) continue;
      rep_.Record().Text2 = folder;
      rep_.Send(BUILD_FILE_ADDED, ch.FileName, i + 1, count);
    }
    pool.Stop();  // no page is written after this

    if (rep_.Running()) {
      out.Write(files + "/index.htm", BuildChmIndexPage(s_, chapters, style));
      out.Write(files + "/about.htm", BuildAboutPage(s_, style));
      out.Write(build + "/table.hhc", BuildChmContents(s_.BookTitle, chapters));
      const std::string hhp = name + ".hhp";
      // The compiled file's name as it stands on disk, relative to the build folder.
      const std::string compiled = "../" + plat::fs::OsPath(name) + ".chm";
      out.Write(build + "/" + hhp, BuildChmProject(compiled, ChmWindowTitle(s_.BookTitle), count));
      const std::string stagedName = name + ".chm", staged = staging.Path() + "/" + stagedName;
      ChmCompileResult r = CompileChm(build, hhp, staged, rep_.StopToken());
      // A stopped compile puts nothing in place. Otherwise the book goes in only when it
      // compiled; the build folder also after a failed compile (the earlier book then
      // stays), unless the book alone is wanted. A book that is not in place ends the job
      // with its error record and why.
      if (!r.stopped) {
        const bool synced = out.Sync();
        int failed = 0;
        std::string failedPath = chmPath_, reason;
        if (!r.ok) {
          failed = BUILD_ERR_COMPILE;
          reason = r.message;
        } else if (!synced) {
          failed = BUILD_ERR_JAR_CREATE;
          reason = plat::fs::WriteFailureReason(out.ErrorNumber());
        } else if (!staging.Folder().Rename(stagedName, out_.parent, stagedName)) {
          failed = BUILD_ERR_JAR_CREATE;
          reason = plat::fs::WriteFailureReason(errno);
        }
        if (!failed && s_.DeleteHhp) {
          // The earlier build folder goes, never a link in its place.
          if (out_.parent.KindOf(leaf) == plat::fs::Kind::Dir) out_.parent.RemoveTree(leaf, threads_);
        } else {
          staging.Folder().Unlink(stagedName);
          if (synced && !staging.CommitPart(leaf) && !failed) {
            failed = BUILD_ERR_JAR_CREATE;
            failedPath = folder;
            reason = staging.Error();
          }
        }
        if (failed) return Fail(failedPath, failed, count, reason);
      }
      SendClosing(folder);
    }
    // The last record names the book by its path, which must still lead where it was put.
    if (const plat::Status there = StillReached(root, out_.parent); !there)
      return Fail(root, BUILD_ERR_JAR_CREATE, count, there.Error());
    SendEnd(root, chmPath_, 1, i);
    return 0;
  }

 private:
  std::string chmPath_;
};

}  // namespace

int BuildChmJob(const BuildParams& params, BuildReporter& rep) { return ChmBuild(params, rep).Run(); }

}  // namespace book
