// The list and span replacement tables: the matching index over a list of sources, the
// parsing of rule texts into pairs, marker search, and the cached pair files.
#include "book_engine/formatting/replace_table.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>

#include "platform/fs/fs.h"
#include "platform/text/gbk.h"

namespace book {

namespace {

// Bytes outside A..Z pass unchanged, including everything from 0x80 up; callers must make sure b
// is not the second byte of a two-byte character.
inline unsigned char FoldAscii(unsigned char b) { return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b; }

}  // namespace

// ---------------------------------------------------------------------------------------
// CReplaceIndex

namespace {
// The character at i of s: its length and its code (lead << 8 | trail, or the byte folded
// when fold is set).
inline unsigned CharCode(const unsigned char* s, int i, int n, bool fold, int* len) {
  // A lead byte with nothing after it counts as a one-byte character. A source ending in such a
  // byte therefore matches only where the text ends in it too.
  if (plat::text::IsLeadByte(s[i]) && i + 1 < n) {
    *len = 2;
    // Two-byte codes start at 0x8100 and one-byte codes stay below 0x100, so the two kinds never
    // collide among a node's edges. The second byte is not folded even when it lies in A..Z, since
    // that would turn it into another character.
    return (static_cast<unsigned>(s[i]) << 8) | s[i + 1];
  }
  *len = 1;
  return fold ? FoldAscii(s[i]) : s[i];
}
}  // namespace

// Builds the trie in three steps: insert the sources into temporary nodes, compute subMin from the
// leaves up, then lay the nodes out in pool_. Until the last step single_ and blocks_ hold node
// numbers; afterwards they hold offsets into pool_, which is what Match and Child expect.
CReplaceIndex::CReplaceIndex(const CStringList& sources, const CStringList& replacements, bool caseSensitive)
    : sources_(sources), replacements_(replacements), caseSensitive_(caseSensitive) {
  std::fill(std::begin(single_), std::end(single_), -1);
  std::fill(std::begin(leadBlock_), std::end(leadBlock_), -1);
  // Build with per-node edge lists (nodes numbered in creation order), then lay out.
  struct Temp {
    int best = -1, subMin = -1;
    std::vector<std::pair<std::uint16_t, int>> kids;
  };
  std::vector<Temp> nodes;
  auto newNode = [&]() {
    nodes.emplace_back();
    return static_cast<int>(nodes.size()) - 1;
  };
  for (int k = 0; k < static_cast<int>(sources_.size()); ++k) {
    const std::string& src = sources_[k];
    const int n = static_cast<int>(src.size());
    // An empty source has no first character and so no node. It still occupies its list index, so
    // k stays aligned with the replacements.
    if (n == 0) continue;
    const auto* kb = reinterpret_cast<const unsigned char*>(src.data());
    int len = 0;
    unsigned code = CharCode(kb, 0, n, !caseSensitive_, &len);
    int node;
    if (len == 2) {
      // A block of 256 entries is made only for lead bytes that begin some source; leadBlock_
      // holds its position in blocks_, and the second byte picks the entry.
      int& block = leadBlock_[kb[0]];
      if (block < 0) {
        block = static_cast<int>(blocks_.size());
        blocks_.emplace_back(256, -1);
      }
      node = blocks_[block][kb[1]];
      if (node < 0) {
        node = newNode();
        blocks_[block][kb[1]] = node;
      }
    } else {
      node = single_[code];
      if (node < 0) {
        node = newNode();
        single_[code] = node;
      }
    }
    for (int i = len; i < n; i += len) {
      code = CharCode(kb, i, n, !caseSensitive_, &len);
      const auto& list = nodes[node].kids;
      // Child numbers are never negative, so the pair (code, -1) sorts before a real edge with
      // that code and the search lands on that edge, or on the place to insert it.
      auto it = std::lower_bound(list.begin(), list.end(), std::make_pair(static_cast<std::uint16_t>(code), -1));
      if (it != list.end() && it->first == code) {
        node = it->second;
      } else {
        const std::ptrdiff_t at = it - list.begin();  // newNode() may move the lists
        int next = newNode();
        nodes[node].kids.insert(nodes[node].kids.begin() + at, {static_cast<std::uint16_t>(code), next});
        node = next;
      }
    }
    // Of equal sources the first in the list keeps the node, so a later duplicate is never
    // returned by Match.
    if (nodes[node].best < 0) nodes[node].best = k;
  }
  // subMin: children are created after their parent, so a backward sweep sees every
  // child before its parent.
  for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
    int m = nodes[i].best;
    for (const auto& kid : nodes[i].kids) {
      int km = nodes[kid.second].subMin;
      if (km >= 0 && (m < 0 || km < m)) m = km;
    }
    nodes[i].subMin = m;
  }
  std::vector<std::int32_t> offset(nodes.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    offset[i] = static_cast<std::int32_t>(total);
    // A node takes three header slots and two per edge. For the sources "a" and "ab", node 0 takes
    // 5 slots, node 1 starts at offset 5 and takes 3, and pool_ reads 0, 0, 1, 98, 5, 1, 1, 0.
    total += 3 + 2 * nodes[i].kids.size();
  }
  // Offsets are stored as 32-bit values; past this size those computed above would have wrapped,
  // so the build stops before one is used.
  if (total > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("replacement table too large");
  pool_.resize(total);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::int32_t* o = pool_.data() + offset[i];
    o[0] = nodes[i].best;
    o[1] = nodes[i].subMin;
    o[2] = static_cast<std::int32_t>(nodes[i].kids.size());
    for (std::size_t e = 0; e < nodes[i].kids.size(); ++e) {
      o[3 + 2 * e] = nodes[i].kids[e].first;
      o[4 + 2 * e] = offset[static_cast<std::size_t>(nodes[i].kids[e].second)];
    }
  }
  // Node numbers become pool_ offsets here; -1 still means that no source starts this way.
  for (int& v : single_)
    if (v >= 0) v = offset[static_cast<std::size_t>(v)];
  for (auto& block : blocks_)
    for (int& v : block)
      if (v >= 0) v = offset[static_cast<std::size_t>(v)];
  // The sources were inserted folded, so only the lower-case entries are filled. Copying them
  // after the translation lets Match and CanStart look up an unfolded text byte directly.
  if (!caseSensitive_)
    for (int c = 'A'; c <= 'Z'; ++c) single_[c] = single_[c + 32];
}

// node is an offset into pool_, not a node number. The edges are sorted by code, so a short list
// is scanned and a longer one is searched by halves.
int CReplaceIndex::Child(int node, unsigned code) const {
  const std::int32_t* o = pool_.data() + node;
  const int count = o[2];
  const std::int32_t* edges = o + 3;
  if (count <= 8) {
    for (int i = 0; i < count; ++i)
      if (static_cast<unsigned>(edges[2 * i]) == code) return edges[2 * i + 1];
    return -1;
  }
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (static_cast<unsigned>(edges[2 * mid]) < code) lo = mid + 1;
    else hi = mid;
  }
  return (lo < count && static_cast<unsigned>(edges[2 * lo]) == code) ? edges[2 * lo + 1] : -1;
}

// The lowest list index wins, not the longest source. With the sources "ab", "a" and the text
// "abc", the step on 'a' finds index 1, subMin 0 promises something better below, and the step on
// 'b' gives index 0 with length 2. In the order "a", "ab" the walk stops at once with "a". On
// failure *len is left untouched.
int CReplaceIndex::Match(const char* text, int length, int p, int* len) const {
  if (p < 0 || p >= length) return -1;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  int node, i;
  if (plat::text::IsLeadByte(t[p]) && p + 1 < length) {
    int block = leadBlock_[t[p]];
    if (block < 0) return -1;
    node = blocks_[block][t[p + 1]];
    i = p + 2;
  } else {
    node = single_[t[p]];  // folded A..Z share their lower-case entry
    i = p + 1;
  }
  if (node < 0) return -1;
  const std::int32_t* pool = pool_.data();
  int bestK = pool[node], bestLen = i - p;
  while (i < length) {
    const std::int32_t* cur = pool + node;
    if (cur[2] == 0 || (bestK >= 0 && cur[1] >= bestK)) break;  // nothing better below
    int clen = 0;
    unsigned code = CharCode(t, i, length, !caseSensitive_, &clen);
    node = Child(node, code);
    if (node < 0) break;
    i += clen;
    int b = pool[node];
    if (b >= 0 && (bestK < 0 || b < bestK)) {
      bestK = b;
      bestLen = i - p;
    }
  }
  if (bestK >= 0 && len) *len = bestLen;
  return bestK;
}

// A list of replacements shorter than the sources gives the empty text for the rest. The reference
// stays valid as long as the index lives, or for good in the empty case.
const std::string& CReplaceIndex::Replacement(int k) const {
  static const std::string empty;
  return (k >= 0 && k < static_cast<int>(replacements_.size())) ? replacements_[k] : empty;
}

// ---------------------------------------------------------------------------------------
// CReplaceTable

void CReplaceTable::SplitPairs(std::string_view src, std::string_view rep, char sep, CStringList& outSources,
                               CStringList& outReplacements) {
  outSources.clear();
  outReplacements.clear();
  // With this separator the texts are not split: the whole of src is one source, and an empty src
  // gives empty lists.
  if (sep == '\xFF') {
    if (src.empty()) return;
    outSources.emplace_back(src);
    outReplacements.emplace_back(rep);
    return;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t sp = 0, rp = 0;
  bool repLeft = true;
  // Pieces are paired by position. "b/a//c" with "1/2" gives b to 1, a to 2, drops the empty piece
  // and pairs c with the empty text; surplus replacements are ignored.
  while (sp < src.size()) {
    std::size_t se = src.find(sep, sp);
    if (se == std::string_view::npos) se = src.size();
    std::string_view piece = src.substr(sp, se - sp);
    std::string_view partner;
    if (repLeft) {
      std::size_t re = rep.find(sep, rp);
      if (re == std::string_view::npos) {
        partner = rep.substr(rp);
        repLeft = false;
      } else {
        partner = rep.substr(rp, re - rp);
        rp = re + 1;
      }
    }
    // An empty source is dropped only after its replacement has been consumed, so "a//b" with
    // "1/2/3" still pairs b with 3.
    if (!piece.empty()) pairs.emplace_back(std::string(piece), std::string(partner));
    sp = se + 1;  // a separator as the last byte ends the list
  }
  // Sorted ascending by unsigned bytes; equal sources keep their order.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // In this order a source stands before any longer one that begins with it. As matching takes the
  // lowest index, "ab/a" applied to "abc" matches "a", not "ab".
  outSources.reserve(pairs.size());
  outReplacements.reserve(pairs.size());
  for (auto& [s, r] : pairs) {
    outSources.push_back(std::move(s));
    outReplacements.push_back(std::move(r));
  }
}

void CReplaceTable::ParsePairs(ReplaceJob* job) {
  if (!job || job->SourceText.empty() || !job->SourceList || !job->ReplacementList) return;
  SplitPairs(job->SourceText, job->ReplacementText, job->Separator, *job->SourceList, *job->ReplacementList);
  // An index built earlier describes the old lists; dropping it makes the next forward FindMatch
  // build a new one.
  job->Index.reset();
}

// The sign is that of the text against the piece: 1 when the text is greater. -1 also covers an
// empty piece, a position outside the text and a text that ends too early. Going backward the
// piece must end at Current: with Current 4 and "ab" the comparison starts at 2.
int CReplaceTable::CompareAt(const ReplaceJob& job, const std::string& piece) const {
  int n = static_cast<int>(piece.size());
  int p = job.Current - (job.Backward == 1 ? n : 0);
  if (p < 0 || p >= job.TextLength || piece.empty() || !job.Text) return -1;
  const std::string key = job.CaseSensitive ? piece : plat::text::ToLowerAscii(piece);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(job.Text);
  // charEnd is the start of the next character. Only a byte found there is folded, so a second
  // byte that happens to lie in A..Z is compared as it is.
  int charEnd = p;
  for (int i = 0; i < n; ++i) {
    int at = p + i;
    if (at >= job.TextLength) return -1;
    unsigned char b = t[at];
    if (at == charEnd) {
      bool lead = plat::text::IsLeadByte(b) && at + 1 < job.TextLength;
      charEnd = at + (lead ? 2 : 1);
      if (!job.CaseSensitive && !lead) b = FoldAscii(b);
    }
    unsigned char k = static_cast<unsigned char>(key[i]);
    if (b > k) return 1;
    if (b < k) return -1;
  }
  return 0;
}

// FoundIndex and FoundLength are written only on success; after a false result they still hold the
// previous match.
bool CReplaceTable::FindMatch(ReplaceJob& job) const {
  if (!job.SourceList && !job.Index) return false;
  // The trie reads forward from a position, so backward matching tries the sources one by one,
  // each ending at Current.
  if (job.Backward == 1) {
    const CStringList& list = job.Index ? job.Index->Sources() : *job.SourceList;
    for (int k = 0; k < static_cast<int>(list.size()); ++k) {
      if (CompareAt(job, list[k]) == 0) {
        job.FoundIndex = k;
        job.FoundLength = static_cast<int>(list[k].size());
        return true;
      }
    }
    return false;
  }
  // A changed case setting forces a rebuild, but only if the job has its own lists to build from.
  // Edits to the lists are not noticed here; whoever makes them must reset Index, as ParsePairs
  // does.
  if (!job.Index || (job.SourceList && job.Index->CaseSensitive() != (job.CaseSensitive != 0)))
    job.Index = std::make_shared<CReplaceIndex>(*job.SourceList,
                                                job.ReplacementList ? *job.ReplacementList : CStringList(),
                                                job.CaseSensitive != 0);
  int len = 0;
  int k = job.Index->Match(job.Text, job.TextLength, job.Current, &len);
  if (k < 0) return false;
  job.FoundIndex = k;
  job.FoundLength = len;
  return true;
}

bool CReplaceTable::FindMarker(SpanJob& span, int which) const {
  const std::string& marker = which == 0 ? span.StartMarker : span.EndMarker;
  int m = which == 0 ? span.StartLength : span.EndLength;
  // A negative or too large length stands for the whole marker.
  if (m < 0 || m > static_cast<int>(marker.size())) m = static_cast<int>(marker.size());
  // The sum is taken in long long so that a large ScanPos cannot overflow. On failure ScanPos
  // stays where it was.
  if (span.ScanPos < 0 || span.ScanPos + static_cast<long long>(m) > span.TextLength) return false;
  auto found = [&](int p) {
    if (which == 0) span.FoundStart = p;
    else span.FoundEnd = p + m;
    span.ScanPos = p;
    return true;
  };
  // An empty marker matches right at ScanPos, so an empty end marker closes the span directly
  // behind the start marker.
  if (m == 0) return found(span.ScanPos);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(span.Text);
  const unsigned char* mk = reinterpret_cast<const unsigned char*>(marker.data());
  const int last = span.TextLength - m;  // last position a match can start at
  // Without case sensitivity A..Z fold at character starts of the text only; the second
  // byte of a two-byte character is compared as it stands.
  auto equalAt = [&](int p) {
    if (span.CaseSensitive) return std::memcmp(t + p, mk, static_cast<size_t>(m)) == 0;
    for (int i = 0; i < m;) {
      if (plat::text::IsLeadByte(t[p + i]) && p + i + 1 < span.TextLength) {
        // A two-byte character of the text must lie wholly inside the marker and equal it byte for
        // byte.
        if (i + 1 >= m || t[p + i] != mk[i] || t[p + i + 1] != mk[i + 1]) return false;
        i += 2;
      } else {
        if (FoldAscii(t[p + i]) != FoldAscii(mk[i])) return false;
        ++i;
      }
    }
    return true;
  };
  // A match must end at a character boundary of the text.
  auto endsOnBoundary = [&](int p) {
    // Walks the text by characters from p. If the marker's last byte is only the first half of a
    // character, i steps to p + m + 1 and the match is refused.
    int i = p;
    while (i < p + m) i += (plat::text::IsLeadByte(t[i]) && i + 1 < span.TextLength) ? 2 : 1;
    return i == p + m;
  };
  unsigned char first = mk[0];
  if (first < 0x40 && !(first >= 'A' && first <= 'Z')) {
    // A byte below 0x40 is never a second byte: every occurrence is a character start.
    for (int p = span.ScanPos; p <= last;) {
      const void* hit = std::memchr(t + p, first, static_cast<size_t>(last - p + 1));
      if (!hit) return false;
      p = static_cast<int>(static_cast<const unsigned char*>(hit) - t);
      if (equalAt(p) && endsOnBoundary(p)) return found(p);
      ++p;
    }
    return false;
  }
  // Otherwise try character starts only, so no match splits a two-byte character.
  for (int p = span.ScanPos; p <= last;) {
    // Stepping by characters is right only if ScanPos itself is a character start.
    if ((span.CaseSensitive ? t[p] == first : FoldAscii(t[p]) == FoldAscii(first)) && equalAt(p) && endsOnBoundary(p))
      return found(p);
    p += (plat::text::IsLeadByte(t[p]) && p + 1 < span.TextLength) ? 2 : 1;
  }
  return false;
}

bool CReplaceTable::FindSpan(SpanJob& span) const {
  if (!FindMarker(span, 0)) return false;
  // The end marker is sought behind the start marker, so equal markers do not match the same bytes
  // twice. In "a<b>c" with "<" and ">" FoundStart is 1, the scan resumes at 2 and FoundEnd becomes
  // 4. Without an end marker the result is false, though FoundStart and ScanPos have already
  // moved.
  span.ScanPos = span.FoundStart + span.StartLength;
  return FindMarker(span, 1);
}

std::shared_ptr<const CReplaceIndex> CReplaceTable::LoadPairFile(const std::string& path, char sep, bool caseSensitive) {
  // The cache holds one entry per path. Separator and case setting are part of the check, not of
  // the key, so a call with other settings parses again and replaces the entry.
  struct Entry {
    std::uint64_t size;
    std::time_t mtime;
    char sep;
    bool cs;
    std::shared_ptr<const CReplaceIndex> index;
  };
  static std::mutex mu;
  static std::map<std::string, Entry> cache;
  // Size and time are taken before the read. If the file is rewritten in between, the entry
  // carries the old values and the next call, seeing new ones, reads again.
  auto size = plat::fs::FileSize(path);
  auto mtime = plat::fs::ModTime(path);
  if (!size || !mtime) return nullptr;
  {
    // The lock covers only the lookup and, later, the store. Two threads may parse the same file
    // at once; the later store wins, and an index already handed out lives on through its shared
    // pointer.
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(path);
    if (it != cache.end() && it->second.size == *size && it->second.mtime == *mtime && it->second.sep == sep &&
        it->second.cs == caseSensitive)
      return it->second.index;
  }
  constexpr std::uint64_t kMaxPairFile = 64u << 20;
  std::string data;
  if (!plat::fs::ReadFile(path, data, kMaxPairFile)) return nullptr;
  // Returns the line at at without its CR and moves at past the LF. At the end of the data it
  // returns an empty line, so a file with one line gives each source an empty replacement.
  auto line = [&](std::size_t& at) {
    std::size_t e = data.find('\n', at);
    if (e == std::string::npos) e = data.size();
    std::string_view l(data.data() + at, e - at);
    at = e < data.size() ? e + 1 : e;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
  };
  std::size_t at = 0;
  std::string_view l1 = line(at);
  std::string_view l2 = line(at);
  CStringList src, rep;
  // l1 and l2 point into data; SplitPairs copies the pieces, so the index does not depend on it.
  SplitPairs(l1, l2, sep, src, rep);
  auto index = std::make_shared<const CReplaceIndex>(src, rep, caseSensitive);
  std::lock_guard<std::mutex> lock(mu);
  cache[path] = Entry{*size, *mtime, sep, caseSensitive, index};
  return index;
}

}  // namespace book
