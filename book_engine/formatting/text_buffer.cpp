/*
 * Recognises two-byte characters and comment marks in the buffer, and enlarges its storage when
 * Reserve asks for more than Capacity.
 */
#include "book_engine/formatting/text_buffer.h"

#include <climits>
#include <new>

#include "platform/text/gbk.h"

namespace book {

bool CTextBuffer::IsLeadByte(int i) const {
  return i >= 0 && i < Length - 1 && plat::text::IsLeadByte(GetAt(i));
}

int CTextBuffer::CommentMarkAt(int i) const {
  if (i < 0 || i >= Length - 1) return 0;
  char a = Bytes[i], b = Bytes[i + 1];
  if (a == '/' && b == '/') return 1;
  if (a == '/' && b == '*') return 2;
  if (a == '*' && b == '/') return 3;
  return 0;
}

void CTextBuffer::Grow(int n) {
  if (n < 0) throw std::bad_alloc();
  // Doubling from 256 turns a request for 1000 into 1024; long long leaves room to pass INT_MAX
  // before the cap.
  long long cap = Capacity > 0 ? Capacity : 256;
  while (cap < n) cap *= 2;
  if (cap > INT_MAX) cap = INT_MAX;
  if (cap < n) throw std::bad_alloc();
  std::unique_ptr<char[]> fresh(new char[static_cast<size_t>(cap)]);
  // Copies the full Capacity because SetAt may have stored bytes beyond Length.
  if (Bytes && Capacity > 0) std::memcpy(fresh.get(), Bytes.get(), static_cast<size_t>(Capacity));
  Bytes = std::move(fresh);
  Capacity = static_cast<int>(cap);
}

}  // namespace book
