// The session set-up that the menu and online screens fill before a session starts: the set-up
// record, its parameter blocks, the lead and pair records, thirty entries with their entry records
// and optional explicit builds, and the session roster the online session reads. FinishSlotSetup
// commits it into the global game record, the game instance's entry records and the build records.
#pragma once

#include "game/render/entry_record.h"
#include "game/save/progress_model.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

inline constexpr u32 kSlotSetupEntryCount = 30;
inline constexpr u32 kSessionRosterSize = 8;
inline constexpr u32 kRosterMarkedEntries = 6;
inline constexpr u32 kSessionStatBlockSize = 52;
inline constexpr u32 kEntryValueCount = 10;
inline constexpr u32 kNoRosterId = 225;
inline constexpr u32 kEmptyRosterEntry = 512;
inline constexpr u32 kLeadRecordIndex = 30;
inline constexpr u32 kDefaultSlotSetupKind = 12;

struct SlotSetupEntry {
  /*0x000*/ EntryRecord record;
  /*0x114*/ be<u32> rosterId;  // kEmptyRosterEntry: empty
  /*0x118*/ be<u32> hasBuild;  // 1: build holds an explicit build
  /*0x11C*/ be<u32> entryFlag;
  /*0x120*/ SaveSlot build;
};
GUEST_SIZE(SlotSetupEntry, 1040);

struct SessionRosterEntry {
  /*0x00*/ be<u32> entryId;  // kEmptyRosterEntry: empty
  /*0x04*/ be<u32> entryWord;
  /*0x08*/ be<u32> resourceCode;
  /*0x0C*/ be<s32> groupId;  // the SessionMark the entry uses
  /*0x10*/ be<u32> mark;     // 1 same side as the named participant, 2 other side, 3 all
  /*0x14*/ be<u32> unused;
  /*0x18*/ be<u32> entityByte;
  /*0x1C*/ be<u32> namedFlag;
  /*0x20*/ be<s32> memberIndex;  // -1 for a solo entry
  /*0x24*/ be<u16> values[kEntryValueCount];
  /*0x38*/ u8 stats[kSessionStatBlockSize];
};
GUEST_SIZE(SessionRosterEntry, 108);

struct SessionMark {
  /*0x00*/ be<u32> mark;
  /*0x04*/ be<u32> second;
};
GUEST_SIZE(SessionMark, 8);

struct SessionRoster {
  /*0x000*/ be<u32> published;
  /*0x004*/ be<u32> rosterSetupId;
  /*0x008*/ be<u32> rosterKind;
  /*0x00C*/ be<s32> rosterIndex;
  /*0x010*/ SessionRosterEntry entries[kSessionRosterSize];
  /*0x370*/ SessionMark marks[kSessionRosterSize];
};
GUEST_OFFSET(SessionRoster, marks, 0x370);
GUEST_SIZE(SessionRoster, 944);

struct SlotSetup {
  /*0x0000*/ be<u32> state;  // 1 after SetupSlotFromRecord, 2 after the commit
  /*0x0004*/ be<u32> kindWord;
  /*0x0008*/ be<u32> setupId;
  /*0x000C*/ u8 params[64];
  /*0x004C*/ u8 settings[kSettingsRecordSize];
  /*0x0098*/ u8 extraParams[kExtraParamsSize];
  /*0x00AE*/ u8 optionByte;
  /*0x00AF*/ u8 pad_00AF;
  /*0x00B0*/ be<u32> leadInfoOn;
  /*0x00B4*/ u8 leadInfo[4];
  /*0x00B8*/ be<u32> markWord;
  /*0x00BC*/ u8 markByte;
  /*0x00BD*/ u8 pad_00BD[3];
  /*0x00C0*/ be<u32> ruleWord;
  /*0x00C4*/ be<u32> ruleWordB;
  /*0x00C8*/ be<s32> defaultValues[4];
  /*0x00D8*/ be<u32> switches[4];
  /*0x00E8*/ be<u32> valueA;
  /*0x00EC*/ be<u32> valueB;
  /*0x00F0*/ be<u32> selectionWord;
  /*0x00F4*/ be<u32> commitWord;
  /*0x00F8*/ be<u32> leadId;
  /*0x00FC*/ be<u32> pairIds[2];
  /*0x0104*/ EntryRecord leadRecord;
  /*0x0218*/ EntryRecord pairRecords[2];
  /*0x0440*/ SlotSetupEntry entries[kSlotSetupEntryCount];
  /*0x7E20*/ SessionRoster roster;

  static void Construct(u32 setup);
  static void Destruct(u32 setup);

  static void SetLeadRecord(u32 setup, u32 rosterId);
  static void SetPairRecords(u32 setup, u32 first, u32 second);
  static void ClearLeadRecord(u32 setup);
  static void ClearPairRecords(u32 setup);
  static void ResetLeadFromSelection(u32 setup);
  static void ResetPairsFromSelection(u32 setup);
  static void ResetDefaultValues(u32 setup);
  static void CopyExtraParams(u32 setup, u32 source);
  static void SetParamByte5(u32 setup, u32 value);
  static void SetParamByte6(u32 setup, u32 value);
  static void SetParamByte9(u32 setup, u32 value);
  static void SetSettingsByte30(u32 setup, u32 value);
  // Default values 0..3; others do nothing (logged) and read 0.
  static void SetDefaultValue(u32 setup, u32 index, s32 value);
  static s32 GetDefaultValue(u32 setup, u32 index);
  static void SetValueA(u32 setup, u32 value);
  static void SetValueB(u32 setup, u32 value);

  // Entries 0..29; others do nothing (logged).
  static void SetEntryBuild(u32 setup, u32 index, u32 build);
  static void SetEntryValue(u32 setup, u32 index, u32 value);
  static void SetEntryRefWord(u32 setup, u32 index, s32 value);
  static void SetEntryAuxWord(u32 setup, u32 index, u32 value);
  static void SetEntryAuxByte(u32 setup, u32 index, u32 value);
  static void SetEntryNameA(u32 setup, u32 index, u32 text);
  static void SetEntryNameB(u32 setup, u32 index, u32 text);
  static void SetEntryNumberTexts(u32 setup, u32 index, s32 a, s32 b, s32 c);

  static void ResetRoster(u32 setup);
  static u32 GetRoster(u32 setup);
  static void MarkRosterGroups(u32 setup, u32 groupId);
  static void MarkRosterAll(u32 setup);
};
GUEST_OFFSET(SlotSetup, leadRecord, 0x104);
GUEST_OFFSET(SlotSetup, entries, 0x440);
GUEST_OFFSET(SlotSetup, roster, 0x7E20);
GUEST_SIZE(SlotSetup, 0x81D0);

// The start-up singleton, 0 while there is none.
extern guest::Global<be<u32>> SlotSetupInstance;

void SetupSlotFromRecord(u32 setup, u32 setupId, u32 source);
void SetSetupSelection(u32 setup, u32 value);
void SetupSlotEntry(u32 setup, u32 index, u32 rosterId, s32 member, u32 subIndex, u32 styleMode, u32 resourceFlag);
void SetEntryGroupByte(u32 setup, u32 index, u32 value);
void SetEntryExtraByte(u32 setup, u32 index, u32 value);
u32 IsGameObjectTableKindListed();

// The commit and the roster publication.
void FinishSlotSetup(u32 setup);
void CommitSlotSetup(u32 setup);
void PublishLeadRecord(u32 setup);
void PublishSessionRoster(u32 setup);

// The start-up creator and its teardown.
void CreateSlotSetup();
void DestroySlotSetup();

// A view of console memory as a SlotSetup.
inline SlotSetup* SlotSetupAt(u32 address) { return guest::View<SlotSetup>(address); }

}  // namespace game
