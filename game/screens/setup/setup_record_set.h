// The program-wide record of how the next game is set up: which definition (a preset of the
// preset table) is played, which participants take part, their names, sides and the users that
// drive them, and the option words the set-up screens fill before the commit hands it all to the
// slot set-up (game/framework/setup/slot_setup.h), from which the game is built. One singleton,
// reached through SetupRecordSetInstance.
//
// The services it uses, under the names their owners gave them:
//
// | what the set-up asks for                | the owner's name                                     |
// |-----------------------------------------|------------------------------------------------------|
// | the set-up table (GameSetupTable)       | SlotSetup, SlotSetupInstance                         |
// | SetupGameParticipant (k, id, user, a, b) | SetupSlotEntry (k, id, member = user, sub-index = a, style mode = b, resource flag 1) |
// | SetGameSetupChosenId                    | SetSetupSelection (20 takes the definition's default) |
// | SetGameOptionByteA / B / C              | SlotSetup::SetParamByte5 / 6 / 9                     |
// | SetGameOptionB / C                      | SlotSetup::SetValueA / SetValueB                     |
// | GameSetupTable::RefreshTableValues      | SlotSetup::ResetDefaultValues                        |
// | GameSetupTable::Get/SetTableValue       | SlotSetup::GetDefaultValue / SetDefaultValue         |
// | SetGameParticipantKind                  | SlotSetup::SetEntryValue (the entry value)           |
// | SetGameParticipantSide                  | SetEntryGroupByte                                    |
// | SetGameParticipantFlag                  | SetEntryExtraByte                                    |
// | SetGameParticipantNameA / NameB         | SlotSetup::SetEntryNameA / SetEntryNameB             |
// | SetGameParticipantValueD                | SlotSetup::SetEntryRefWord                           |
// | SetGameParticipantByteE                 | SlotSetup::SetEntryAuxByte                           |
// | SetGameParticipantTriple                | SlotSetup::SetEntryNumberTexts                       |
// | SetSecondWord (table, screen word)      | SetSecondWord: the slot set-up's kind word           |
// | GetDefinitionRecord                     | GetSetupRecord (a PresetRecord, never null)          |
// | participant count, groups {side, kind}  | PresetRecord::value16, PairFirst (j), PairSecond (j) |
// | candidate mode, default chosen id       | PresetRecord::conditionKind, conditionValue          |
// | definition word                         | PresetRecord::words48[0]                             |
// | GetCandidateTableCount                  | GetByteKeyRecordCount                                |
// | GetCandidateAtPosition                  | MapByteKeyAlias (20 when no record has the alias)    |
// | IsCandidateAllowedForDefinition         | CheckPresetCondition                                 |
// | GetCandidateAvailability                | IsByteKeyRecordUnlocked                              |
// | ApplySavedParameterOverrides            | UnpackPresetSettings                                 |
// | IsIdUnlocked                            | IsIdRecordUnlocked                                   |
// | HaveSameGroupKey                        | HaveSameIdRecordValue400                             |
// | IsIdRecordFlagA / B / C Set             | IsIdRecordFlag415Set / 416Set / 417Set               |
// | IsExcludedId, GetIdScanCount            | IsValue120, SelectLayoutConstant                     |
// | an id record's display key              | IdRecord::displayKey                                 |
// | ResetGlobalSubRecord                    | InitBlankRecord on GlobalGameRecord::sessionArea     |
// | the GameInstance's fifth word           | GameInstanceHeader::word5                            |
#pragma once

#include "game/save/progress_model.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kSetupRecordCount = 10;
inline constexpr u32 kSetupEntryCount = 6;
inline constexpr u32 kSetupBlockSize = kSettingsRecordSize;
inline constexpr u32 kParticipantNameSize = 97;
inline constexpr u32 kNoParticipantId = 225;
inline constexpr u32 kConfirmedIdCapacity = 30;
inline constexpr u32 kSetupIndexTableSize = 135;
inline constexpr u32 kSetupCommitCallbackCount = 10;
inline constexpr u32 kSetupTableValueCount = 4;
// What a fresh set hands the slot set-up as its kind word.
inline constexpr u32 kDefaultSetupScreenWord = 12;
// The word a popped confirmed-id slot is left holding.
inline constexpr u32 kVacatedConfirmedId = 512;
// ConfirmEntry and CheckEntry codes.
inline constexpr u32 kEntryNotChecked = 0;
inline constexpr u32 kEntryConflict = 1;
inline constexpr u32 kEntryFree = 2;

struct ParticipantEntry {
  /*0x000*/ be<u32> id;  // kNoParticipantId: none
  /*0x004*/ be<u32> primary;
  /*0x008*/ be<u32> present;  // a secondary participant that takes part
  /*0x00C*/ be<s32> side;
  /*0x010*/ be<u32> valueA;
  /*0x014*/ be<s32> valueB;
  /*0x018*/ be<u32> valueC;
  /*0x01C*/ char nameA[kParticipantNameSize];
  /*0x07D*/ char nameB[kParticipantNameSize];
  /*0x0DE*/ u8 pad_0DE[2];
  /*0x0E0*/ be<s32> valueD;
  /*0x0E4*/ u8 byteE;
  /*0x0E5*/ u8 pad_0E5[3];
  /*0x0E8*/ be<s32> triple[3];
  /*0x0F4*/ be<s32> valueF;
  /*0x0F8*/ be<u32> spare0F8;
  /*0x0FC*/ be<s32> userSlot;  // 0..3, -1 none
  /*0x100*/ be<u32> noUser;    // 1 exactly when userSlot is -1
  /*0x104*/ be<u32> valueG;
  /*0x108*/ be<s32> valueH;
  /*0x10C*/ be<u32> selected;
  /*0x110*/ be<u32> userMask;  // bits 0..3: the users that may drive the participant
  /*0x114*/ be<u32> sideLeader;
  /*0x118*/ be<u32> wasLeader;
  /*0x11C*/ be<u32> active;
  /*0x120*/ be<u32> confirmed;
  /*0x124*/ be<u32> spareD;
  /*0x128*/ be<u32> marked;
  /*0x12C*/ be<u32> spareE;
  /*0x130*/ be<u32> spareF;
  /*0x134*/ be<u32> spareG;
  /*0x138*/ be<u32> spare138;
  /*0x13C*/ be<u32> spareH;
  /*0x140*/ be<u32> spareI;
  /*0x144*/ be<u32> spareJ;
  /*0x148*/ be<u32> spareK;
  /*0x14C*/ be<u32> last;

  static void Reset(u32 entry);
};
GUEST_OFFSET(ParticipantEntry, valueD, 0xE0);
GUEST_OFFSET(ParticipantEntry, userSlot, 0xFC);
GUEST_SIZE(ParticipantEntry, 336);

struct SetupRecord {
  /*0x000*/ be<u32> id;  // the definition id
  /*0x004*/ be<u32> optionA;
  /*0x008*/ u8 block[kSetupBlockSize];
  /*0x054*/ be<u32> chosenId;
  /*0x058*/ be<s32> primaryCount;
  /*0x05C*/ be<s32> secondaryCount;
  /*0x060*/ be<u32> uniformMask;
  /*0x064*/ be<u32> optionB;
  /*0x068*/ be<u32> optionC;
  /*0x06C*/ be<u32> optionD;
  /*0x070*/ be<u32> optionE;
  /*0x074*/ be<s32> tableValues[kSetupTableValueCount];
  /*0x084*/ ParticipantEntry entries[kSetupEntryCount];  // primaries first, then secondaries
  /*0x864*/ be<u32> definitionWord;
  /*0x868*/ be<u32> definition;  // the PresetRecord of id
};
GUEST_OFFSET(SetupRecord, entries, 0x84);
GUEST_OFFSET(SetupRecord, definition, 0x868);
GUEST_SIZE(SetupRecord, 2156);

struct SetupRecordSet {
  /*0x0000*/ SetupRecord records[kSetupRecordCount];
  /*0x5438*/ be<u32> current;
  /*0x543C*/ be<u32> filled;
  /*0x5440*/ be<u32> started;
  /*0x5444*/ be<u32> locked;    // keeps ChooseCandidate from changing the chosen id
  /*0x5448*/ be<u32> prepared;  // a fill keeps the chosen id and the entries
  /*0x544C*/ be<u32> allUsersMode;
  /*0x5450*/ be<u32> exclusiveMode;
  /*0x5454*/ be<u32> spareA;
  /*0x5458*/ be<u32> spareB;
  /*0x545C*/ be<u32> allowedList;  // an IdList, 0 none
  /*0x5460*/ be<u32> confirmedIds[kConfirmedIdCapacity];
  /*0x54D8*/ be<s32> confirmedCount;
  /*0x54DC*/ be<u32> spareC;
  /*0x54E0*/ be<u32> indexTable[kSetupIndexTableSize];
  /*0x56FC*/ be<u32> screenWord;
  /*0x5700*/ be<s32> userShift;
  /*0x5704*/ be<u32> commitMode;
  /*0x5708*/ be<u32> commitCallbacks[kSetupCommitCallbackCount];  // u32 (u32), 0 none

  static void Construct(u32 set);
  static void ResetIndexTable(u32 set);

  // The current record and its entries. Entry indices are 0..5 and confirmed-id indices 0..29:
  // any other writes nothing and reads 0 (logged).
  static u32 GetCurrentRecord(u32 set);
  static void SetOptionA(u32 set, u32 value);
  static void SetOptionB(u32 set, u32 value);
  static void SetOptionC(u32 set, u32 value);
  static void SetOptionD(u32 set, u32 value);
  static void SetOptionE(u32 set, u32 value);
  static void SetAllUsersMode(u32 set, u32 value);
  static u32 GetConfirmedId(u32 set, u32 index);
  static void SetEntryId(u32 set, u32 i, u32 id);
  static void SetEntryValueA(u32 set, u32 i, u32 value);
  static void SetEntryNameA(u32 set, u32 i, u32 text);
  static void SetEntryNameB(u32 set, u32 i, u32 text);
  static void SetEntryValueD(u32 set, u32 i, s32 value);
  static void SetEntryByteE(u32 set, u32 i, u32 value);
  static void SetEntryTriple(u32 set, u32 i, s32 a, s32 b, s32 c);
  static void SetEntryUserSlot(u32 set, u32 i, s32 slot);
  static void SetEntryValueH(u32 set, u32 i, s32 value);
  static void MarkEntry(u32 set, u32 i);
  static void UnmarkEntry(u32 set, u32 i);
  static void SetEntryConfirmed(u32 set, u32 i);
  static u32 GetFirstValueA(u32 set);
  static s32 GetFirstValueB(u32 set);

  // The fill: the definition, its parameter block (`block`, or the saved one when 0), the chosen
  // id among the candidates, the participant counts and the entries with their default ids.
  static void FillRecord(u32 set, u32 id, u32 block, u32 lockValue);
  static void CopySavedParameters(u32 set);
  // `list` is an IdList: the allowed candidates with their availability.
  static void CollectCandidates(u32 set, u32 list);
  static void ChooseCandidate(u32 set, u32 id, u32 acceptAny);

  // Confirmation: kEntryNotChecked, kEntryConflict or kEntryFree.
  static u32 CheckEntry(u32 set, u32 i);
  static u32 ConfirmEntry(u32 set, u32 i);
  static void UnconfirmEntry(u32 set, u32 i);

  // Sides, side leaders and user masks.
  static void SetEntrySelected(u32 set, u32 i, u32 value);
  static void PrepareParticipantGroups(u32 set);

  // Hands the current record to the slot set-up and finishes it.
  static void Commit(u32 set);
};
GUEST_OFFSET(SetupRecordSet, current, 0x5438);
GUEST_OFFSET(SetupRecordSet, confirmedIds, 0x5460);
GUEST_OFFSET(SetupRecordSet, screenWord, 0x56FC);
GUEST_SIZE(SetupRecordSet, 0x5730);

// The current record's participant counts, kept within its six entries.
struct ParticipantCounts {
  u32 primaries;
  u32 secondaries;
};
ParticipantCounts GetParticipantCounts(u32 set);

// The singleton, 0 while there is none.
extern guest::Global<be<u32>> SetupRecordSetInstance;

// A constructed set in the current heap, its records zeroed; 0 when there is no room (logged).
u32 NewSetupRecordSet();
// The address of entry i of the current record; 0 outside 0..5 (logged).
u32 GetCurrentRecordSubEntry(u32 set, u32 i);
void SetupCurrentSlotRecord(u32 set, u32 id, u32 lockValue);

inline SetupRecordSet* SetupRecordSetAt(u32 set) { return guest::View<SetupRecordSet>(set); }

}  // namespace game
