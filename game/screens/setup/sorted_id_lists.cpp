#include "game/screens/setup/sorted_id_lists.h"

#include <vector>

#include "game/entity/tables/id_records.h"
#include "game/entity/tables/item_id_table.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

struct ListedId {
  u32 id;
  u32 flag;
};

// The records' flags A, B and C are their bytes +415 (content gate), +416 and +417.

// Pass 2: an unlocked id is listed as such; a locked one is shown when its record does not hide
// locked ids (flag A clear, or flag C set), else dropped. An id without a record has no key to
// sort by and is dropped here rather than left as a hole in the sorted list.
std::vector<ListedId> MarkListedIds(const std::vector<u32>& kept) {
  std::vector<ListedId> marked;
  for (const u32 id : kept) {
    if (LookupIdRecord(id) == 0) continue;
    if (IsIdRecordUnlocked(id) != 0) {
      marked.push_back({id, 1});
    } else if (IsIdRecordFlag415Set(id) == 0 || IsIdRecordFlag417Set(id) != 0) {
      marked.push_back({id, 0});
    }
  }
  return marked;
}

s16 DisplayKeyOf(u32 id) { return guest::View<IdRecord>(LookupIdRecord(id))->displayKey; }

// Pass 3: each entry goes to the number of smaller keys, and entries of equal keys keep their
// list order, so every index below the count is written exactly once.
void WriteSortedIdList(u32 list, const std::vector<ListedId>& marked) {
  IdList& out = *guest::View<IdList>(list);
  const size_t n = marked.size();
  std::vector<s16> keys(n);
  for (size_t j = 0; j < n; ++j) keys[j] = DisplayKeyOf(marked[j].id);
  for (size_t j = 0; j < n; ++j) {
    size_t pos = 0;
    for (size_t k = 0; k < n; ++k) {
      if (keys[k] < keys[j] || (keys[k] == keys[j] && k < j)) ++pos;
    }
    out.ids[pos] = marked[j].id;
    out.flags[pos] = marked[j].flag;
  }
  for (size_t j = n; j < kIdListCapacity; ++j) {
    out.ids[j] = 0;
    out.flags[j] = 0;
  }
  out.count = static_cast<s32>(n);
}

}  // namespace

void BuildParticipantIdList(u32 list, u32 extended) {
  const u32 positions = SelectLayoutConstant(extended, 1);
  std::vector<u32> kept;
  for (u32 p = 0; p < positions; ++p) {
    const u32 id = GetId16TableEntry(p);
    const bool flagC = IsIdRecordFlag417Set(id) != 0;
    if (!flagC && (IsIdRecordFlag416Set(id) != 0 || IsValue120(id) != 0)) continue;
    if (IsIdRecordEnabled(id) == 0) continue;
    if (flagC || IsIdRecordFlag415Set(id) == 0 || IsIdRecordUnlocked(id) != 0) kept.push_back(id);
  }
  WriteSortedIdList(list, MarkListedIds(kept));
}

void BuildSaveSlotIdList(u32 list) {
  constexpr u32 kSaveSlotScanPositions = 182;
  std::vector<u32> kept;
  for (u32 p = 0; p < kSaveSlotScanPositions; ++p) {
    const u32 id = GetId16TableEntry(p);
    if (IsIndexBelow7(static_cast<s32>(id)) != 0 && IsIdRecordEnabled(id) != 0) kept.push_back(id);
  }
  WriteSortedIdList(list, MarkListedIds(kept));
}

void MakeSingleIdList(u32 list, u32 id) {
  IdList& out = *guest::View<IdList>(list);
  out.count = 1;
  out.ids[0] = id;
  out.flags[0] = 1;
}

}  // namespace game
