#include "game/render/game_instance_header.h"

#include <cstddef>

#include "game/core/memory_block.h"
#include "game/entity/tables/item_id_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 GameInstanceHeader::Construct(u32 header) {
  InitGameInstanceHeader(header);
  return header;
}

void InitGameInstanceHeader(u32 header) {
  GameInstanceHeader& h = *guest::View<GameInstanceHeader>(header);
  h.userSlot = -1;
  h.word2 = -1;
  h.enabled = 1;
  h.saveTaskFlag = 0;
  h.word5 = 0;
  h.word6 = 1;
  h.word7 = 0;
  h.word8 = 0;
  ZeroMemory(header + offsetof(GameInstanceHeader, presenceSummary), 8);
  ZeroMemory(header + offsetof(GameInstanceHeader, presence), 32);
  h.saveSlot = 0;
  for (auto& word : h.word20) word = 0;
}

u32 GetFlagWhenIdTableReady(u32 header) {
  const u32 enabled = guest::View<GameInstanceHeader>(header)->enabled;
  if (const u32 table = *ItemIdTable) return (guest::View<IdTable>(table)->flags & 1) != 0 ? enabled : 0;
  return enabled;
}

void EnableGameInstanceHeader(u32 header) { guest::View<GameInstanceHeader>(header)->enabled = 1; }

void DisableGameInstanceHeader(u32 header) { guest::View<GameInstanceHeader>(header)->enabled = 0; }

GUEST_FUNCTION_AUTO(GetFlagWhenIdTableReady);

}  // namespace game
