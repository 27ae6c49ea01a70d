// Case changes of NUL-terminated UTF-8 text in place: ASCII letters and the Latin-1 letters
// U+00C0..U+00DE / U+00E0..U+00FE (never U+00D7 or U+00F7) change; every other character stays.
#pragma once

#include "runtime/base/types.h"

namespace game {

void ToUpperUtf8(u32 text);
void ToLowerUtf8(u32 text);
// Upper-cases the first character and every character after a space byte, lower-cases the rest.
void ToTitleCaseUtf8(u32 text);

}  // namespace game
