#include "game/flow/game_request.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 InitRequestRecord(u32 record) {
  static constexpr s32 kDefaults[12] = {0, 99999, 0, 0, 0, -1, 0, 0, 0, 180, 0, 0};
  GameRequest* r = guest::View<GameRequest>(record);
  for (u32 i = 0; i < 12; ++i) r->words[i] = kDefaults[i];
  return record;
}

GUEST_FUNCTION(0x82142E90, InitRequestRecord);

}  // namespace game
