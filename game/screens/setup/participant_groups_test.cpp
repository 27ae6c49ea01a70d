#include <gtest/gtest.h>

#include <vector>

#include "game/screens/setup/setup_record_set.h"
#include "game/screens/setup/setup_record_test_support.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

constexpr u32 kGroupsDefinition = 6;

class ParticipantGroupsTest : public setup_record_testing::SetupRecordTest {
 protected:
  // Fills the set for a definition of these groups {side, kind}.
  void FillFor(const std::vector<std::pair<u8, u8>>& groups) {
    LoadDefinitions({{kGroupsDefinition, Definition(groups)}});
    SetupRecordSet::FillRecord(set_, kGroupsDefinition, 0, 0);
  }
  std::vector<u32> Masks() const {
    std::vector<u32> masks;
    for (s32 i = 0; i < Rec().primaryCount + Rec().secondaryCount; ++i) masks.push_back(Entry(i).userMask);
    return masks;
  }
};

TEST_F(ParticipantGroupsTest, AllUsersModeGivesUserlessParticipantsEveryUser) {
  FillFor({{0, 0}, {1, 0}, {0, 2}, {1, 2}});
  SetupRecordSet::SetAllUsersMode(set_, 1);
  SetupRecordSet::SetEntryUserSlot(set_, 1, 2);
  SetupRecordSet::PrepareParticipantGroups(set_);
  EXPECT_EQ(Masks(), (std::vector<u32>{15, 4, 15, 15}));
  EXPECT_EQ(Set().prepared, 1u);
  EXPECT_EQ(Entry(1).side, 1);
  EXPECT_EQ(Entry(2).side, 0);  // a secondary's side is its index among the secondaries
  EXPECT_EQ(Entry(3).side, 1);
}

TEST_F(ParticipantGroupsTest, TheFirstSelectedPrimaryLeadsItsSideAndLendsItsUser) {
  FillFor({{0, 0}, {0, 0}, {1, 0}, {0, 2}, {1, 2}});
  SetupRecordSet::SetEntryUserSlot(set_, 0, 0);
  SetupRecordSet::SetEntryUserSlot(set_, 1, 1);
  SetupRecordSet::PrepareParticipantGroups(set_);
  SetupRecordSet::SetEntrySelected(set_, 1, 1);
  SetupRecordSet::SetEntrySelected(set_, 0, 1);
  EXPECT_EQ(Entry(1).sideLeader, 1u);
  EXPECT_EQ(Entry(0).sideLeader, 0u);  // its side already has a leader
  SetupRecordSet::PrepareParticipantGroups(set_);  // keeps the leaders, clears the selections
  // Secondary 0 follows side 0's leader; side 1 has none, so secondary 1 and the user-less
  // primary of side 1 take every user present.
  EXPECT_EQ(Masks(), (std::vector<u32>{1, 2, 3, 2, 3}));

  SetupRecordSet::SetEntrySelected(set_, 1, 0);
  EXPECT_EQ(Entry(1).sideLeader, 0u);
  EXPECT_EQ(Entry(1).wasLeader, 1u);
}

TEST_F(ParticipantGroupsTest, WithoutUsersEveryMaskIsZero) {
  FillFor({{0, 0}, {1, 0}, {0, 2}});
  SetupRecordSet::PrepareParticipantGroups(set_);
  EXPECT_EQ(Masks(), (std::vector<u32>{0, 0, 0}));
}

TEST_F(ParticipantGroupsTest, AUniformMaskGivesEveryoneTheShiftedUser) {
  FillFor({{0, 0}, {1, 0}, {0, 2}});
  SetupRecordSet::SetEntryUserSlot(set_, 0, 2);
  Rec().uniformMask = 1;
  SetupRecordSet::PrepareParticipantGroups(set_);  // userShift -1 after the fill
  EXPECT_EQ(Masks(), (std::vector<u32>{0, 0, 0}));
  Set().userShift = 3;
  SetupRecordSet::PrepareParticipantGroups(set_);
  EXPECT_EQ(Masks(), (std::vector<u32>{8, 8, 8}));
}

TEST_F(ParticipantGroupsTest, PreparingAgainGivesTheSameMasksAndClearsConfirmations) {
  FillFor({{0, 0}, {1, 0}, {0, 2}, {1, 2}});
  SetupRecordSet::SetEntryUserSlot(set_, 0, 3);
  SetupRecordSet::PrepareParticipantGroups(set_);
  SetupRecordSet::SetEntrySelected(set_, 0, 1);
  SetupRecordSet::PrepareParticipantGroups(set_);
  const std::vector<u32> first = Masks();
  Entry(0).confirmed = 1;
  Entry(2).confirmed = 1;
  Entry(2).marked = 1;
  Entry(1).valueH = 4;
  SetupRecordSet::PrepareParticipantGroups(set_);
  EXPECT_EQ(Masks(), first);
  EXPECT_EQ(first, (std::vector<u32>{8, 8, 8, 8}));
  EXPECT_EQ(Entry(0).confirmed, 0u);
  EXPECT_EQ(Entry(2).confirmed, 0u);
  EXPECT_EQ(Entry(2).marked, 0u);
  EXPECT_EQ(Entry(1).valueH, -1);
}

TEST_F(ParticipantGroupsTest, ALeaderOutsideTheSixSidesLendsNoUser) {
  FillFor({{7, 0}, {0, 2}});
  SetupRecordSet::SetEntryUserSlot(set_, 0, 1);
  SetupRecordSet::PrepareParticipantGroups(set_);
  SetupRecordSet::SetEntrySelected(set_, 0, 1);
  SetupRecordSet::PrepareParticipantGroups(set_);
  EXPECT_EQ(Entry(0).side, 7);
  EXPECT_EQ(Masks(), (std::vector<u32>{2, 2}));  // the secondary takes every user, not a stray side
  EXPECT_FALSE(capture_.Messages("framework").empty());
}

}  // namespace
}  // namespace game
