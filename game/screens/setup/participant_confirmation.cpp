// Confirming a participant's id against the other participants and, in exclusive mode, against
// the set's allowed list and its stack of confirmed ids, so that no two confirmed participants
// hold ids of one group.
#include <algorithm>

#include "game/entity/tables/id_records.h"
#include "game/entity/tables/item_id_table.h"
#include "game/screens/setup/setup_record_set.h"
#include "game/screens/setup/sorted_id_lists.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// With this item two primaries of one group may both be confirmed.
constexpr u32 kSharedGroupItem = 71;

SetupRecord& RecordOf(u32 set) { return *guest::View<SetupRecord>(SetupRecordSet::GetCurrentRecord(set)); }

bool SameGroup(u32 a, u32 b) { return HaveSameIdRecordValue400(a, b) != 0; }

// The number of stack entries in use, within the stack.
u32 ConfirmedDepth(const SetupRecordSet& s) {
  return static_cast<u32>(std::clamp<s32>(s.confirmedCount, 0, kConfirmedIdCapacity));
}

u32 CheckExclusive(const SetupRecordSet& s, u32 id) {
  if (id == kNoParticipantId) return kEntryFree;
  // A missing allowed list is an empty one.
  if (const u32 list = s.allowedList) {
    const IdList& allowed = *guest::View<IdList>(list);
    const s32 count = std::clamp<s32>(allowed.count, 0, kIdListCapacity);
    for (s32 j = 0; j < count; ++j) {
      if (allowed.ids[j] != id) continue;
      if (allowed.flags[j] == 0) return kEntryConflict;
      break;
    }
  }
  const u32 depth = ConfirmedDepth(s);
  for (u32 j = 0; j < depth; ++j) {
    const u32 confirmed = s.confirmedIds[j];
    if (confirmed != kNoParticipantId && SameGroup(confirmed, id)) return kEntryConflict;
  }
  return kEntryFree;
}

u32 CheckAgainstEntries(u32 set, u32 i, u32 id) {
  const SetupRecord& rec = RecordOf(set);
  if (rec.entries[i].selected == 0 || id == kNoParticipantId) return kEntryNotChecked;
  const ParticipantCounts counts = GetParticipantCounts(set);
  if (IsItemIdAvailable(kSharedGroupItem, 1) == 0) {
    for (u32 j = 0; j < counts.primaries; ++j) {
      if (j != i && rec.entries[j].confirmed != 0 && SameGroup(rec.entries[j].id, id)) return kEntryConflict;
    }
  }
  for (u32 k = counts.primaries; k < counts.primaries + counts.secondaries; ++k) {
    const ParticipantEntry& e = rec.entries[k];
    if (k == i || e.present == 0 || e.confirmed == 0) continue;
    if (e.id == id || SameGroup(e.id, id)) return kEntryConflict;
  }
  return kEntryFree;
}

}  // namespace

u32 SetupRecordSet::CheckEntry(u32 set, u32 i) {
  const u32 address = GetCurrentRecordSubEntry(set, i);
  if (address == 0) return kEntryNotChecked;
  const u32 id = guest::View<ParticipantEntry>(address)->id;
  if (IsIdRecordUnlocked(id) == 0) return kEntryNotChecked;
  const SetupRecordSet& s = *SetupRecordSetAt(set);
  return s.exclusiveMode != 0 ? CheckExclusive(s, id) : CheckAgainstEntries(set, i, id);
}

u32 SetupRecordSet::ConfirmEntry(u32 set, u32 i) {
  const u32 code = CheckEntry(set, i);
  if (code != kEntryFree) return code;
  SetupRecordSet& s = *SetupRecordSetAt(set);
  ParticipantEntry& e = RecordOf(set).entries[i];
  if (s.exclusiveMode != 0) {
    const s32 count = s.confirmedCount;
    if (count < 0 || count >= static_cast<s32>(kConfirmedIdCapacity)) {
      zix::FrameworkLog().warn("ConfirmEntry: the confirmed-id stack holds {} ids, no room for entry {}", count, i);
      return kEntryNotChecked;
    }
    s.confirmedIds[static_cast<u32>(count)] = e.id;
    s.confirmedCount = count + 1;
  }
  e.confirmed = 1;
  return kEntryFree;
}

void SetupRecordSet::UnconfirmEntry(u32 set, u32 i) {
  const u32 address = GetCurrentRecordSubEntry(set, i);
  if (address == 0) return;
  SetupRecordSet& s = *SetupRecordSetAt(set);
  if (s.exclusiveMode != 0) {
    const s32 count = s.confirmedCount;
    if (count <= 0 || count > static_cast<s32>(kConfirmedIdCapacity)) {
      zix::FrameworkLog().warn("UnconfirmEntry: the confirmed-id stack holds {} ids; nothing to pop for entry {}", count, i);
    } else {
      // The stack is popped from its top whichever entry is unconfirmed.
      s.confirmedCount = count - 1;
      s.confirmedIds[static_cast<u32>(count - 1)] = kVacatedConfirmedId;
    }
  }
  ParticipantEntry& e = *guest::View<ParticipantEntry>(address);
  e.valueA = 0;
  e.confirmed = 0;
}

}  // namespace game
