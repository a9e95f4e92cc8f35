// The byte buffer of the formatting engine: a GBK text of Length bytes in a growable array.
//
// Text model. A text is GBK bytes. A byte 0x81..0xFE that is not the last byte leads a
// two-byte character (plat::text::IsLeadByte); no operation splits such a pair. Bytes
// below 0x40 (CR, LF, blank, tab, quotes, '/', '*', '<', '>') may be looked for byte by
// byte since a second byte is never below 0x40.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

namespace book {

// A growable byte array with a text length. Capacity grows geometrically; bytes beyond
// Length may hold stale data and are never part of the text.
class CTextBuffer {
 public:
  CTextBuffer() = default;
  virtual ~CTextBuffer() = default;
  CTextBuffer(const CTextBuffer& o) { Assign(o.Data(), o.Length); }
  CTextBuffer& operator=(const CTextBuffer& o) {
    if (this != &o) Assign(o.Data(), o.Length);
    return *this;
  }

  // Size n (capacity at least n + 1) and Length n; contents beyond the old length are unspecified.
  void SetSize(int n) {
    if (n < 0) n = 0;
    Reserve(n + 1);
    Length = n;
  }
  void Assign(const char* bytes, int n) {
    SetSize(n);
    if (n > 0) std::memcpy(Bytes.get(), bytes, static_cast<size_t>(n));
    Bytes[Length] = 0;
  }
  void Assign(std::string_view s) { Assign(s.data(), static_cast<int>(s.size())); }
  // Stores b at i, growing as needed; Length unchanged.
  void SetAt(int i, unsigned char b) {
    Reserve(i + 1);
    Bytes[i] = static_cast<char>(b);
  }
  unsigned char GetAt(int i) const { return static_cast<unsigned char>(Bytes[i]); }
  void SetLength(int n) { Length = n; }
  int GetLength() const { return Length; }

  bool IsEnd(int i) const { return i >= Length; }
  bool IsLastOrEnd(int i) const { return i >= Length - 1; }
  bool IsLineBreak(int i) const { return i < Length && (Bytes[i] == '\r' || Bytes[i] == '\n'); }
  // i < Length - 1 and byte i leads a two-byte character.
  bool IsLeadByte(int i) const;
  bool IsFullWidthSpace(int i) const {
    return i < Length - 1 && GetAt(i) == 0xA1 && GetAt(i + 1) == 0xA1;
  }
  // 0 at or past the last byte; 1 "//", 2 "/*", 3 "*/" at i; else 0.
  int CommentMarkAt(int i) const;
  bool IsUnescapedQuote(char q, int i) const { return i > 0 && i < Length && Bytes[i] == q && Bytes[i - 1] != '\\'; }
  bool FollowsText(int i) const { return i > 0 && i <= Length && Bytes[i - 1] != '\r' && Bytes[i - 1] != '\n'; }
  bool PrecedesText(int i) const { return i >= 0 && i < Length - 1 && Bytes[i + 1] != '\r' && Bytes[i + 1] != '\n'; }

  // Position of the next CR or LF at or after from, or Length. Scans in bounded windows,
  // so a long run without one of the two bytes costs its length once, not once per line.
  int FindLineBreak(int from) const {
    const char* b = Bytes.get();
    for (int s = from < 0 ? 0 : from; s < Length;) {
      int w = Length - s < 4096 ? Length - s : 4096;
      const char* lf = static_cast<const char*>(std::memchr(b + s, '\n', static_cast<size_t>(w)));
      int lim = lf ? static_cast<int>(lf - (b + s)) : w;
      const char* cr = static_cast<const char*>(std::memchr(b + s, '\r', static_cast<size_t>(lim)));
      if (cr) return static_cast<int>(cr - b);
      if (lf) return static_cast<int>(lf - b);
      s += w;
    }
    return Length;
  }
  // Capacity for at least n bytes (geometric growth, contents kept).
  void Reserve(int n) {
    if (n > Capacity) Grow(n);
  }
  char* Data() { return Bytes.get(); }
  const char* Data() const { return Bytes.get(); }
  std::string_view View() const { return Length > 0 ? std::string_view(Bytes.get(), static_cast<size_t>(Length)) : std::string_view(); }
  int GetCapacity() const { return Capacity; }

  // Gives the memory back: empty, no capacity.
  void Release() {
    Bytes.reset();
    Length = 0;
    Capacity = 0;
  }

 private:
  void Grow(int n);
  std::unique_ptr<char[]> Bytes;
  int Length = 0;
  int Capacity = 0;
};

}  // namespace book
