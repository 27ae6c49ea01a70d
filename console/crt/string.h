// The C runtime's string routines over console memory: NUL-terminated byte strings at console
// addresses. Scans never pass the end of the console space: a string without a NUL before it ends
// there. Call them qualified (console::crt::strlen), since the names are the host's too.
#pragma once

#include <limits>
#include <string_view>

#include "runtime/base/types.h"

namespace console::crt {

u32 strlen(u32 text);
// Copies `src` with its NUL; returns `dest`.
u32 strcpy(u32 dest, u32 src);
// Copies at most `count` bytes of `src` and fills the rest of the `count` bytes with NULs, as C
// does (so no NUL is written when `src` has `count` bytes or more); returns `dest`.
u32 strncpy(u32 dest, u32 src, u32 count);
// Compare bytes as unsigned values: -1, 0 or 1.
s32 strcmp(u32 a, u32 b);
s32 strncmp(u32 a, u32 b, u32 count);
// Address of the first byte equal to (char)`ch`, the terminating NUL included; 0 when none.
u32 strchr(u32 text, s32 ch);
// Address of the first occurrence of `pattern` in `text` (`text` itself for an empty pattern); 0 when none.
u32 strstr(u32 text, u32 pattern);

// The console string at `text` seen from the host, without its NUL, at most `max_length` bytes.
// Valid while that console memory is neither changed nor freed.
std::string_view ConsoleString(u32 text, u64 max_length = std::numeric_limits<u64>::max());

}  // namespace console::crt
