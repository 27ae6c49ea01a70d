// The game's button ids (0 to 23) and the pad button bits they stand for: one table of 24 masks
// per player. Ids 0 to 3 are the player's customisable actions; the others keep the defaults.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kButtonIdCount = 24;
inline constexpr u32 kCustomButtonIds = 4;
// One table per controller entry.
inline constexpr u32 kBindingPlayerCount = 8;

struct InputBinding {
  /*0x00*/ be<u32> masks[kButtonIdCount];
};
GUEST_SIZE(InputBinding, 96);

extern guest::Global<InputBinding[kBindingPlayerCount]> PlayerBindings;
// The player whose bindings the button icons show.
extern guest::Global<be<u32>> BindingPlayer;

// Writes the 24 default masks to `table`.
void FillButtonMaskTable(u32 table);
u32 GetBindingPlayer();
// The player's table becomes the defaults with the four masks as ids 0 to 3. A player outside the
// table is refused (logged).
void SetPlayerBindings(u32 player, u32 mask0, u32 mask1, u32 mask2, u32 mask3);
// Copies the player's 96-byte table to `destination`; a player outside the table is refused
// (logged) and `destination` is left as it was.
void GetPlayerBindings(u32 player, u32 destination);

}  // namespace game
