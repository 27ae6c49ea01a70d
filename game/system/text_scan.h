// Byte-string scans of the system layer: a substring search, a line reader and a measured length.
// Texts are console addresses of NUL-terminated byte strings, compared as they are (no folding).
#pragma once

#include "game/system/string_status.h"
#include "runtime/base/types.h"

namespace game {

// The position of the first occurrence of `needle` in `haystack`, or the haystack's length when it
// does not occur. 0 when either text is empty or the needle is the longer, so a caller tests for an
// occurrence by comparing the result with the haystack's length.
s32 FindSubstring(u32 haystack, u32 needle);

// Copies the line at `src` (up to its first NUL, carriage return or line feed) to `dest` with a
// NUL, and returns the bytes consumed: the line and the line breaks after it. `dest` must hold the
// line and its NUL.
u32 ReadTextLine(u32 dest, u32 src);

// Stores the length of `text` as a u32 at `length_out`: kStringOk, or kStringNullPointer (nothing
// stored) when either address is 0.
u32 GetStringLength(u32 length_out, u32 text);

}  // namespace game
