// Sides and user masks of the current record's participants: the first selected primary of a
// side leads it; a participant with its own user drives itself, one without takes its side
// leader's user or, failing that, every user present.
#include <array>

#include "game/entity/tables/preset_table.h"
#include "game/screens/setup/setup_record_set.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// Leader masks are kept per side 0..5.
constexpr u32 kLeaderSides = 6;
// allUsersMode: a participant without a user may be driven by all four.
constexpr u32 kAllUsersMask = 15;

SetupRecord& CurrentOf(u32 set) { return *guest::View<SetupRecord>(SetupRecordSet::GetCurrentRecord(set)); }

s8 DefinitionSide(const SetupRecord& rec, u32 j) {
  return static_cast<s8>(guest::View<PresetRecord>(rec.definition)->PairFirst(j));
}

// The user bit of a slot value: its low six bits as a shift, none from 32 on (so -1 gives 0).
u32 UserBit(s32 slot) {
  const u32 shift = static_cast<u32>(slot) & 63;
  return shift < 32 ? 1u << shift : 0;
}

void ClearForGrouping(ParticipantEntry& e, s32 side) {
  e.confirmed = 0;
  e.marked = 0;
  e.spareG = 0;
  e.spareI = 0;
  e.spareK = 0;
  e.side = side;
  e.valueH = -1;
  e.selected = 0;
  e.userMask = 0;
}

}  // namespace

void SetupRecordSet::SetEntrySelected(u32 set, u32 i, u32 value) {
  const u32 address = GetCurrentRecordSubEntry(set, i);
  if (address == 0) return;
  ParticipantEntry& e = *guest::View<ParticipantEntry>(address);
  e.selected = value;
  if (value == 0) {
    e.sideLeader = 0;
    return;
  }
  const SetupRecord& rec = CurrentOf(set);
  const s32 side = e.side;
  const ParticipantCounts counts = GetParticipantCounts(set);
  for (u32 j = 0; j < counts.primaries; ++j) {
    if (DefinitionSide(rec, j) == side && rec.entries[j].sideLeader != 0) return;
  }
  e.wasLeader = 1;
  e.sideLeader = 1;
}

void SetupRecordSet::PrepareParticipantGroups(u32 set) {
  SetupRecordSet& s = *SetupRecordSetAt(set);
  s.prepared = 1;
  SetupRecord& rec = CurrentOf(set);
  const ParticipantCounts counts = GetParticipantCounts(set);
  const u32 participants = counts.primaries + counts.secondaries;
  for (u32 j = 0; j < counts.primaries; ++j) ClearForGrouping(rec.entries[j], DefinitionSide(rec, j));
  for (u32 k = 0; k < counts.secondaries; ++k) ClearForGrouping(rec.entries[counts.primaries + k], static_cast<s32>(k));

  if (s.allUsersMode == 0 && rec.uniformMask != 0) {
    const u32 mask = UserBit(s.userShift);
    for (u32 i = 0; i < participants; ++i) rec.entries[i].userMask = mask;
    return;
  }

  u32 all = 0;
  std::array<u32, kLeaderSides> leaders{};
  if (s.allUsersMode != 0) {
    all = kAllUsersMask;
  } else {
    for (u32 j = 0; j < counts.primaries; ++j) {
      const ParticipantEntry& e = rec.entries[j];
      if (e.userSlot == -1) continue;
      const u32 bit = UserBit(e.userSlot);
      all |= bit;
      if (e.sideLeader == 0) continue;
      const s32 side = e.side;
      if (side >= 0 && side < static_cast<s32>(kLeaderSides)) {
        leaders[static_cast<u32>(side)] = bit;
      } else {
        zix::FrameworkLog().warn("PrepareParticipantGroups: leader {} has side {}, outside 0 to 5; no side takes its user",
                                 j, side);
      }
    }
  }
  for (u32 j = 0; j < counts.primaries; ++j) {
    ParticipantEntry& e = rec.entries[j];
    e.userMask = e.userSlot != -1 ? UserBit(e.userSlot) : all;
  }
  for (u32 k = 0; k < counts.secondaries; ++k) {
    const u32 leader = k < kLeaderSides ? leaders[k] : 0;
    rec.entries[counts.primaries + k].userMask = leader != 0 ? leader : all;
  }
}

}  // namespace game
