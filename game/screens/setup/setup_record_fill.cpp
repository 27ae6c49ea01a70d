// Filling the current set-up record for a definition: its parameter block, a chosen id among the
// candidates the definition allows, the participant counts, the entries with their default ids
// and the slot set-up's four table values; and the player's later choice of candidate.
#include <cstring>
#include <vector>

#include "game/core/random.h"
#include "game/entity/tables/byte_key_table.h"
#include "game/entity/tables/item_id_table.h"
#include "game/entity/tables/preset_table.h"
#include "game/framework/setup/slot_setup.h"
#include "game/screens/setup/setup_record_set.h"
#include "game/screens/setup/sorted_id_lists.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/image/image_data.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The ids the entries start with, one per entry position: built-in records (ids 100 to 224), which
// unlike a save slot always hold one, and past 101 and 103, which wait for an item.
GUEST_DATA(be<u32>[kSetupEntryCount], DefaultParticipantIds, guest::kDataSegment, {110, 111, 112, 113, 114, 115});

// A group's kind byte of 2 marks a secondary participant.
constexpr s8 kSecondaryParticipantKind = 2;
// The candidate mode that allows only the definition's default.
constexpr u32 kOnlyDefaultCandidate = 2;
// Candidate ids that never enter a list: none at a position (20) and 0.
constexpr u32 kNoCandidate = 20;
// The saved parameter block and the per-definition records after it, in save block B.
constexpr u32 kSavedParameterBlockOffset = offsetof(SaveDataBBlock, settings);
constexpr u32 kSavedDefinitionRecordsOffset = offsetof(SaveDataBBlock, presetEntries);

SetupRecord& Current(u32 set) { return *guest::View<SetupRecord>(SetupRecordSet::GetCurrentRecord(set)); }

const PresetRecord& DefinitionOf(const SetupRecord& rec) { return *guest::View<PresetRecord>(rec.definition); }

// Clears an IdList on the console stack and collects the current definition's candidates in it.
u32 CollectedCandidates(guest::StackFrame& frame, u32 set) {
  const u32 list = frame.Alloc(sizeof(IdList));
  SetupRecordSet::CollectCandidates(set, list);
  return list;
}

void ResetWithDefaultId(u32 set, u32 k, bool primary) {
  const u32 entry = GetCurrentRecordSubEntry(set, k);
  ParticipantEntry::Reset(entry);
  ParticipantEntry& e = *guest::View<ParticipantEntry>(entry);
  e.id = (*DefaultParticipantIds)[k];
  e.primary = primary ? 1 : 0;
  e.valueA = 0;
  e.valueC = 0;
  e.active = 1;
  e.confirmed = 0;
}

}  // namespace

void SetupRecordSet::CopySavedParameters(u32 set) {
  SetupRecord& rec = Current(set);
  const u32 extra = GetSaveDataExtra();
  std::memcpy(rec.block, guest::HostAddress(extra + kSavedParameterBlockOffset), kSetupBlockSize);
  const u32 id = rec.id;
  if (id >= kPresetCount) {
    zix::FrameworkLog().warn("CopySavedParameters: definition {} has no saved record; the saved block stands", id);
    return;
  }
  UnpackPresetSettings(guest::AddressOf(rec.block), extra + kSavedDefinitionRecordsOffset + kPresetSaveEntrySize * id);
}

void SetupRecordSet::CollectCandidates(u32 set, u32 list) {
  const u32 definition = Current(set).id;
  IdList& out = *guest::View<IdList>(list);
  const s32 positions = static_cast<s32>(GetByteKeyRecordCount());
  u32 n = 0;
  for (s32 p = 0; p < positions; ++p) {
    const u32 c = MapByteKeyAlias(static_cast<u32>(p));
    if (c == 0 || c == kNoCandidate) continue;
    if (CheckPresetCondition(c, definition) == 0) continue;
    if (n == kIdListCapacity) {
      zix::FrameworkLog().warn("CollectCandidates: more than {} candidates; the rest are left out", kIdListCapacity);
      break;
    }
    out.ids[n] = c;
    out.flags[n] = IsByteKeyRecordUnlocked(c);
    ++n;
  }
  out.count = static_cast<s32>(n);
}

void SetupRecordSet::FillRecord(u32 set, u32 id, u32 block, u32 lockValue) {
  SetupRecordSet& s = *SetupRecordSetAt(set);
  s.locked = lockValue;
  {
    SetupRecord& rec = Current(set);
    rec.id = id;
    rec.definition = GetSetupRecord(id);
    rec.optionA = 0;
    rec.optionD = 0;
    rec.optionE = 0;
  }
  s.started = 1;
  if (block != 0) {
    std::memcpy(Current(set).block, guest::HostAddress(block), kSetupBlockSize);
  } else {
    CopySavedParameters(set);
  }

  if (s.prepared == 0) {
    guest::StackFrame frame;
    const IdList& candidates = *guest::View<IdList>(CollectedCandidates(frame, set));
    std::vector<u32> available;
    for (s32 j = 0; j < candidates.count; ++j) {
      if (candidates.flags[j] != 0) available.push_back(candidates.ids[j]);
    }
    SetupRecord& rec = Current(set);
    // A single candidate is not taken: the definition's default stands for it.
    if (available.size() >= 2) {
      rec.chosenId = available[GenerateRandomUInt32() % static_cast<u32>(available.size())];
    } else {
      rec.chosenId = DefinitionOf(rec).conditionValue;
    }
  }

  {
    SetupRecord& rec = Current(set);
    const PresetRecord& definition = DefinitionOf(rec);
    rec.definitionWord = definition.words48[0];
    s32 count = static_cast<s16>(static_cast<u16>(definition.value16));
    if (count < 0 || count > static_cast<s32>(kSetupEntryCount)) {
      zix::FrameworkLog().warn("FillRecord: definition {} has {} participants; a record holds 0 to 6", id, count);
      count = count < 0 ? 0 : static_cast<s32>(kSetupEntryCount);
    }
    s32 secondaries = 0;
    for (s32 j = 0; j < count; ++j) {
      if (definition.PairSecond(static_cast<u32>(j)) == kSecondaryParticipantKind) ++secondaries;
    }
    rec.primaryCount = count - secondaries;
    rec.secondaryCount = secondaries;
  }

  if (s.prepared == 0) {
    s.current = 0;
    s.userShift = -1;
    for (u32 k = 0; k < kSetupEntryCount; ++k) ParticipantEntry::Reset(GetCurrentRecordSubEntry(set, k));
    const ParticipantCounts counts = GetParticipantCounts(set);
    for (u32 j = 0; j < counts.primaries; ++j) ResetWithDefaultId(set, j, true);
    for (u32 k = 0; k < counts.secondaries; ++k) ResetWithDefaultId(set, counts.primaries + k, false);
  }

  SetupRecord& rec = Current(set);
  if (const u32 table = *SlotSetupInstance) {
    SlotSetup::ResetDefaultValues(table);
    for (u32 i = 0; i < kSetupTableValueCount; ++i) rec.tableValues[i] = SlotSetup::GetDefaultValue(table, i);
  } else {
    zix::FrameworkLog().warn("FillRecord: there is no slot set-up; the table values stay as they were");
  }
  s.filled = 1;
}

void SetupCurrentSlotRecord(u32 set, u32 id, u32 lockValue) { SetupRecordSet::FillRecord(set, id, 0, lockValue); }

void SetupRecordSet::ChooseCandidate(u32 set, u32 id, u32 acceptAny) {
  if (SetupRecordSetAt(set)->locked != 0) return;
  SetupRecord& rec = Current(set);
  if (rec.definition == 0) {
    zix::FrameworkLog().warn("ChooseCandidate: the set-up record is not filled yet; no candidate is chosen");
    return;
  }
  if (DefinitionOf(rec).conditionKind == kOnlyDefaultCandidate) return;
  guest::StackFrame frame;
  const IdList& candidates = *guest::View<IdList>(CollectedCandidates(frame, set));
  for (s32 j = 0; j < candidates.count; ++j) {
    if (candidates.ids[j] != id) continue;
    if (acceptAny != 0 || candidates.flags[j] != 0) {
      rec.chosenId = id;
      return;
    }
  }
}

}  // namespace game
