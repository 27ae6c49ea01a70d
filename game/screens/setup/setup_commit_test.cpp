#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/game_instance.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/framework/setup/slot_setup.h"
#include "game/screens/setup/setup_record_set.h"
#include "game/screens/setup/setup_record_test_support.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

constexpr u32 kCommitDefinition = 9;

std::vector<u32> commitCallbackArguments;
u32 SetupCommitTestCallback(u32 argument) {
  commitCallbackArguments.push_back(argument);
  return argument + 1;
}
GUEST_FUNCTION_AUTO(SetupCommitTestCallback);

class SetupCommitTest : public setup_record_testing::SetupRecordTest {
 protected:
  void SetUp() override {
    SetupRecordTest::SetUp();
    commitCallbackArguments.clear();
    // Two primaries of sides 0 and 1, then two secondaries.
    LoadDefinitions({{kCommitDefinition, Definition({{0, 0}, {1, 0}, {0, 2}, {1, 2}})}});
    using namespace record_table_testing;
    const Bytes aux = PresetAuxBlock({});  // every byte of auxiliary record i holds i
    LoadPresetAuxRecords(Place(kSecondBlockAddress, aux), static_cast<u32>(aux.size()));
    SetupRecordSet::FillRecord(set_, kCommitDefinition, 0, 0);
    for (u32 id : {110u, 111u, 112u, 113u}) {
      IdRecord& r = BuiltIn(id, id - 100);
      r.modeBytes[0] = static_cast<u8>(id - 100);
      r.modeBytes[1] = static_cast<u8>(id - 50);
    }
  }
  void TearDown() override {
    commitCallbackArguments.clear();
    SetupRecordTest::TearDown();
  }
  static const SlotSetupEntry& Slot(u32 k) { return S()->entries[k]; }
};

TEST_F(SetupCommitTest, PrimariesAndPresentSecondariesBecomeSlotEntries) {
  SetupRecordSet::SetEntryUserSlot(set_, 0, -1);
  SetupRecordSet::SetEntryUserSlot(set_, 1, 1);
  SetupRecordSet::SetEntryNameA(set_, 1, Text("Second"));
  SetupRecordSet::SetEntryValueD(set_, 1, -9);
  SetupRecordSet::SetEntryByteE(set_, 1, 6);
  SetupRecordSet::SetEntryTriple(set_, 1, 1, 2, 3);
  SetupRecordSet::PrepareParticipantGroups(set_);
  Entry(3).present = 1;  // secondary 1 takes part, secondary 0 does not
  SetupRecordSet::Commit(set_);

  EXPECT_EQ(S()->state, 2u);
  EXPECT_EQ(S()->setupId, kCommitDefinition);
  EXPECT_EQ(S()->kindWord, 12u);  // the screen word
  EXPECT_EQ(Slot(0).rosterId, 110u);
  EXPECT_EQ(Slot(0).record.wordA, 0u);  // kind 0
  EXPECT_EQ(Slot(0).record.byteF, 1u);  // no user: the participant stands alone
  EXPECT_EQ(Slot(1).rosterId, 111u);
  EXPECT_EQ(Slot(1).record.byteG, 1u);  // side 1
  EXPECT_EQ(Slot(1).record.byteE, 1u);  // member = its user
  EXPECT_EQ(std::string(Slot(1).record.name), "Second");
  EXPECT_EQ(Slot(1).record.wordB, -9);
  EXPECT_EQ(Slot(1).record.byteM, 6u);
  EXPECT_EQ(Slot(2).rosterId, kEmptyRosterEntry);  // an absent secondary gets no participant
  EXPECT_EQ(Slot(3).rosterId, 113u);
  EXPECT_EQ(Slot(3).record.wordA, 2u);  // kind 2
  EXPECT_EQ(Slot(3).record.byteG, 1u);  // secondary 1's side
  // The game instance holds the committed records.
  EXPECT_EQ(guest::View<EntryRecord>(GetGameInstanceRecord(3))->byteG, 1u);
}

TEST_F(SetupCommitTest, TheCommitModeChoosesTheModeByte) {
  Set().commitMode = 1;
  SetupRecordSet::Commit(set_);
  EXPECT_EQ(Slot(0).record.byteH, 60u);  // the second mode byte of id 110
  Set().commitMode = 0;
  SetupRecordSet::Commit(set_);
  EXPECT_EQ(Slot(1).record.byteH, 11u);
  Set().commitMode = 3;  // from the record: the first mode byte is its style byte
  Entry(0).id = 112;
  SetupRecordSet::Commit(set_);
  EXPECT_EQ(Slot(0).record.byteH, 12u);
}

TEST_F(SetupCommitTest, AParticipantWithoutARecordPassesModeByteZero) {
  Entry(1).id = 200;
  SetupRecordSet::Commit(set_);
  EXPECT_EQ(Slot(1).rosterId, 200u);
  EXPECT_EQ(Slot(1).record.byteH, 0u);
  EXPECT_FALSE(capture_.Messages("framework").empty());
}

TEST_F(SetupCommitTest, OptionBytesAreCommittedOnlyForChosenId10) {
  SetupRecordSet::SetOptionA(set_, 21);
  SetupRecordSet::SetOptionD(set_, 22);
  SetupRecordSet::SetOptionE(set_, 23);
  SetupRecordSet::SetOptionB(set_, 31);
  SetupRecordSet::SetOptionC(set_, 32);
  Rec().chosenId = 4;
  Rec().tableValues[2] = -3;
  SetupRecordSet::Commit(set_);
  EXPECT_EQ(S()->params[5], kCommitDefinition);
  EXPECT_EQ(S()->params[6], kCommitDefinition);
  EXPECT_EQ(S()->params[9], kCommitDefinition);
  EXPECT_EQ(S()->selectionWord, 4u);
  EXPECT_EQ(S()->defaultValues[2], -3);
  EXPECT_EQ(S()->valueA, 31u);
  EXPECT_EQ(S()->valueB, 32u);
  EXPECT_EQ(guest::View<GlobalGameRecord>(GetGlobalGameRecord())->setupValueA, 31u);

  Rec().chosenId = 10;
  SetupRecordSet::Commit(set_);
  EXPECT_EQ(S()->params[5], 21u);
  EXPECT_EQ(S()->params[6], 22u);
  EXPECT_EQ(S()->params[9], 23u);
}

TEST_F(SetupCommitTest, CallbacksRunInOrderOnTheGameInstanceAndEachOthersResults) {
  guest::View<GameInstance>(GetGameInstance())->header.word5 = 7;
  const u32 callback = guest::FunctionAddress(SetupCommitTestCallback);
  Set().commitCallbacks[3] = callback;
  Set().commitCallbacks[9] = callback;
  BlankRecord& session = *reinterpret_cast<BlankRecord*>(guest::View<GlobalGameRecord>(GetGlobalGameRecord())->sessionArea);
  session.word1 = 5;
  SetupRecordSet::Commit(set_);
  EXPECT_EQ(commitCallbackArguments, (std::vector<u32>{GetGameInstance(), GetGameInstance() + 1}));
  EXPECT_EQ(guest::View<GameInstance>(GetGameInstance())->header.word5, 0u);
  EXPECT_EQ(session.word1, 0u);
  EXPECT_EQ(session.marks[0], 0xFFu);
}

TEST_F(SetupCommitTest, WithoutASlotSetupNothingIsCommitted) {
  DestroySlotSetup();
  guest::View<GameInstance>(GetGameInstance())->header.word5 = 7;
  SetupRecordSet::Commit(set_);
  EXPECT_EQ(guest::View<GameInstance>(GetGameInstance())->header.word5, 7u);
  EXPECT_FALSE(capture_.Messages("framework").empty());
}

}  // namespace
}  // namespace game
