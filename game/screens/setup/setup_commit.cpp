// The commit: the current set-up record goes to the slot set-up (definition, parameter block,
// chosen id, option words and one participant per entry that takes part), the set's callbacks
// run, and the slot set-up is finished into the game's slot records.
#include "game/app/game_instance.h"
#include "game/entity/tables/id_records.h"
#include "game/framework/setup/slot_setup.h"
#include "game/input/second_word.h"
#include "game/screens/setup/setup_record_set.h"
#include "runtime/cpu/call.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// The chosen id whose option bytes are committed.
constexpr u32 kChosenIdWithOptions = 10;
// From this commit mode on every participant takes its style from its record.
constexpr u32 kStyleFromRecordMode = 2;
// What a participant without an id record passes as its mode byte: the plain style.
constexpr u32 kAbsentRecordModeByte = 0;
constexpr u32 kPrimaryKind = 0;
constexpr u32 kSecondaryKind = 2;
// SetupSlotEntry's resource flag: the participant's resources are looked up in the archive.
constexpr u32 kParticipantResourceFlag = 1;

u32 ModeByteOf(u32 id, u32 commitMode) {
  if (commitMode >= kStyleFromRecordMode) return kStyleFromRecordMode;
  const u32 record = LookupIdRecord(id);
  if (record == 0) {
    zix::FrameworkLog().warn("Set-up commit: participant id {} has no record; mode byte {} is passed", id,
                             kAbsentRecordModeByte);
    return kAbsentRecordModeByte;
  }
  return guest::View<IdRecord>(record)->modeBytes[commitMode];
}

void CommitParticipant(u32 table, u32 k, const ParticipantEntry& e, u32 commitMode) {
  SetupSlotEntry(table, k, e.id, e.userSlot, e.valueA, ModeByteOf(e.id, commitMode), kParticipantResourceFlag);
}

}  // namespace

void SetupRecordSet::Commit(u32 set) {
  const u32 table = *SlotSetupInstance;
  if (table == 0) {
    zix::FrameworkLog().error("Set-up commit: there is no slot set-up; nothing is committed");
    return;
  }
  const SetupRecordSet& s = *SetupRecordSetAt(set);
  const SetupRecord& rec = *guest::View<SetupRecord>(GetCurrentRecord(set));

  SetupSlotFromRecord(table, rec.id, guest::AddressOf(rec.block));
  for (u32 i = 0; i < kSetupTableValueCount; ++i) SlotSetup::SetDefaultValue(table, i, rec.tableValues[i]);
  SetSetupSelection(table, rec.chosenId);
  if (rec.chosenId == kChosenIdWithOptions) {
    SlotSetup::SetParamByte5(table, rec.optionA);
    SlotSetup::SetParamByte6(table, rec.optionD);
    SlotSetup::SetParamByte9(table, rec.optionE);
  }
  SetSecondWord(table, s.screenWord);

  for (u32 k = 0; k < kSetupEntryCount; ++k) {
    const ParticipantEntry& e = rec.entries[k];
    if (e.primary != 0) {
      CommitParticipant(table, k, e, s.commitMode);
      SlotSetup::SetEntryValue(table, k, kPrimaryKind);
      SetEntryGroupByte(table, k, static_cast<u32>(static_cast<s32>(e.side)));
      SetEntryExtraByte(table, k, 0);
      SetEntryExtraByte(table, k, 0);
      SlotSetup::SetEntryNameA(table, k, guest::AddressOf(e.nameA));
      SlotSetup::SetEntryNameB(table, k, guest::AddressOf(e.nameB));
      SlotSetup::SetEntryRefWord(table, k, e.valueD);
      SlotSetup::SetEntryAuxByte(table, k, e.byteE);
      SlotSetup::SetEntryNumberTexts(table, k, e.triple[0], e.triple[1], e.triple[2]);
    } else if (e.present != 0) {
      CommitParticipant(table, k, e, s.commitMode);
      SlotSetup::SetEntryValue(table, k, kSecondaryKind);
      SetEntryGroupByte(table, k, static_cast<u32>(static_cast<s32>(e.side)));
      SetEntryExtraByte(table, k, 0);
    }
  }

  const u32 instance = GetGameInstance();
  if (instance != 0) guest::View<GameInstance>(instance)->header.word5 = 0;
  // Each callback takes the previous one's result; the first takes the game instance.
  u32 argument = instance;
  for (const auto& callback : s.commitCallbacks) {
    if (callback != 0) argument = guest::Call<u32>(callback, argument);
  }
  SlotSetup::SetValueA(table, rec.optionB);
  SlotSetup::SetValueB(table, rec.optionC);
  FinishSlotSetup(table);
  InitBlankRecord(GetGlobalGameRecord() + offsetof(GlobalGameRecord, sessionArea));
}

}  // namespace game
