#include "game/system/input_binding.h"

#include <cstring>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(InputBinding[kBindingPlayerCount], PlayerBindings, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, BindingPlayer, guest::kDataSegment);

namespace {

// Ids 16 to 19 have no pad button: a bit outside the sixteen button bits.
constexpr u32 kNoButton = 0x80000000;

constexpr u32 kDefaultMasks[kButtonIdCount] = {
    0x0040, 0x0010, 0x0020, 0x0080,                  // left stick, Start, Back, right stick
    0x0100, 0x0200,                                  // shoulders
    0x0001, 0x0002, 0x0004, 0x0008,                  // pad up, down, left, right
    0x0400, 0x0800,                                  // button bits 10 and 11
    0x1000, 0x2000, 0x4000, 0x8000,                  // A, B, X, Y
    kNoButton, kNoButton, kNoButton, kNoButton,      //
    0x0010, 0x0020, 0x0040, 0x0080,                  // Start, Back, left stick, right stick
};

bool PlayerInTable(u32 player, const char* operation) {
  if (player < kBindingPlayerCount) return true;
  zix::SystemLog().error("{}: player {} is outside the {} binding tables; refused", operation, player,
                         kBindingPlayerCount);
  return false;
}

}  // namespace

void FillButtonMaskTable(u32 table) {
  InputBinding* binding = guest::View<InputBinding>(table);
  for (u32 id = 0; id < kButtonIdCount; ++id) binding->masks[id] = kDefaultMasks[id];
}

u32 GetBindingPlayer() { return *BindingPlayer; }

void SetPlayerBindings(u32 player, u32 mask0, u32 mask1, u32 mask2, u32 mask3) {
  if (!PlayerInTable(player, "SetPlayerBindings")) return;
  const u32 table = PlayerBindings.address() + player * sizeof(InputBinding);
  FillButtonMaskTable(table);
  InputBinding* binding = guest::View<InputBinding>(table);
  binding->masks[0] = mask0;
  binding->masks[1] = mask1;
  binding->masks[2] = mask2;
  binding->masks[3] = mask3;
}

void GetPlayerBindings(u32 player, u32 destination) {
  if (!PlayerInTable(player, "GetPlayerBindings")) return;
  std::memcpy(guest::HostAddress(destination), &PlayerBindings.value()[player], sizeof(InputBinding));
}

}  // namespace game
