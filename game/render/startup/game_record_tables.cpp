#include "game/render/startup/game_record_tables.h"

#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GameRecordTablesPtr, guest::kDataSegment);

bool ReadGameRecordEntryValue(u32 index, u32* value) {
  const u32 tables = *GameRecordTablesPtr;
  if (tables == 0) return false;
  const GameRecordTables* t = guest::View<GameRecordTables>(tables);
  if (index >= t->entryCount || t->entries == 0) return false;
  const u32 record = guest::View<GameRecordEntry>(t->entries + index * sizeof(GameRecordEntry))->record;
  if (record == 0) return false;
  *value = guest::Load32(record);
  return true;
}

}  // namespace game
