#include "game/framework/clients/dialog_owner.h"

#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, DialogOwnerInstance, 0x824D495C);

u32 IsDialogOpen() {
  const u32 owner = *DialogOwnerInstance;
  if (owner == 0) return 0;
  return guest::Load32(owner + kDialogOwnerOpenWordOffset) != 0 ? 1 : 0;
}

}  // namespace game
