// The game's own routines over NUL-terminated byte strings at console addresses: bounded copies
// and appends with status codes that never truncate, comparisons with defined results for null
// pointers, a bounded character search, 16-byte name buffers and a substring replacement on
// 256-byte text buffers. Characters compare as signed bytes (0x80..0xFF below 0x00..0x7F); case
// folding is ASCII only.
#pragma once

#include "game/system/string_status.h"
#include "runtime/base/types.h"

namespace game {

// A name buffer: at most 15 characters, NUL-terminated, the rest zero.
inline constexpr u32 kName16Size = 16;
// ReplaceText's text buffer: at most 255 characters.
inline constexpr u32 kReplaceTextBufferSize = 256;

// Copies `src` with its NUL when its length is below `capacity`; otherwise kStringNoRoom.
u32 StringCopy(u32 dest, s32 capacity, u32 src);
// Copies the first `max_count` characters of `src` (all of it when shorter) and a NUL when they
// are fewer than `dest_size`; otherwise kStringNoRoom.
u32 CopyStringBounded(u32 dest, u32 dest_size, u32 src, u32 max_count);
// Appends `src` with its NUL when both texts together are shorter than `capacity`; otherwise
// kStringNoRoom and `dest` keeps its text.
u32 AppendStringBounded(u32 dest, s32 capacity, u32 src);

// -1, 0 or 1 by the first differing byte. A null `a` gives -1 (also when `b` is null), a null
// `b` gives 1.
s32 CompareStrings(u32 a, u32 b);
// The same over at most `n` characters; 0 when `n` is 0.
s32 CompareStringsBounded(u32 a, u32 b, u32 n);
// The same with ASCII capitals folded, over at most 1024 characters: two texts that agree in
// their first 1024 characters compare as 1.
s32 CompareStringsNoCase(u32 a, u32 b);

// Address of the first `ch` among the first `n` characters of `s`, stopping at its NUL; 0 when
// none (always for a NUL `ch`).
u32 FindCharBounded(u32 s, u32 n, s8 ch);

// Clears the 16 bytes at `name` and copies at most 15 characters of `src` (none for a null `src`).
void CopyName16(u32 name, u32 src);
// Folds the name's characters to lower case, at most 15, up to its NUL.
void FoldName16(u32 name);

// Replaces every occurrence of `find` in the 256-byte buffer `text` by `replacement`, left to
// right without rescanning replaced text, and returns the number of replacements. An occurrence
// whose replacement would make the result longer than 255 characters is kept as it is. 0, with
// the text unchanged, when `find` or `replacement` is null or any of the three texts is empty or
// 256 characters or longer. All 256 bytes of `text` are rewritten.
u32 ReplaceText(u32 text, u32 find, u32 replacement);

}  // namespace game
