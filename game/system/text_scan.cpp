#include "game/system/text_scan.h"

#include <string_view>

#include "console/crt/memory.h"
#include "console/crt/string.h"
#include "runtime/memory/guest_memory.h"

namespace game {

s32 FindSubstring(u32 haystack, u32 needle) {
  const std::string_view text = console::crt::ConsoleString(haystack);
  const std::string_view pattern = console::crt::ConsoleString(needle);
  if (text.empty() || pattern.empty() || pattern.size() > text.size()) return 0;
  const size_t at = text.find(pattern);
  return static_cast<s32>(at == std::string_view::npos ? text.size() : at);
}

u32 ReadTextLine(u32 dest, u32 src) {
  const std::string_view text = console::crt::ConsoleString(src);
  size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) end = text.size();
  size_t next = end;
  while (next < text.size() && (text[next] == '\r' || text[next] == '\n')) ++next;
  console::crt::memcpy(dest, src, static_cast<u32>(end));
  guest::Store8(dest + static_cast<u32>(end), 0);
  return static_cast<u32>(next);
}

u32 GetStringLength(u32 length_out, u32 text) {
  if (length_out == 0 || text == 0) return kStringNullPointer;
  guest::Store32(length_out, console::crt::strlen(text));
  return kStringOk;
}

}  // namespace game
