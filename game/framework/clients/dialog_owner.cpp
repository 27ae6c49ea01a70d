#include "game/framework/clients/dialog_owner.h"

#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, DialogOwnerInstance, 0x824D495C);

u32 IsDialogOpen() {
  const u32 owner = *DialogOwnerInstance;
  if (owner == 0) return 0;
  return guest::Load32(owner + kDialogOwnerOpenWordOffset) != 0 ? 1 : 0;
}

namespace {
constexpr u32 kOwnerAnsweredSlot = 9;
constexpr u32 kOwnerHandleRequestSlot = 28;
constexpr u32 kOwnerPrepareRequestSlot = 29;
}  // namespace

void GameOwner::PrepareRequest() {
  const u32 owner = *DialogOwnerInstance;
  if (owner != 0) guest::CallVirtual<void>(owner, kOwnerPrepareRequestSlot);
}

void GameOwner::HandleRequest(u32 request) {
  const u32 owner = *DialogOwnerInstance;
  if (owner != 0) guest::CallVirtual<void>(owner, kOwnerHandleRequestSlot, request);
}

u32 GameOwner::HasNotice() {
  const u32 owner = *DialogOwnerInstance;
  return owner != 0 ? guest::CallVirtual<u32>(owner, kOwnerAnsweredSlot) : 0;
}

}  // namespace game
