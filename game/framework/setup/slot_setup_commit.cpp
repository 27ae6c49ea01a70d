// The set-up commit and the session roster's publication.
#include <cstring>

#include "game/app/game_instance.h"
#include "game/entity/tables/id_records.h"
#include "game/framework/setup/build_record_table.h"
#include "game/framework/setup/slot_setup.h"
#include "game/render/startup/record_index_map.h"
#include "game/screens/game_memory_setup.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
GlobalGameRecord* G() { return guest::View<GlobalGameRecord>(GetGlobalGameRecord()); }
BlankRecord* SessionArea() { return reinterpret_cast<BlankRecord*>(G()->sessionArea); }

constexpr u32 kParticipantEntries = 6;  // slots with a set-up entry of their own
constexpr u32 kRuleParamsByte = 2;
constexpr u32 kRuleSettingsByte = 1;
constexpr u32 kPublishedSetupKind = 2;
constexpr u32 kGameInstanceRecords = kEntryRecordBankSize;

u8 LowByte(u32 word) { return static_cast<u8>(word & 0xFF); }

void CopyEntryRecord(u32 destination, const EntryRecord& source) {
  std::memcpy(guest::HostAddress(destination), &source, sizeof(EntryRecord));
}

// Marks the roster's entries by the side of game-instance record `record`, and flags the named
// entries. Indices outside their tables name nothing.
void MarkBySide(u32 setup, s32 record, s8 namedA, s8 namedB) {
  const u32 address = record >= 0 ? GetGameInstanceRecord(record) : 0;
  if (address == 0) {
    zix::FrameworkLog().warn("PublishSessionRoster: game-instance record {} names no side; no marks", record);
  } else {
    SlotSetup::MarkRosterGroups(setup, guest::View<EntryRecord>(address)->byteG);  // groupByte
  }
  SessionRoster& roster = SlotSetupAt(setup)->roster;
  for (s8 named : {namedA, namedB}) {
    if (named >= 0 && named < static_cast<s8>(kSessionRosterSize)) {
      roster.entries[named].namedFlag = 1;
    } else {
      zix::FrameworkLog().debug("PublishSessionRoster: named entry {} is not a roster entry", named);
    }
  }
}

}  // namespace

void PublishLeadRecord(u32 setup) {
  const u32 lead = setup + offsetof(SlotSetup, leadRecord);
  InitEntryRecordDefaults(lead);
  SlotSetupAt(setup)->leadRecord.byteK = kLeadRecordIndex;  // recordIndex
  if (const u32 target = GetGameInstanceRecord(kLeadRecordIndex))
    CopyEntryRecord(target, SlotSetupAt(setup)->leadRecord);
}

void CommitSlotSetup(u32 setup) {
  SlotSetup* s = SlotSetupAt(setup);
  GlobalGameRecord* g = G();
  g->modeCode = s->kindWord;  // setupKind
  std::memcpy(g->setupParams, s->params, sizeof(s->params));
  std::memset(g->sessionArea, 0, sizeof(g->sessionArea));
  InitBlankRecord(guest::AddressOf(g->sessionArea));
  std::memcpy(g->optionRecord, s->settings, kSettingsRecordSize);
  std::memcpy(guest::HostAddress(GetGlobalGameRecord() + kGlobalSetupExtraOffset), s->extraParams, kExtraParamsSize);
  g->setupSelection = static_cast<u32>(s->selectionWord);

  const bool haveInstance = GetGameInstanceRecord(0) != 0;
  if (!haveInstance)
    zix::FrameworkLog().warn("CommitSlotSetup: there is no game instance; its entry records are not written");
  for (u32 i = 0; i < kGameInstanceRecords; ++i) {
    if (const u32 record = GetGameInstanceRecord(static_cast<s32>(i))) {
      InitEntryRecordDefaults(record);
      guest::View<EntryRecord>(record)->byteK = static_cast<u8>(i);
    }
  }
  for (u32 w = 0; w < kSlotSetupEntryCount; ++w) {
    SlotSetupAt(setup)->entries[w].record.byteK = static_cast<u8>(w);
    if (const u32 record = GetGameInstanceRecord(static_cast<s32>(w))) {
      CopyEntryRecord(record, SlotSetupAt(setup)->entries[w].record);
    }
  }
  PublishLeadRecord(setup);

  g->commitFlag = LowByte(s->commitWord);
  s->commitWord = 1;
  g->resetByteA = 0;
  g->resetByteD = 0;
  g->ruleFlag = 1;
  if (s->ruleWord != 0 && s->params[kRuleParamsByte] != 0 && s->settings[kRuleSettingsByte] == 1) g->ruleFlag = 0;
  g->resetByteB = 0;
  for (u32 i = 0; i < 4; ++i) g->switchFlags[i] = s->switches[i] != 0 ? 1 : 0;
  if (IsGameObjectTableKindListed() == 1 && s->leadInfoOn != 0) {
    g->leadInfoFlag = 1;
    g->leadInfoCopy[0] = s->leadInfo[0];
    g->leadInfoCopy[1] = s->leadInfo[1];
  } else {
    g->leadInfoFlag = 0;
    g->leadInfoCopy[0] = 255;
    g->leadInfoCopy[1] = 255;
  }
  g->setupValueA = static_cast<u32>(s->valueA);
  g->setupValueB = static_cast<u32>(s->valueB);
  g->resetByteC = 0;
  g->markLow = LowByte(s->markWord);
  g->setupMarkByte = s->markByte;

  {
    guest::StackFrame frame;
    const u32 slots = frame.Alloc(4 * kParticipantSlotCount);
    FillParticipantIndices(slots);
    const u32 table = *BuildRecordTableInstance;
    for (u32 k = 0; k < kParticipantSlotCount; ++k) {
      const u32 record = GetGameInstanceRecord(static_cast<s32>(guest::Load32(slots + 4 * k)));
      if (record == 0) continue;
      const u32 resourceId = guest::View<EntryRecord>(record)->id;
      if (resourceId == kEntryRecordNoId) continue;
      u32 ref = 0;
      if (k < kParticipantEntries && SlotSetupAt(setup)->entries[k].hasBuild != 0) {
        ref = setup + static_cast<u32>(offsetof(SlotSetup, entries) + k * sizeof(SlotSetupEntry) +
                                       offsetof(SlotSetupEntry, build));
      }
      BuildSlotRecord(table, k, DivideBy100(resourceId), ref);
    }
  }

  for (u32 i = 0; i < kGameInstanceRecords; ++i) {
    const u32 from = GetGameInstanceRecord(static_cast<s32>(i));
    const u32 to = GetGameInstanceRecordCopy(static_cast<s32>(i));
    if (from != 0 && to != 0) std::memcpy(guest::HostAddress(to), guest::HostAddress(from), sizeof(EntryRecord));
  }
  SlotSetupAt(setup)->state = 2;
}

void FinishSlotSetup(u32 setup) {
  CommitSlotSetup(setup);
  if (const u32 block = GetGameInstanceResetBlock()) ResetGameInstanceBlock(block);
}

void PublishSessionRoster(u32 setup) {
  GlobalGameRecord* g = G();
  SlotSetup* s = SlotSetupAt(setup);
  if (guest::Load32(guest::AddressOf(g->setupParams)) != kPublishedSetupKind || s->roster.published != 0) return;
  const BlankRecord& area = *SessionArea();
  const u32 kind = area.word0;  // sessionKind
  s->roster.rosterKind = kind;
  s->roster.rosterSetupId = static_cast<u32>(s->setupId);
  s->roster.rosterIndex = s->leadRecord.byteK;  // recordIndex

  for (u32 k = 0; k < kRosterMarkedEntries; ++k) {
    const SlotSetupEntry& e = SlotSetupAt(setup)->entries[k];
    SessionRosterEntry& r = SlotSetupAt(setup)->roster.entries[k];
    r.entryId = static_cast<u32>(e.rosterId);
    const s32 mapped = MapIndexThroughRecordTable(k);
    const u32 record = mapped >= 0 ? GetGameInstanceRecord(mapped) : 0;
    if (record == 0) continue;
    const EntryRecord& instance = *guest::View<EntryRecord>(record);
    r.resourceCode = GetResourceSubIndex(instance.id);
    r.entryWord = static_cast<u32>(e.record.wordA);                        // entryValue
    r.groupId = static_cast<s8>(e.record.byteG);                           // groupByte, signed
    r.memberIndex = e.record.byteF == 1 ? -1 : static_cast<s32>(e.record.byteE);  // soloFlag, memberIndex
    // The entity roster byte comes with the active entity table, which is not part of this
    // program yet: entityByte keeps its reset value.
    const be<u16>* values = reinterpret_cast<const be<u16>*>(&instance.halfA);
    for (u32 m = 0; m < kEntryValueCount; ++m) r.values[m] = static_cast<u16>(values[m]);
    // The session area's stat blocks open its data.
    std::memcpy(r.stats, area.data + k * kSessionStatBlockSize, kSessionStatBlockSize);
  }

  const s8 namedA = static_cast<s8>(area.marks[0]);
  const s8 namedB = static_cast<s8>(area.marks[1]);
  switch (kind) {
    case 1: case 2: case 3:
      MarkBySide(setup, namedA, namedA, namedB);
      break;
    case 4: case 10:
      if (namedA == -1) {
        SlotSetup::MarkRosterAll(setup);
      } else {
        const bool inRoster = namedA >= 0 && namedA < static_cast<s8>(kSessionRosterSize);
        const s32 record = inRoster ? MapIndexThroughRecordTable(static_cast<u32>(namedA)) : -1;
        MarkBySide(setup, record, namedA, namedB);
      }
      break;
    default:
      break;
  }
  SlotSetupAt(setup)->roster.published = 1;
}

GUEST_FUNCTION_AUTO(FinishSlotSetup);
GUEST_FUNCTION_AUTO(PublishSessionRoster);

}  // namespace game
