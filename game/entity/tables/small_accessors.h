// Small accessors that other parts of the game share: a table of 4-byte entries laid out in rows
// of 20, and the fill of a 22-byte block with 50s.
#pragma once

#include "runtime/base/types.h"

namespace game {

inline constexpr u32 kRow20Width = 20;
inline constexpr u32 kFifty22Size = 22;

// The address of entry (row, column): table + 4 x (20 x row + column).
u32 GetRow20Entry(u32 table, u32 row, u32 column);
// The entry's bytes b0 b1 b2 b3 as four words at `output`, in the order b1, b2, b3, b0.
void UnpackRow20Entry(u32 table, u32 output, u32 row, u32 column);
// 22 bytes of 50 at `destination`.
void FillFifty22(u32 destination);

}  // namespace game
