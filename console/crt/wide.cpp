#include "console/crt/wide.h"

#include <algorithm>
#include <optional>

#include "console/crt/range_check.h"
#include "console/crt/string.h"
#include "console/crt/utf.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace console::crt {

namespace {

// The arguments both conversions check alike; false (with a log line for a caller's mistake) when
// the call must fail.
bool CheckConversion(const char* routine, u32 code_page, u32 flags, u32 allowed_flags, u32 src, s32 src_length,
                     u32 dest, s32 dest_capacity) {
  if (code_page != kCodePageUtf8) {
    zix::CrtLog().warn("{}: code page {} is not supported (only UTF-8, {})", routine, code_page, kCodePageUtf8);
    return false;
  }
  if ((flags & ~allowed_flags) != 0) {
    zix::CrtLog().warn("{}: flags {:#x} are not supported with UTF-8", routine, flags);
    return false;
  }
  return src != 0 && src_length != 0 && src_length >= -1 && dest_capacity >= 0 &&
         (dest != 0 || dest_capacity == 0);
}

}  // namespace

std::u16string ConsoleWideString(u32 text, u64 max_units) {
  const u64 limit = std::min(max_units, BytesToEnd(text) / 2);
  std::u16string out;
  for (u64 i = 0; i < limit; ++i) {
    const char16_t unit = guest::Load16(text + static_cast<u32>(2 * i));
    if (unit == 0) break;
    out.push_back(unit);
  }
  return out;
}

u32 wcslen(u32 text) {
  const u64 limit = BytesToEnd(text) / 2;
  u64 count = 0;
  while (count < limit && guest::Load16(text + static_cast<u32>(2 * count)) != 0) ++count;
  return static_cast<u32>(count);
}

s32 MultiByteToWideChar(u32 code_page, u32 flags, u32 src, s32 src_length, u32 dest, s32 dest_capacity) {
  if (!CheckConversion("MultiByteToWideChar", code_page, flags, kMbErrInvalidChars, src, src_length, dest,
                       dest_capacity)) {
    return 0;
  }
  std::string input;
  if (src_length == -1) {
    input = ConsoleString(src);
    input.push_back('\0');
  } else {
    if (!CheckRange("MultiByteToWideChar", src, static_cast<u32>(src_length))) return 0;
    input.assign(guest::View<const char>(src), static_cast<u32>(src_length));
  }
  const std::optional<std::u16string> output = Utf8ToUtf16(input, (flags & kMbErrInvalidChars) != 0);
  if (!output) return 0;
  const s32 count = static_cast<s32>(output->size());
  if (dest_capacity == 0) return count;
  if (count > dest_capacity || !CheckRange("MultiByteToWideChar", dest, 2ull * static_cast<u32>(dest_capacity))) {
    return 0;
  }
  for (size_t i = 0; i < output->size(); ++i) guest::Store16(dest + static_cast<u32>(2 * i), (*output)[i]);
  return count;
}

s32 WideCharToMultiByte(u32 code_page, u32 flags, u32 src, s32 src_length, u32 dest, s32 dest_capacity,
                        u32 default_char, u32 used_default_char) {
  if (!CheckConversion("WideCharToMultiByte", code_page, flags, kWcErrInvalidChars, src, src_length, dest,
                       dest_capacity) ||
      default_char != 0 || used_default_char != 0) {
    return 0;
  }
  std::u16string input;
  if (src_length == -1) {
    input = ConsoleWideString(src);
    input.push_back(u'\0');
  } else {
    if (!CheckRange("WideCharToMultiByte", src, 2ull * static_cast<u32>(src_length))) return 0;
    // Zero units inside an explicit length are characters like any other.
    input.resize(static_cast<u32>(src_length));
    for (size_t i = 0; i < input.size(); ++i) input[i] = guest::Load16(src + static_cast<u32>(2 * i));
  }
  const std::optional<std::string> output = Utf16ToUtf8(input, (flags & kWcErrInvalidChars) != 0);
  if (!output) return 0;
  const s32 count = static_cast<s32>(output->size());
  if (dest_capacity == 0) return count;
  if (count > dest_capacity || !CheckRange("WideCharToMultiByte", dest, static_cast<u32>(dest_capacity))) return 0;
  guest::WriteBytes(dest, output->data(), output->size());
  return count;
}

GUEST_FUNCTION_AUTO(console::crt::MultiByteToWideChar);
GUEST_FUNCTION_AUTO(console::crt::WideCharToMultiByte);
GUEST_FUNCTION_AUTO(console::crt::wcslen);

}  // namespace console::crt
