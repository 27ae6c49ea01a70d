#include "game/entity/table_services/ten_level_table.h"

#include "game/entity/assembler/entity_assembler.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 CollectTenRecordValues(u32, u32 keys, u32 object) {
  be<u32>* key = guest::View<be<u32>>(keys);
  for (u32 c = 1; c <= kLevelColumnCount; ++c) {
    const u32 record = FindSlotRecordById(object, c);
    // A slot record the object does not hold leaves the caller's key as it was.
    if (record != 0) key[c] = guest::Load16(record);
  }
  return 1;
}

}  // namespace game
