// The console's wide-character routines: wide characters are 16-bit UTF-16 units stored big-endian
// in console memory. Conversions follow the system API's rules for code page 65001 (UTF-8): counts
// are in characters of the output and include the terminator when the input length is -1; 0 means
// failure, and a failed conversion writes nothing at all.
#pragma once

#include <limits>
#include <string>

#include "runtime/base/types.h"

namespace console::crt {

inline constexpr u32 kCodePageUtf8 = 65001;
// MultiByteToWideChar: fail on ill-formed UTF-8 instead of replacing it with U+FFFD.
inline constexpr u32 kMbErrInvalidChars = 0x8;
// WideCharToMultiByte: fail on unpaired surrogates instead of replacing them with U+FFFD.
inline constexpr u32 kWcErrInvalidChars = 0x80;

// Converts `src_length` bytes of UTF-8 at `src` (-1: up to and including its NUL) into UTF-16 at
// `dest`. With `dest_capacity` 0 only the needed count is returned. Fails (0) for another code page,
// unknown flags, a length of 0 or below -1, a missing buffer, or a capacity below the needed count.
s32 MultiByteToWideChar(u32 code_page, u32 flags, u32 src, s32 src_length, u32 dest, s32 dest_capacity);

// Converts `src_length` UTF-16 units at `src` (-1: up to and including the zero unit) into UTF-8 at
// `dest`, with the same rules; `default_char` and `used_default_char` must be 0 for UTF-8.
s32 WideCharToMultiByte(u32 code_page, u32 flags, u32 src, s32 src_length, u32 dest, s32 dest_capacity,
                        u32 default_char, u32 used_default_char);

// Number of units before the zero unit.
u32 wcslen(u32 text);

// The wide string at `text` (without its zero unit, at most `max_units` units) read into host order.
std::u16string ConsoleWideString(u32 text, u64 max_units = std::numeric_limits<u64>::max());

}  // namespace console::crt
