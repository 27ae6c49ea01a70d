#include "game/entity/data/chance_table_set.h"

#include <cstring>
#include <utility>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/data/random_byte_table.h"
#include "game/save/progress_model.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kChanceGroupHeaderSize = 8;
// The group array's element count stands in a word before the first group.
constexpr u32 kChanceCountWordSize = 4;
// Shuffles of a draw with more winners than it keeps: two rounds of four swaps.
constexpr u32 kChanceShuffleSwaps = 8;
// A pair's slot is its index less this.
constexpr s32 kChanceSlotOffset = 2;

ChanceTableSet* ChanceSetAt(u32 set) { return guest::View<ChanceTableSet>(set); }

// Group `group` of the set, or nullptr when the set holds none of that index.
const ChanceGroup* ChanceGroupAt(u32 set, u32 group) {
  const ChanceTableSet* s = ChanceSetAt(set);
  if (s->groups == 0 || group >= s->groupCount) return nullptr;
  return guest::View<ChanceGroup>(s->groups + group * sizeof(ChanceGroup));
}

u32 ChanceRecordCount(const ChanceGroup* g) {
  return g != nullptr && g->records != 0 && g->recordCount > 0 ? static_cast<u32>(g->recordCount.get()) : 0;
}

// Fills group `index` from pack entry `index`; a group the entry cannot give stays empty.
void LoadChanceGroup(u32 groupAddress, u32 pack, u32 index) {
  ChanceGroup* group = guest::View<ChanceGroup>(groupAddress);
  const u32 data = ResourcePack::GetEntryData(pack, index);
  const u32 size = ResourcePack::GetEntrySize(pack, index);
  if (data == 0 || size < kChanceGroupHeaderSize || ResourcePack::IsEntryCoded(pack, index) != 0) {
    zix::EntityLog().warn("Chance tables: entry {} ({} bytes) holds no stored group header; group {} stays empty",
                          index, size, index);
    return;
  }
  const u32 header = guest::Load32(data);
  const s32 count = static_cast<s32>(guest::Load32(data + 4));
  const u64 needed = kChanceGroupHeaderSize + static_cast<u64>(static_cast<u32>(count)) * kChanceRecordSize;
  if (count < 0 || needed > size) {
    zix::EntityLog().warn("Chance tables: group {} counts {} records, its {} bytes do not hold them; it stays empty",
                          index, count, size);
    return;
  }
  u32 records = 0;
  if (count > 0) {
    records = OperatorNewArray(static_cast<u32>(count) * kChanceRecordSize);
    if (records == 0) {
      zix::EntityLog().warn("Chance tables: no room for the {} records of group {}; it stays empty", count, index);
      return;
    }
    std::memcpy(guest::HostAddress(records), guest::HostAddress(data + kChanceGroupHeaderSize),
                static_cast<u32>(count) * kChanceRecordSize);
  }
  group->header = header;
  group->recordCount = count;
  group->records = records;
}

}  // namespace

void ChanceTableSet::Construct(u32 set) {
  ChanceSetAt(set)->groupCount = 0;
  ChanceSetAt(set)->groups = 0;
}

void ChanceTableSet::Load(u32 set, u32 data, u32 size) {
  Release(set);
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, 0);
  {
    ThreadHeapScope heap(0);
    // A pack refused on attaching has no entries, so the count never exceeds what the data holds.
    const u32 count = ResourcePack::GetEntryCount(pack);
    ChanceSetAt(set)->groupCount = count;
    if (count != 0) {
      const u32 block = OperatorNewArray(kChanceCountWordSize + count * static_cast<u32>(sizeof(ChanceGroup)));
      if (block == 0) {
        zix::EntityLog().warn("Chance tables: no room for {} groups; the set stays empty", count);
        ChanceSetAt(set)->groupCount = 0;
      } else {
        guest::Store32(block, count);
        const u32 groups = block + kChanceCountWordSize;
        std::memset(guest::HostAddress(groups), 0, count * sizeof(ChanceGroup));
        ChanceSetAt(set)->groups = groups;
        for (u32 i = 0; i < count; ++i) LoadChanceGroup(groups + i * sizeof(ChanceGroup), pack, i);
      }
    }
  }
  ResourcePack::Release(pack);
}

void ChanceTableSet::Release(u32 set) {
  const u32 groups = ChanceSetAt(set)->groups;
  if (groups == 0) return;
  const u32 count = guest::Load32(groups - kChanceCountWordSize);
  for (u32 i = count; i-- > 0;) {
    ChanceGroup* group = guest::View<ChanceGroup>(groups + i * sizeof(ChanceGroup));
    if (group->records != 0) FreeHeapBlock(group->records, kHeapBlockArray);
    group->records = 0;
  }
  FreeHeapBlock(groups - kChanceCountWordSize, kHeapBlockArray);
  ChanceSetAt(set)->groups = 0;
}

u32 ChanceTableSet::DrawCandidates(u32 set, u32 group, u32 record, u32 out) {
  const ChanceGroup* g = ChanceGroupAt(set, group);
  if (record >= ChanceRecordCount(g)) return 0;
  const ChanceRecord* r = guest::View<ChanceRecord>(g->records + record * kChanceRecordSize);
  struct Winner {
    s16 slot;
    u16 value;
  } winners[kChancePairCount];
  u32 n = 0;
  for (u32 k = 0; k < kChancePairCount; ++k) {
    const s32 percent = r->pairs[k].percent;
    if (percent == 0) continue;
    if (static_cast<s32>(TakeRandomByte() % 100) < percent) {
      winners[n++] = {static_cast<s16>(static_cast<s32>(k) - kChanceSlotOffset), r->pairs[k].value};
    }
  }
  if (n > kMaxDrawnCandidates) {
    for (u32 s = 0; s < kChanceShuffleSwaps; ++s) {
      const u32 i = TakeRandomByte() % n;
      const u32 j = TakeRandomByte() % n;
      if (i != j) std::swap(winners[i], winners[j]);
    }
    n = kMaxDrawnCandidates;
  }
  if (out == 0) return n;
  for (u32 i = 0; i < n; ++i) {
    DrawnCandidate* c = guest::View<DrawnCandidate>(out + i * sizeof(DrawnCandidate));
    c->slot = winners[i].slot;
    c->value = winners[i].value;
  }
  return n;
}

u32 ChanceTableSet::FindRecordIndex(u32 set, u32 group, u32 key) {
  const ChanceGroup* g = ChanceGroupAt(set, group);
  const u32 count = ChanceRecordCount(g);
  for (u32 i = 0; i < count; ++i) {
    const ChanceRecord* r = guest::View<ChanceRecord>(g->records + i * kChanceRecordSize);
    if (r->key == key) return r->number - 1;
  }
  return kNoChanceRecord;
}

u32 ChanceTableSet::FillCandidateList(u32 set, u32 list, u32 group, u32 value, u32 selectedGroup,
                                      u32 selectedValue) {
  if (list == 0 || group == kNoCandidateGroup) return 0;
  CandidateList* l = guest::View<CandidateList>(list);
  l->count = kCandidatePlaces;
  const SaveDataBody* body = guest::View<SaveDataBody>(GetSaveDataBody());
  if (selectedGroup == kNoCandidateGroup) selectedGroup = body->selectedGroup;
  // Only the sixteen groups have a selected value in the save data.
  if (selectedValue == kSelectedValueFromSave) {
    const bool held = selectedGroup < kProgressCountdownCount;
    selectedValue = held ? static_cast<u32>(body->countdowns[selectedGroup].get()) : 0;
  }
  const u32 valuePlace = selectedGroup == group ? selectedValue : 0;
  const ChanceGroup* g = ChanceGroupAt(set, group);
  const u32 recordCount = ChanceRecordCount(g);
  u32 next = 0;
  for (u32 i = 0; i < l->count && i < kCandidateListCapacity; ++i) {
    if (i == valuePlace) {
      l->values[i] = value;
      l->records[i] = 0;
    } else if (next < recordCount) {
      const u32 record = g->records + next++ * kChanceRecordSize;
      l->records[i] = record;
      l->values[i] = guest::View<ChanceRecord>(record)->key;
    } else {
      l->values[i] = 0;
      l->records[i] = 0;
    }
  }
  return 1;
}

}  // namespace game
