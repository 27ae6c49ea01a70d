#include "game/flow/request_dialog.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void RequestDialog::Open(u32 dialog, u32 request) { guest::CallVirtual<void>(dialog, kOpenSlot, request); }

u32 RequestDialog::IsFinished(u32 dialog) { return guest::CallVirtual<u32>(dialog, kIsFinishedSlot); }

u32 RequestDialog::GetQueueFlag(u32 dialog) { return guest::Load32(dialog + kQueueFlagOffset); }

void NotifyObjectBySlot(u32 dialog, u32 kind) {
  if (dialog == 0) return;
  const u32 stage = guest::Load32(dialog + RequestDialog::kStageOffset);
  if (stage == 5 && guest::Load32(dialog + RequestDialog::kKindOffset) == 1) {
    guest::Store32(dialog + RequestDialog::kKindOffset, 0);
  } else if (stage != 1 && stage != 2) {
    return;
  }
  guest::CallVirtual<void>(dialog, kind == 1 ? RequestDialog::kOnNotifySlot : RequestDialog::kOnNotifyOtherSlot);
}

GUEST_FUNCTION_AUTO(NotifyObjectBySlot);

}  // namespace game
