#include "book_engine/formatting/fix_text_file.h"

#include <cerrno>
#include <exception>

#include "book_engine/text/encodings.h"
#include "book_engine/text/path_split.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace book {

CFixTextFile::CFixTextFile(std::string path) : Path(std::move(path)) {
  Engine.Attach(&BufferA, &BufferB);
  Engine.SetOutputLimit(static_cast<int>(kMaxFileBytes));
}

int CFixTextFile::Load(const std::string& path) {
  Path = path;
  return Load();
}

namespace {

// Why the chapter file at path cannot be read (GBK); err is the failed read's errno.
std::string UnreadableReason(const std::string& path, int err) {
  std::string why;
  switch (plat::fs::GetKind(path)) {
    case plat::fs::Kind::None:
      why = plat::text::G(u8"文件不存在");
      break;
    case plat::fs::Kind::File:
      why = err == EFBIG ? plat::text::G(u8"文件太大") : plat::text::G(u8"无法读取");
      break;
    default:
      why = plat::text::G(u8"不是普通文件");
      break;
  }
  return plat::text::G(u8"无法读取文件 [") + path + "]: " + why;
}

}  // namespace

int CFixTextFile::Load() {
  error_.clear();
  std::string data;
  if (Path.empty() || !plat::fs::ReadFile(Path, data, kMaxFileBytes)) {
    error_ = UnreadableReason(Path, errno);
    return 0;
  }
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
  if (IsHtmlName(Path)) {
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
  const int changes = RunLeavingOutFailures(rules, count);
  error_ = SkippedRulesText();
  return changes;
}

int CFixTextFile::RunLeavingOutFailures(const FixRule* rules, int count) {
  failed_.clear();
  failedCodes_.clear();
  if (!rules || count <= 0) return 0;
  // After a failure, the rules still to run and their positions in rules.
  std::vector<FixRule> kept;
  std::vector<int> positions;
  const FixRule* run = rules;
  int n = count;
  for (;;) {
    try {
      Engine.Input().Assign(Text);
    } catch (const std::bad_alloc&) {  // not even the text fits: no rule takes effect
      failed_.clear();
      failedCodes_.clear();
      for (int i = 0; i < count; ++i) {
        failed_.push_back(i);
        failedCodes_.push_back(rules[i].ID);
      }
      return 0;
    }
    try {
      int r = Engine.RunRules(run, n);
      if (r) {
        std::string_view out = Engine.Output().View();
        if (auto z = out.find('\0'); z != std::string_view::npos) out = out.substr(0, z);
        Text.assign(out);
      }
      return r;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // The failed rule is left out and the others run again over the text as it was: a
    // rule of several passes may have overwritten both buffers.
    BufferA.Release();
    BufferB.Release();
    if (failed_.empty()) {
      kept.assign(rules, rules + count);
      positions.resize(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) positions[static_cast<std::size_t>(i)] = i;
    }
    const int k = Engine.FailedRule();
    failed_.push_back(positions[static_cast<std::size_t>(k)]);
    failedCodes_.push_back(kept[static_cast<std::size_t>(k)].ID);
    kept.erase(kept.begin() + k);
    positions.erase(positions.begin() + k);
    if (kept.empty()) return 0;
    run = kept.data();
    n = static_cast<int>(kept.size());
  }
}

std::string CFixTextFile::SkippedRulesText() const {
  if (failedCodes_.empty()) return {};
  std::string codes;
  for (int id : failedCodes_) codes += (codes.empty() ? "" : plat::text::G(u8"、")) + std::to_string(id);
  return plat::text::G(u8"格式整理未能全部完成：整理规则 ") + codes +
         plat::text::G(u8" 的结果过大（或内存不足），已跳过，其余规则照常执行。");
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
