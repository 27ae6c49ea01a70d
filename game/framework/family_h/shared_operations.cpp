#include "game/framework/family_h/shared_operations.h"

#include "game/flow/game_request.h"
#include "game/flow/hmcl.h"
#include "game/framework/family_a/screen_object.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void ApplyHmclDefaultSelection() {
  HmclSetValue(50);
  HmclSelect(0, 1);
}

void ApplyHmclAlternateSelection() {
  HmclSetValue(52);
  HmclSelect(0, 1);
}

void ShowRequestMessage(u32 screen, u32 textId, u32 option, u32 kind) {
  guest::StackFrame frame;
  const u32 request = InitRequestRecord(frame.Alloc(sizeof(GameRequest)));
  GameRequest* r = guest::View<GameRequest>(request);
  r->words[GameRequest::kKind] = static_cast<s32>(kind);
  r->words[GameRequest::kMessageId] = static_cast<s32>(textId);
  guest::CallVirtual<void>(screen, ScreenObject::kSubmitRequestSlot, request, option);
}

}  // namespace game
