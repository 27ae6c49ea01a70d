#include "game/system/controller_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/allocation.h"
#include "game/input/input_test_support.h"
#include "game/input/pad_device.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

namespace slots = player_input_slots;
using input_testing::ControllerTest;

// What a probed entry saw when it was deleted.
struct Deletion {
  u32 entry;
  u32 connected;
  u32 listCount;    // the list's entry count at the time
  u32 listEntries;  // the list's entry array at the time
};
std::vector<Deletion> g_deletions;
u32 g_probed_list = 0;

void ProbeDeletingDestructor(u32 entry, u32 flags) {
  const ControllerList* list = guest::View<ControllerList>(g_probed_list);
  g_deletions.push_back({entry, guest::View<PlayerInput>(entry)->connected, list->entryCount, list->entries});
  ControllerEntry::DeletingDestructor(entry, flags);
}
GUEST_FUNCTION_AUTO(ProbeDeletingDestructor);

class ControllerListTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    g_deletions.clear();
  }
  // Gives every current entry a copy of the player table whose destructor records the deletion.
  void ProbeEntries() {
    g_probed_list = list_;
    const u32 table = Record(4 * slots::kSlotCount, 2);
    std::memcpy(guest::HostAddress(table), guest::HostAddress(PlayerInputTable.address()), 4 * slots::kSlotCount);
    guest::Store32(table + 4 * slots::kDeletingDestructor, guest::FunctionAddress(&ProbeDeletingDestructor));
    const ControllerList* l = guest::View<ControllerList>(list_);
    for (u32 i = 0; i < l->entryCount; ++i) {
      if (const u32 entry = guest::Load32(l->entries + 4 * i)) guest::View<PlayerInput>(entry)->classTable = table;
    }
  }
  std::vector<u32> Entries() const {
    std::vector<u32> out;
    const ControllerList* l = guest::View<ControllerList>(list_);
    for (u32 i = 0; i < l->entryCount; ++i) out.push_back(guest::Load32(l->entries + 4 * i));
    return out;
  }
};

TEST_F(ControllerListTest, ANewListHasItsDeviceTheDefaultsAndNoEntries) {
  list_ = CreateControllerList();
  ASSERT_NE(list_, 0u);
  EXPECT_EQ(*ControllerListInstance, list_);
  const ControllerList* l = guest::View<ControllerList>(list_);
  EXPECT_EQ(l->base.classTable, ControllerListTable.address());
  EXPECT_EQ(l->entries, 0u);
  EXPECT_EQ(l->entryCount, 1u);
  EXPECT_EQ(l->repeatDelay, 18);
  EXPECT_EQ(l->repeatInterval, 2);
  EXPECT_EQ(l->repeatIntervalLate, 2);
  EXPECT_EQ(l->repeatLateAfter, 0);
  EXPECT_EQ(l->reserved, 0u);
  ASSERT_NE(l->padDevice, 0u);
  EXPECT_EQ(guest::View<PadDevice>(l->padDevice)->base.owner, list_);
  EXPECT_EQ(guest::View<PadDevice>(l->padDevice)->records, 0u);
  Update();  // an unconfigured list's pass reads nothing
  EXPECT_TRUE(input_.reads.empty());
}

TEST_F(ControllerListTest, ReconfiguringDeletesTheOldEntriesBeforeMakingTheNewOnes) {
  MakeList(2);
  const std::vector<u32> old = Entries();
  const u32 oldArray = guest::View<ControllerList>(list_)->entries;
  ProbeEntries();
  Configure(8);
  ASSERT_EQ(g_deletions.size(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(g_deletions[i].entry, old[i]);
    EXPECT_EQ(g_deletions[i].listCount, 2u) << "deleted before the new settings were taken";
    EXPECT_EQ(g_deletions[i].listEntries, oldArray);
  }
  const std::vector<u32> now = Entries();
  ASSERT_EQ(now.size(), 8u);
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_NE(now[i], 0u);
    EXPECT_EQ(guest::View<PlayerInput>(now[i])->owner, list_) << "initialised with the list as owner";
    EXPECT_EQ(guest::View<PlayerInput>(now[i])->classTable, PlayerInputTable.address());
  }
  EXPECT_EQ(GetEngineListEntry(3), now[3]);
  EXPECT_EQ(ControllerList::GetEntry(list_, 7), now[7]);
}

TEST_F(ControllerListTest, AnUnconfiguredListDeletesOnlyItsDevice) {
  list_ = CreateControllerList();
  Destroy();
  EXPECT_TRUE(ListFreed());
  EXPECT_EQ(*ControllerListInstance, 0u);
  EXPECT_EQ(CountIn("system"), 0u) << "no player was asked for";
}

TEST_F(ControllerListTest, DestroyingLeavesEveryPlayerDisconnectedBeforeItIsDeleted) {
  MakeList(8);
  for (u32 i = 0; i < 8; ++i) State(i)->connected = 1;
  ProbeEntries();
  Destroy();
  ASSERT_EQ(g_deletions.size(), 8u);
  for (const Deletion& d : g_deletions) EXPECT_EQ(d.connected, 0u) << std::hex << d.entry;
  EXPECT_TRUE(ListFreed());
  EXPECT_EQ(*ControllerListInstance, 0u);
}

TEST_F(ControllerListTest, EntriesOutsideTheListAnswerZeroLoggedOnce) {
  EXPECT_EQ(GetEngineListEntry(0), 0u) << "no list";
  EXPECT_EQ(CountIn("system"), 1u);
  EXPECT_TRUE(LoggedIn("system", "without a controller list"));
  ResetControllerListWarnings();
  MakeList(8);
  for (u32 index : {8u, 9u, 0xFFFFFFFFu}) {
    EXPECT_EQ(GetEngineListEntry(index), 0u) << index;
    EXPECT_EQ(ControllerList::GetEntry(list_, index), 0u) << index;
  }
  EXPECT_EQ(CountIn("system"), 2u) << "once more after the reset, then no more";
  EXPECT_TRUE(LoggedIn("system", "Controller entry 8 is outside the list's 8"));
}

TEST_F(ControllerListTest, MissingEntriesAreSkippedEverywhere) {
  MakeList(8);
  // Player 2's creation failed: its slot is 0.
  const u32 entries = guest::View<ControllerList>(list_)->entries;
  const u32 player2 = guest::Load32(entries + 8);
  guest::CallVirtual<void>(player2, slots::kDeletingDestructor, 1u);
  guest::Store32(entries + 8, 0);
  input_.controls[3].buttons = 0x1000;
  Update();
  EXPECT_EQ(Held(3), 1u << kButtonA);
  EXPECT_EQ(GetEngineListEntry(2), 0u);
  Configure(8);  // destroys the entries around the hole, then Init again
  Destroy();
  EXPECT_TRUE(ListFreed());
}

TEST_F(ControllerListTest, AHeapWithoutRoomLeavesZeroSlotsThatNothingTouches) {
  list_ = CreateControllerList();
  // Fill the heap with player-sized blocks, then give back three of them.
  std::vector<u32> fillers;
  for (u32 block; (block = OperatorNew(sizeof(PlayerInput))) != 0;) fillers.push_back(block);
  for (u32 small; (small = OperatorNew(16)) != 0;) fillers.push_back(small);
  ASSERT_GT(fillers.size(), 3u);
  std::vector<u32> freed;
  for (u32 i = 0; i < 3; ++i) {
    const u32 block = fillers[i];
    OperatorDelete(block);
    freed.push_back(block);
  }
  Configure(8);
  const std::vector<u32> now = Entries();
  ASSERT_EQ(now.size(), 8u);
  u32 made = 0;
  for (u32 e : now) made += e != 0 ? 1 : 0;
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, 8u);
  input_.controls[0].buttons = 0x1000;
  Update();
  Destroy();
  for (size_t i = 3; i < fillers.size(); ++i) OperatorDelete(fillers[i]);
  EXPECT_TRUE(ListFreed());
}

TEST_F(ControllerListTest, AnEntryArrayWithoutRoomLeavesNoEntries) {
  list_ = CreateControllerList();
  Configure(0x00200000);  // 8 MiB of entry addresses: more than the heap has
  EXPECT_EQ(guest::View<ControllerList>(list_)->entries, 0u);
  EXPECT_EQ(guest::View<ControllerList>(list_)->entryCount, 0u);
  EXPECT_TRUE(LoggedIn("system", "no room for 2097152 entries"));
  Update();
  EXPECT_EQ(GetEngineListEntry(0), 0u);
  EXPECT_TRUE(LoggedIn("system", "Controller entry 0 asked for while the list has no entries"));
  Destroy();
  EXPECT_TRUE(ListFreed());
}

}  // namespace
}  // namespace game
