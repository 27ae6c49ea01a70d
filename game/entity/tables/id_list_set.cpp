#include "game/entity/tables/id_list_set.h"

#include "runtime/memory/guest_memory.h"

namespace game {

u32 IdListSet::FindEntry(u32 set, s32 id, u32 group, u32 sub) {
  if (set == 0 || group > 1 || sub > 1) return 0;
  const IdListSet* s = guest::View<IdListSet>(set);
  const u32 k = 2 * group + sub;
  if (s->lists[k] == 0) return 0;
  const s16 wanted = static_cast<s16>(id);
  for (u32 e = 0; e < s->counts[k]; ++e) {
    const u32 entry = s->lists[k] + e * sizeof(IdListEntry);
    if (guest::View<IdListEntry>(entry)->id == wanted) return entry;
  }
  return 0;
}

u32 IdListSet::GetCount(u32 set, u32 group, u32 sub) {
  if (set == 0 || group > 1 || sub > 1) return 0;
  return guest::View<IdListSet>(set)->counts[2 * group + sub];
}

u32 IdListSet::GetEntry(u32 set, u32 group, u32 sub, u32 i) {
  if (i >= GetCount(set, group, sub)) return 0;
  const u32 list = guest::View<IdListSet>(set)->lists[2 * group + sub];
  return list != 0 ? list + i * sizeof(IdListEntry) : 0;
}

}  // namespace game
