#include "game/framework/setup/slot_setup.h"

#include <cstring>

#include "game/app/game_instance.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/preset_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, SlotSetupInstance, guest::kDataSegment);

namespace {

// Bytes of the settings record that the entry records read: the shared side byte and three
// per-member arrays.
constexpr u32 kSettingsSideC = 37;
constexpr u32 kSettingsSideD = 38;
constexpr u32 kSettingsSideA = 54;
constexpr u32 kSettingsSideB = 60;
constexpr u32 kSettingsByte30 = 30;
constexpr u8 kSoloSideC = 2;
constexpr u32 kStyleFromRecord = 2;
constexpr u32 kLeadEntryValue = 1;
constexpr u32 kPairEntryValue = 4;
constexpr u32 kRosterResetSetupId = 135;
constexpr u32 kDefaultValueCount = 4;
constexpr u32 kDefaultValuesInSettings = 21;

u32 Member(u32 setup, size_t offset) { return setup + static_cast<u32>(offset); }
u32 EntryAddress(u32 setup, u32 index) {
  return Member(setup, offsetof(SlotSetup, entries) + index * sizeof(SlotSetupEntry));
}
u32 EntryRecordAddress(u32 setup, u32 index) { return EntryAddress(setup, index) + offsetof(SlotSetupEntry, record); }

bool EntryInRange(u32 index, const char* what) {
  if (index < kSlotSetupEntryCount) return true;
  zix::FrameworkLog().warn("{}: set-up entry {} is outside the thirty", what, index);
  return false;
}

u8 StyleByteOf(u32 rosterId) {
  const u32 record = LookupIdRecord(rosterId);
  return record == 0 ? 0 : guest::View<SaveSlot>(record)->styleByte;
}

// The solo sides: the record stands alone, not as a member of a group.
void SetSoloSides(EntryRecord& r) {
  r.byteA = 0;  // sideA
  r.byteB = 0;  // sideB
  r.byteC = kSoloSideC;
  r.byteD = 0;  // sideD
}

// The sides of member `m` from the settings record.
void SetMemberSides(EntryRecord& r, const SlotSetup& s, u32 m) {
  r.byteA = s.settings[kSettingsSideA + m];
  r.byteB = s.settings[kSettingsSideB + m];
  r.byteC = s.settings[kSettingsSideC];
  r.byteD = s.settings[kSettingsSideD + m];
}

// The lead record and the pair records are filled alike, but for their entry value and sides.
void FillRosterRecord(u32 setup, u32 record, u32 id, u32 entryValue, bool solo) {
  InitEntryRecordDefaults(record);
  if (id == kNoRosterId) return;
  EntryRecord& r = *guest::View<EntryRecord>(record);
  r.wordA = entryValue;  // entryValue
  if (id > kNoRosterId) {
    InitEntryRecordDefaults(record);
    return;
  }
  r.id = ResolveArchiveResourceId(id, 0, 0);  // resourceId
  r.byteH = StyleByteOf(id);                   // styleByte
  if (solo) {
    r.byteF = 1;  // soloFlag
    SetSoloSides(r);
  } else {
    r.byteF = 0;
    r.byteE = 0;  // memberIndex
    SetMemberSides(r, *SlotSetupAt(setup), 0);
  }
}

void FillEntryRecord(u32 setup, u32 index, u32 id, s32 member, u32 subIndex, u32 styleMode, u32 resourceFlag) {
  const u32 record = EntryRecordAddress(setup, index);
  if (id > kNoRosterId - 1) {
    InitEntryRecordDefaults(record);
    return;
  }
  EntryRecord& r = *guest::View<EntryRecord>(record);
  r.id = ResolveArchiveResourceId(id, subIndex, resourceFlag);
  r.byteH = styleMode == kStyleFromRecord ? StyleByteOf(id) : static_cast<u8>(styleMode);
  if (member == -1) {
    r.byteF = 1;
    SetSoloSides(r);
    return;
  }
  // Only members that the settings' per-member arrays hold take their sides from them.
  constexpr s32 kMembers = static_cast<s32>(kSettingsSideB - kSettingsSideA);
  if (member < 0 || member >= kMembers) {
    zix::FrameworkLog().warn("SetupSlotEntry: member {} of entry {} is outside the settings' members; its sides stay",
                             member, index);
    return;
  }
  r.byteE = static_cast<u8>(member);
  r.byteF = 0;
  SetMemberSides(r, *SlotSetupAt(setup), static_cast<u32>(member));
}

void ClearEntry(u32 setup, u32 index) {
  InitEntryRecordDefaults(EntryRecordAddress(setup, index));
  SlotSetupEntry& e = SlotSetupAt(setup)->entries[index];
  e.rosterId = kEmptyRosterEntry;
  e.hasBuild = 0;
  e.entryFlag = 1;
  std::memset(guest::HostAddress(EntryAddress(setup, index) + offsetof(SlotSetupEntry, build)), 0, sizeof(SaveSlot));
}

void MarkEntries(u32 setup, bool all, u32 groupId) {
  SessionRoster& roster = SlotSetupAt(setup)->roster;
  for (u32 k = 0; k < kRosterMarkedEntries; ++k) {
    SessionRosterEntry& entry = roster.entries[k];
    if (entry.entryId == kEmptyRosterEntry) continue;
    const s32 group = entry.groupId;
    const u32 mark = all ? 3 : (group == static_cast<s32>(groupId) ? 1 : 2);
    entry.mark = mark;
    if (group >= 0 && group < static_cast<s32>(kSessionRosterSize)) {
      roster.marks[group].mark = mark;
    } else {
      zix::FrameworkLog().debug("Roster entry {} names no session mark (group {})", k, group);
    }
  }
}

}  // namespace

void SlotSetup::Construct(u32 setup) {
  SlotSetup* s = SlotSetupAt(setup);
  s->state = 0;
  s->kindWord = kDefaultSlotSetupKind;
  InitEntryRecordDefaults(Member(setup, offsetof(SlotSetup, leadRecord)));
  for (u32 n = 0; n < 2; ++n) {
    InitEntryRecordDefaults(Member(setup, offsetof(SlotSetup, pairRecords) + n * sizeof(EntryRecord)));
  }
  for (u32 i = 0; i < kSlotSetupEntryCount; ++i) {
    InitEntryRecordDefaults(EntryRecordAddress(setup, i));
    const u32 build = EntryAddress(setup, i) + offsetof(SlotSetupEntry, build);
    InitSlotArray11(build + offsetof(SaveSlot, entries));
    SaveSlot::Clear(build);
  }
  // The roster gets defined contents now rather than at the first set-up.
  ResetRoster(setup);
}

void SlotSetup::Destruct(u32) {}

void SetupSlotFromRecord(u32 setup, u32 setupId, u32 source) {
  SlotSetup* s = SlotSetupAt(setup);
  s->setupId = setupId;
  const u32 params = Member(setup, offsetof(SlotSetup, params));
  if (source == 0) {
    source = GetSaveDataExtra() + offsetof(SaveDataBBlock, settings);
  }
  FillSetupParams(setupId, params, source);
  std::memcpy(s->settings, guest::HostAddress(source), kSettingsRecordSize);
  std::memcpy(s->extraParams, SaveDataB->extraParams, kExtraParamsSize);
  s->optionByte = 0;
  for (u8& b : s->leadInfo) b = 255;
  s->valueA = 0;
  s->valueB = 0;
  s->leadInfoOn = 1;
  s->markWord = 0;
  s->markByte = 255;
  s->ruleWord = 1;
  s->ruleWordB = 1;
  s->state = 1;
  SlotSetup::ResetDefaultValues(setup);
  for (auto& sw : s->switches) sw = 1;
  // The preset's condition value is the set-up's default selection.
  const PresetRecord* record = guest::View<PresetRecord>(GetSetupRecord(setupId));
  s->selectionWord = record->conditionValue;
  SlotSetup::ResetLeadFromSelection(setup);
  SlotSetup::ResetPairsFromSelection(setup);
  for (u32 i = 0; i < kSlotSetupEntryCount; ++i) ClearEntry(setup, i);
  for (u32 j = 0; j < kPresetPairCount; ++j) {
    EntryRecord& r = SlotSetupAt(setup)->entries[j].record;
    r.byteG = record->PairFirst(j);                                  // groupByte
    r.wordA = static_cast<u32>(static_cast<s32>(record->PairSecond(j)));  // entryValue
  }
  SlotSetup::ResetRoster(setup);
}

void SetSetupSelection(u32 setup, u32 value) {
  constexpr u32 kDefaultSelectionRequest = 20;
  const PresetRecord* record = guest::View<PresetRecord>(GetSetupRecord(SlotSetupAt(setup)->setupId));
  SlotSetupAt(setup)->selectionWord =
      value == kDefaultSelectionRequest ? static_cast<u32>(record->conditionValue) : value;
  SlotSetup::ResetLeadFromSelection(setup);
  SlotSetup::ResetPairsFromSelection(setup);
}

void SlotSetup::SetLeadRecord(u32 setup, u32 rosterId) {
  SlotSetupAt(setup)->leadId = rosterId;
  FillRosterRecord(setup, Member(setup, offsetof(SlotSetup, leadRecord)), rosterId, kLeadEntryValue, true);
}

void SlotSetup::SetPairRecords(u32 setup, u32 first, u32 second) {
  SlotSetupAt(setup)->pairIds[0] = first;
  SlotSetupAt(setup)->pairIds[1] = second;
  SlotSetupAt(setup)->commitWord = 0;
  for (u32 n = 0; n < 2; ++n) {
    FillRosterRecord(setup, Member(setup, offsetof(SlotSetup, pairRecords) + n * sizeof(EntryRecord)),
                     SlotSetupAt(setup)->pairIds[n], kPairEntryValue, false);
  }
}

void SlotSetup::ClearLeadRecord(u32 setup) { SetLeadRecord(setup, kNoRosterId); }
void SlotSetup::ClearPairRecords(u32 setup) { SetPairRecords(setup, kNoRosterId, kNoRosterId); }

void SlotSetup::ResetLeadFromSelection(u32 setup) {
  SetLeadRecord(setup, GetSelectionRosterId(SlotSetupAt(setup)->selectionWord, 0));
}

void SlotSetup::ResetPairsFromSelection(u32 setup) {
  const u32 selection = SlotSetupAt(setup)->selectionWord;
  SetPairRecords(setup, GetSelectionRosterId(selection, 1), GetSelectionRosterId(selection, 2));
}

void SlotSetup::ResetDefaultValues(u32 setup) {
  guest::StackFrame frame;
  const u32 defaults = frame.Alloc(kSettingsRecordSize);
  InitDefaultSettings(defaults);
  for (u32 i = 0; i < kDefaultValueCount; ++i) {
    SlotSetupAt(setup)->defaultValues[i] = static_cast<s8>(guest::Load8(defaults + kDefaultValuesInSettings + i));
  }
}

void SlotSetup::CopyExtraParams(u32 setup, u32 source) {
  std::memcpy(SlotSetupAt(setup)->extraParams, guest::HostAddress(source), kExtraParamsSize);
}

void SlotSetup::SetParamByte5(u32 setup, u32 value) { SlotSetupAt(setup)->params[5] = static_cast<u8>(value); }
void SlotSetup::SetParamByte6(u32 setup, u32 value) { SlotSetupAt(setup)->params[6] = static_cast<u8>(value); }
void SlotSetup::SetParamByte9(u32 setup, u32 value) { SlotSetupAt(setup)->params[9] = static_cast<u8>(value); }
void SlotSetup::SetSettingsByte30(u32 setup, u32 value) {
  SlotSetupAt(setup)->settings[kSettingsByte30] = static_cast<u8>(value);
}

void SlotSetup::SetDefaultValue(u32 setup, u32 index, s32 value) {
  if (index >= kDefaultValueCount) {
    zix::FrameworkLog().warn("SetDefaultValue: default value {} is outside the four", index);
    return;
  }
  SlotSetupAt(setup)->defaultValues[index] = value;
}

s32 SlotSetup::GetDefaultValue(u32 setup, u32 index) {
  if (index >= kDefaultValueCount) {
    zix::FrameworkLog().warn("GetDefaultValue: default value {} is outside the four", index);
    return 0;
  }
  return SlotSetupAt(setup)->defaultValues[index];
}

void SlotSetup::SetValueA(u32 setup, u32 value) { SlotSetupAt(setup)->valueA = value; }
void SlotSetup::SetValueB(u32 setup, u32 value) { SlotSetupAt(setup)->valueB = value; }

void SetupSlotEntry(u32 setup, u32 index, u32 rosterId, s32 member, u32 subIndex, u32 styleMode, u32 resourceFlag) {
  if (!EntryInRange(index, "SetupSlotEntry")) return;
  if (rosterId == kNoRosterId) {
    ClearEntry(setup, index);
    return;
  }
  SlotSetupAt(setup)->entries[index].rosterId = rosterId;
  FillEntryRecord(setup, index, rosterId, member, subIndex, styleMode, resourceFlag);
}

void SlotSetup::SetEntryBuild(u32 setup, u32 index, u32 build) {
  if (!EntryInRange(index, "SetEntryBuild")) return;
  const u32 target = EntryAddress(setup, index) + offsetof(SlotSetupEntry, build);
  std::memcpy(guest::HostAddress(target), guest::HostAddress(build), sizeof(SaveSlot));
  SlotSetupAt(setup)->entries[index].hasBuild = 1;
}

void SlotSetup::SetEntryValue(u32 setup, u32 index, u32 value) {
  if (EntryInRange(index, "SetEntryValue")) SlotSetupAt(setup)->entries[index].record.wordA = value;
}

void SetEntryGroupByte(u32 setup, u32 index, u32 value) {
  if (EntryInRange(index, "SetEntryGroupByte"))
    SlotSetupAt(setup)->entries[index].record.byteG = static_cast<u8>(value);
}

void SetEntryExtraByte(u32 setup, u32 index, u32 value) {
  if (EntryInRange(index, "SetEntryExtraByte"))
    SlotSetupAt(setup)->entries[index].record.byteI = static_cast<u8>(value);
}

void SlotSetup::SetEntryRefWord(u32 setup, u32 index, s32 value) {
  if (EntryInRange(index, "SetEntryRefWord")) SlotSetupAt(setup)->entries[index].record.wordB = value;
}

void SlotSetup::SetEntryAuxWord(u32 setup, u32 index, u32 value) {
  if (EntryInRange(index, "SetEntryAuxWord")) SlotSetupAt(setup)->entries[index].record.wordC = value;
}

void SlotSetup::SetEntryAuxByte(u32 setup, u32 index, u32 value) {
  if (EntryInRange(index, "SetEntryAuxByte")) SlotSetupAt(setup)->entries[index].record.byteM = static_cast<u8>(value);
}

void SlotSetup::SetEntryNameA(u32 setup, u32 index, u32 text) {
  if (EntryInRange(index, "SetEntryNameA")) EntryRecord::SetName(EntryRecordAddress(setup, index), text);
}

void SlotSetup::SetEntryNameB(u32 setup, u32 index, u32 text) {
  if (EntryInRange(index, "SetEntryNameB")) EntryRecord::SetSubName(EntryRecordAddress(setup, index), text);
}

void SlotSetup::SetEntryNumberTexts(u32 setup, u32 index, s32 a, s32 b, s32 c) {
  if (EntryInRange(index, "SetEntryNumberTexts")) {
    EntryRecord::SetNumberTexts(EntryRecordAddress(setup, index), a, b, c);
  }
}

void SlotSetup::ResetRoster(u32 setup) {
  SessionRoster& roster = SlotSetupAt(setup)->roster;
  roster.published = 0;
  roster.rosterSetupId = kRosterResetSetupId;
  roster.rosterKind = 0;
  roster.rosterIndex = -1;
  for (SessionRosterEntry& entry : roster.entries) {
    entry.entryId = kEmptyRosterEntry;
    entry.entryWord = 0;
    entry.groupId = -1;
    entry.mark = 0;
    entry.unused = 0;
    entry.entityByte = 0;
    entry.namedFlag = 0;
    entry.memberIndex = -1;
    for (auto& v : entry.values) v = 0;
    std::memset(entry.stats, 0, sizeof(entry.stats));
  }
  for (SessionMark& mark : roster.marks) mark = SessionMark{};
}

u32 SlotSetup::GetRoster(u32 setup) { return Member(setup, offsetof(SlotSetup, roster)); }

void SlotSetup::MarkRosterGroups(u32 setup, u32 groupId) { MarkEntries(setup, false, groupId); }

void SlotSetup::MarkRosterAll(u32 setup) { MarkEntries(setup, true, 0); }

u32 IsGameObjectTableKindListed() {
  const u32 table = GetGameObjectTable();
  if (table == 0) return 0;
  const GameObjectTable* t = guest::View<GameObjectTable>(table);
  if (t->header[0] != 0) return 0;
  switch (static_cast<u32>(t->header[1])) {
    case 0: case 1: case 2: case 3: case 12: case 13:
      return 1;
    default:
      return 0;
  }
}

void CreateSlotSetup() {
  const u32 setup = OperatorNew(sizeof(SlotSetup));
  if (setup != 0) SlotSetup::Construct(setup);
  *SlotSetupInstance = setup;
}

void DestroySlotSetup() {
  if (const u32 setup = *SlotSetupInstance) {
    SlotSetup::Destruct(setup);
    FreeHeapBlock(setup, 1);
    *SlotSetupInstance = 0;
  }
}

GUEST_FUNCTION_AUTO(SetupSlotFromRecord);
GUEST_FUNCTION_AUTO(SetSetupSelection);
GUEST_FUNCTION_AUTO(SetupSlotEntry);

}  // namespace game
