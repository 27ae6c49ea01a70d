// Character classes and case mapping of the console C runtime's "C" locale: ASCII only.
#pragma once

#include "runtime/base/types.h"

namespace console::crt {

// 'a'..'z' to 'A'..'Z' (and back); every other value is returned unchanged.
s32 toupper(s32 ch);
s32 tolower(s32 ch);

// The classes the conversions rely on, as the "C" locale has them.
constexpr bool IsSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
constexpr bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace console::crt
