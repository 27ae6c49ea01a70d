#include "game/system/string_utilities.h"

#include <string>
#include <string_view>

#include "console/crt/ctype.h"
#include "console/crt/memory.h"
#include "console/crt/range_check.h"
#include "console/crt/string.h"
#include "game/system/text_scan.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kNoCaseCompareLimit = 1024;
constexpr u32 kNameMaxLength = kName16Size - 1;
constexpr u32 kReplaceTextMaxLength = kReplaceTextBufferSize - 1;

// The byte `i` places after `text`; a text that meets the end of console memory reads as if a NUL
// followed it, as the C runtime's scans do, rather than wrapping round to its first page.
u8 ByteOrEnd(u32 text, u64 i) { return i < console::crt::BytesToEnd(text) ? guest::Load8(text + static_cast<u32>(i)) : 0; }

// Compares at most `limit` characters of two non-null texts as signed bytes.
s32 CompareSignedBytes(u32 a, u32 b, u64 limit) {
  for (u64 i = 0; i < limit; ++i) {
    const s8 x = static_cast<s8>(ByteOrEnd(a, i));
    const s8 y = static_cast<s8>(ByteOrEnd(b, i));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

s8 FoldAscii(u8 byte) { return static_cast<s8>(console::crt::tolower(byte)); }

}  // namespace

u32 StringCopy(u32 dest, s32 capacity, u32 src) {
  if (dest == 0) return kStringNullPointer;
  if (capacity == 0) return kStringNoRoom;
  if (src == 0) return kStringNullPointer;
  if (capacity < 0) return kStringNoRoom;
  const std::string_view text = console::crt::ConsoleString(src, static_cast<u32>(capacity));
  if (text.size() >= static_cast<u32>(capacity)) return kStringNoRoom;
  console::crt::memcpy(dest, src, static_cast<u32>(text.size()) + 1);
  return kStringOk;
}

u32 CopyStringBounded(u32 dest, u32 dest_size, u32 src, u32 max_count) {
  if (dest == 0) return kStringNullPointer;
  if (dest_size == 0) return kStringNoRoom;
  if (src == 0) return kStringNullPointer;
  const u32 count = static_cast<u32>(console::crt::ConsoleString(src, max_count).size());
  if (count >= dest_size) return kStringNoRoom;
  console::crt::memcpy(dest, src, count);
  guest::Store8(dest + count, 0);
  return kStringOk;
}

u32 AppendStringBounded(u32 dest, s32 capacity, u32 src) {
  if (dest == 0) return kStringNullPointer;
  if (capacity == 0) return kStringNoRoom;
  if (src == 0) return kStringNullPointer;
  guest::StackFrame frame;
  const u32 length_word = frame.Alloc(4);
  const u32 status = GetStringLength(length_word, src);
  if (status != kStringOk) return status;
  const u32 src_length = guest::Load32(length_word);
  const u32 dest_length = console::crt::strlen(dest);
  if (static_cast<s64>(dest_length) + src_length >= capacity) return kStringNoRoom;
  console::crt::memcpy(dest + dest_length, src, src_length + 1);
  return kStringOk;
}

s32 CompareStrings(u32 a, u32 b) {
  if (a == 0) return -1;
  if (b == 0) return 1;
  return CompareSignedBytes(a, b, ~u64{0});
}

s32 CompareStringsBounded(u32 a, u32 b, u32 n) {
  if (a == 0) return -1;
  if (b == 0) return 1;
  return CompareSignedBytes(a, b, n);
}

s32 CompareStringsNoCase(u32 a, u32 b) {
  if (a == 0) return -1;
  if (b == 0) return 1;
  for (u32 i = 0; i < kNoCaseCompareLimit; ++i) {
    const u8 x = ByteOrEnd(a, i);
    const u8 y = ByteOrEnd(b, i);
    if (x == 0) return y == 0 ? 0 : -1;
    if (y == 0) return 1;
    const s8 fx = FoldAscii(x);
    const s8 fy = FoldAscii(y);
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  return 1;
}

u32 FindCharBounded(u32 s, u32 n, s8 ch) {
  for (u32 i = 0; i < n; ++i) {
    const u8 byte = ByteOrEnd(s, i);
    if (byte == 0) return 0;
    if (byte == static_cast<u8>(ch)) return s + i;
  }
  return 0;
}

void CopyName16(u32 name, u32 src) {
  console::crt::memset(name, 0, kName16Size);
  if (src == 0) return;
  const std::string_view text = console::crt::ConsoleString(src, kNameMaxLength);
  guest::WriteBytes(name, text.data(), text.size());
}

void FoldName16(u32 name) {
  for (u32 i = 0; i < kNameMaxLength; ++i) {
    const u8 byte = guest::Load8(name + i);
    if (byte == 0) return;
    guest::Store8(name + i, static_cast<u8>(FoldAscii(byte)));
  }
}

u32 ReplaceText(u32 text, u32 find, u32 replacement) {
  if (find == 0 || replacement == 0) return 0;
  // Host copies: the buffer is cleared below, and the texts may lie inside it.
  const std::string source(console::crt::ConsoleString(text, kReplaceTextBufferSize));
  const std::string pattern(console::crt::ConsoleString(find, kReplaceTextBufferSize));
  const std::string substitute(console::crt::ConsoleString(replacement, kReplaceTextBufferSize));
  for (const std::string* s : {&source, &pattern, &substitute}) {
    if (s->empty() || s->size() > kReplaceTextMaxLength) return 0;
  }
  console::crt::memset(text, 0, kReplaceTextBufferSize);

  std::string out;
  u32 count = 0;
  size_t pos = 0;
  while (pos < source.size()) {
    const bool matches = source.compare(pos, pattern.size(), pattern) == 0;
    // The text after this occurrence is copied at least as it is, so the replacement fits when
    // the result would still hold no more than 255 characters.
    const size_t rest = matches ? source.size() - pos - pattern.size() : 0;
    if (matches && out.size() + substitute.size() + rest <= kReplaceTextMaxLength) {
      out += substitute;
      ++count;
      pos += pattern.size();
    } else {
      out += source[pos++];
    }
  }
  guest::WriteBytes(text, out.data(), out.size());
  return count;
}

GUEST_FUNCTION(0x821F4C68, CompareStrings);
GUEST_FUNCTION(0x821F4E48, CopyName16);

}  // namespace game
