#include "game/entity/tables/value_profile_table.h"

#include "runtime/memory/guest_memory.h"

namespace game {

u32 GetValueProfile(u32 table, u32 index) {
  if (table == 0) return 0;
  const RecordArray& profiles = *guest::View<RecordArray>(table);
  if (profiles.records == 0 || index >= profiles.count) return 0;
  return profiles.records + index * kValueProfileSize;
}

}  // namespace game
