#include "console/crt/string.h"

#include <algorithm>
#include <cstring>

#include "console/crt/range_check.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

std::string_view ConsoleString(u32 text, u64 max_length) {
  const char* start = guest::View<const char>(text);
  const u64 limit = std::min(max_length, BytesToEnd(text));
  const void* nul = std::memchr(start, 0, limit);
  const u64 length = nul != nullptr ? static_cast<u64>(static_cast<const char*>(nul) - start) : limit;
  return {start, length};
}

u32 strlen(u32 text) { return static_cast<u32>(ConsoleString(text).size()); }

u32 strcpy(u32 dest, u32 src) {
  const std::string_view source = ConsoleString(src);
  // The NUL is copied too, unless the source ran into the end of the console space.
  const u64 size = std::min<u64>(source.size() + 1, BytesToEnd(src));
  if (!CheckRange("strcpy", dest, size)) return dest;
  std::memmove(guest::HostAddress(dest), source.data(), size);
  return dest;
}

u32 strncpy(u32 dest, u32 src, u32 count) {
  if (!CheckRange("strncpy", dest, count)) return dest;
  const std::string_view source = ConsoleString(src, count);
  std::memmove(guest::HostAddress(dest), source.data(), source.size());
  std::memset(guest::HostAddress(dest) + source.size(), 0, count - source.size());
  return dest;
}

namespace {
s32 CompareBounded(u32 a, u32 b, u64 count) {
  // A string that meets the end of the console space compares as if a NUL followed it.
  const std::string_view left = ConsoleString(a, count);
  const std::string_view right = ConsoleString(b, count);
  const size_t common = std::min(left.size(), right.size());
  for (size_t i = 0; i < common; ++i) {
    const u8 x = static_cast<u8>(left[i]);
    const u8 y = static_cast<u8>(right[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}
}  // namespace

s32 strcmp(u32 a, u32 b) { return CompareBounded(a, b, std::numeric_limits<u64>::max()); }

s32 strncmp(u32 a, u32 b, u32 count) { return CompareBounded(a, b, count); }

u32 strchr(u32 text, s32 ch) {
  const std::string_view s = ConsoleString(text);
  const char c = static_cast<char>(ch);
  if (c == '\0') return s.size() < BytesToEnd(text) ? text + static_cast<u32>(s.size()) : 0;
  const size_t at = s.find(c);
  return at == std::string_view::npos ? 0 : text + static_cast<u32>(at);
}

u32 strstr(u32 text, u32 pattern) {
  const size_t at = ConsoleString(text).find(ConsoleString(pattern));
  return at == std::string_view::npos ? 0 : text + static_cast<u32>(at);
}

GUEST_FUNCTION_AUTO(console::crt::strlen);
GUEST_FUNCTION_AUTO(console::crt::strcpy);
GUEST_FUNCTION_AUTO(console::crt::strncpy);
GUEST_FUNCTION_AUTO(console::crt::strcmp);
GUEST_FUNCTION_AUTO(console::crt::strncmp);
GUEST_FUNCTION_AUTO(console::crt::strchr);
GUEST_FUNCTION_AUTO(console::crt::strstr);

}  // namespace console::crt
