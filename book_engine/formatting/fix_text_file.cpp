#include "book_engine/formatting/fix_text_file.h"

#include <exception>

#include "book_engine/text/encodings.h"
#include "book_engine/text/path_split.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk.h"

namespace book {

CFixTextFile::CFixTextFile(std::string path) : Path(std::move(path)) { Engine.Attach(&BufferA, &BufferB); }

int CFixTextFile::Load(const std::string& path) {
  Path = path;
  return Load();
}

int CFixTextFile::Load() {
  std::string data;
  if (Path.empty() || !plat::fs::ReadFile(Path, data, kMaxFileBytes)) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(data.data());
  std::string_view body(data);
  enum { Ansi, Utf16, Utf8 } kind = Ansi;
  if (data.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    kind = Utf16;
    body.remove_prefix(2);
  } else if (data.size() >= 2 && b[0] == 0xEF && b[1] == 0xBB) {
    // The third byte of the mark is skipped whatever it is, when there is one.
    kind = Utf8;
    body.remove_prefix(data.size() >= 3 ? 3 : 2);
  }
  if (kind == Utf16) {
    // The text ends at its first zero unit; an odd last byte is no unit.
    std::size_t units = body.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
      if (body[2 * i] == 0 && body[2 * i + 1] == 0) {
        units = i;
        break;
      }
    }
    Text = Utf16LEToAnsi(body.substr(0, units * 2));
    return 1;
  }
  if (auto z = body.find('\0'); z != std::string_view::npos) body = body.substr(0, z);
  if (kind == Utf8) {
    Text = Utf8ToAnsi(body);
    return 1;
  }
  std::string ext = plat::text::ToLowerAscii(CPathSplit(Path).GetExt());
  if (ext == ".htm" || ext == ".html") {
    std::string lower = plat::text::ToLowerAscii(body);
    std::size_t open = lower.find("<head>");
    std::size_t close = lower.find("</head>");
    if (open != std::string::npos && close != std::string::npos && close > open &&
        lower.substr(open, close - open).find("charset=utf-8") != std::string::npos) {
      Text = Utf8ToAnsi(body);
      return 1;
    }
  }
  Text.assign(body);
  return 1;
}

int CFixTextFile::Run(const FixRule* rules, int count) {
  if (!rules || count <= 0) return 0;
  try {
    Engine.Source->Assign(Text);
    int r = Engine.RunRules(rules, count);
    if (r) {
      std::string_view out = Engine.Result->View();
      if (auto z = out.find('\0'); z != std::string_view::npos) out = out.substr(0, z);
      Text.assign(out);
    }
    return r;
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
}

int CFixTextFile::GetText(std::string& out) const {
  out = Text;
  return 1;
}

bool CFixTextFile::Save() {
  if (Path.empty()) return false;
  return Save(CPathSplit(Path).GetPathNoExt() + ".txt");
}

bool CFixTextFile::Save(const std::string& target) {
  if (target.empty()) return Save();
  return plat::fs::WriteFileAtomic(target, Text);
}

}  // namespace book
