// Binary search over a console table of 16-bit keyed entries.
#pragma once

#include "runtime/base/types.h"

namespace game {

// `count` entries of `stride` big-endian 16-bit units at `table`, each beginning with its key,
// keys ascending (unsigned). The index of an entry whose key equals `key` (any one of a run of
// equal keys), or -1 when none does or `count` is not positive.
s32 FindStridedKey16(u16 key, u32 table, s32 stride, s32 count);

}  // namespace game
