#include "game/system/controller_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/system/input_binding.h"
#include "game/system/system_data_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

using system_data_testing::SystemDataTest;

constexpr u32 kDefaults[kButtonIdCount] = {0x40,   0x10,   0x20,   0x80,   0x100,      0x200,      0x1,        0x2,
                                           0x4,    0x8,    0x400,  0x800,  0x1000,     0x2000,     0x4000,     0x8000,
                                           0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x10, 0x20, 0x40, 0x80};

// ---- Button tables ----

using InputBindingTest = SystemDataTest;

TEST_F(InputBindingTest, SettingAPlayersActionsKeepsTheDefaultsOfEveryOtherId) {
  const u32 table = Record(96);
  FillButtonMaskTable(table);
  for (u32 id = 0; id < kButtonIdCount; ++id) EXPECT_EQ(guest::Load32(table + 4 * id), kDefaults[id]) << id;

  SetPlayerBindings(5, 0x1000, 0x2000, 0x4000, 0x8000);
  const u32 copy = Record(96, 1);
  GetPlayerBindings(5, copy);
  const u32 expected[4] = {0x1000, 0x2000, 0x4000, 0x8000};
  for (u32 id = 0; id < 4; ++id) EXPECT_EQ(guest::Load32(copy + 4 * id), expected[id]) << id;
  for (u32 id = 4; id < kButtonIdCount; ++id) EXPECT_EQ(guest::Load32(copy + 4 * id), kDefaults[id]) << id;
  // Another player's table is untouched.
  GetPlayerBindings(4, copy);
  for (u32 id = 0; id < kButtonIdCount; ++id) EXPECT_EQ(guest::Load32(copy + 4 * id), 0u) << id;
  EXPECT_TRUE(NothingLogged());
}

TEST_F(InputBindingTest, PlayersOutsideTheTableAreRefusedAndLogged) {
  const u32 copy = Record(96 + 4);
  guest::Store32(copy + 96, 0xC0FFEE00);
  std::memset(guest::HostAddress(copy), 0x5A, 96);
  // Set 0 holds the defaults of program start; the others are zero.
  InputBinding before[kBindingPlayerCount];
  std::memcpy(before, &PlayerBindings.value()[0], sizeof(before));
  for (u32 player : {kBindingPlayerCount, 0xFFFFFFFFu}) {
    ClearLog();
    SetPlayerBindings(player, 1, 2, 3, 4);
    GetPlayerBindings(player, copy);
    EXPECT_TRUE(Logged("outside the 8 binding tables")) << player;
  }
  for (u32 i = 0; i < 96; ++i) ASSERT_EQ(guest::Load8(copy + i), 0x5A) << "the destination stays as it was";
  EXPECT_EQ(guest::Load32(copy + 96), 0xC0FFEE00u);
  // Nothing past the table was written, and no table changed.
  for (u32 p = 0; p < kBindingPlayerCount; ++p) {
    for (u32 id = 0; id < kButtonIdCount; ++id) {
      ASSERT_EQ(static_cast<u32>(PlayerBindings.value()[p].masks[id]), static_cast<u32>(before[p].masks[id]));
    }
  }
}

TEST_F(InputBindingTest, TheBindingPlayerIsTheGlobalWord) {
  EXPECT_EQ(GetBindingPlayer(), 0u);
  *BindingPlayer = 3;
  EXPECT_EQ(GetBindingPlayer(), 3u);
}

// ---- Controller entries ----

// A derived controller class whose pressed query answers a word of the test's, so that a button
// the base saw held can be reported as pressed fresh.
struct DerivedAnswers {
  u32 extraPressed = 0;
};
DerivedAnswers g_derived;

u32 DerivedGetPressed(u32 entry) { return ControllerEntry::GetPressed(entry) | g_derived.extraPressed; }
GUEST_FUNCTION_AUTO(DerivedGetPressed);

#define NONE10 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
GUEST_CLASS_TABLE(DerivedControllerTable,
                  {NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10, NONE10,
                   NONE10, NONE10, NONE10, NONE10, nullptr, nullptr, nullptr, ControllerEntry::GetHeld, nullptr,
                   DerivedGetPressed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   ControllerEntry::DeletingDestructor, ControllerEntry::UpdateRepeat, ControllerEntry::ClearState,
                   nullptr, nullptr, nullptr, nullptr, nullptr});
#undef NONE10

class ControllerEntryTest : public SystemDataTest {
 protected:
  void SetUp() override {
    SystemDataTest::SetUp();
    g_derived = {};
    entry_ = CreateControllerEntry();
    ASSERT_NE(entry_, 0u);
  }
  void TearDown() override {
    if (entry_ != 0) guest::CallVirtual<void>(entry_, ControllerEntry::kDeletingDestructorSlot, 1u);
    EXPECT_TRUE(HeapAsAtStart());
    SystemDataTest::TearDown();
  }

  // A settings record with the four values at +0x10, owned by the entry.
  void Settings(u16 threshold, u16 slow, u16 fast, u16 limit) {
    const u32 owner = Record(0x20, 3);
    auto* s = guest::View<RepeatSettings>(owner + kRepeatSettingsOffset);
    s->holdThreshold = threshold;
    s->slowInterval = slow;
    s->fastInterval = fast;
    s->accelerationLimit = limit;
    E().owner = owner;
  }
  void Update(u32 buttons) { guest::CallVirtual<void>(entry_, ControllerEntry::kUpdateRepeatSlot, buttons); }
  ControllerEntry& E() { return *guest::View<ControllerEntry>(entry_); }
  struct Record3 {
    u32 countdown, accumulator, step;
    bool operator==(const Record3&) const = default;
  };
  Record3 RecordOf(u32 bit) {
    const RepeatRecord& r = E().records[bit];
    return {r.countdown, r.accumulator, r.step};
  }

  u32 entry_ = 0;
};

TEST_F(ControllerEntryTest, ConstructionClearsEveryFieldAndSetsTheTable) {
  const u32 raw = Record(sizeof(ControllerEntry), 2);
  std::memset(guest::HostAddress(raw), 0xCD, sizeof(ControllerEntry));
  ControllerEntry::Construct(raw);
  const u8* bytes = guest::HostAddress(raw);
  EXPECT_EQ(guest::Load32(raw), ControllerEntryTable.address());
  for (u32 i = 4; i < sizeof(ControllerEntry); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(ControllerEntryTable.slot_count(), ControllerEntry::kSlotCount);
}

TEST_F(ControllerEntryTest, EdgesFollowTheButtonWords) {
  Settings(10, 3, 1, 100);
  Update(0x1000);
  EXPECT_EQ(E().current, 0x1000u);
  EXPECT_EQ(E().previous, 0u);
  EXPECT_EQ(E().pressed, 0x1000u);
  EXPECT_EQ(E().released, 0u);
  EXPECT_EQ(E().trigger, 0x1000u);
  Update(0);
  EXPECT_EQ(E().previous, 0x1000u);
  EXPECT_EQ(E().pressed, 0u);
  EXPECT_EQ(E().released, 0x1000u);
  EXPECT_EQ(E().trigger, 0u);
  EXPECT_EQ(RecordOf(12), (Record3{0, 0, 0})) << "a released button's record is cleared";
}

TEST_F(ControllerEntryTest, AHeldButtonRepeatsOnceItsHoldPassesTheThreshold) {
  Settings(10, 3, 1, 100);
  std::vector<u32> triggers;
  std::vector<u32> repeating;
  for (u32 update = 0; update < 30; ++update) {
    Update(0x0004);
    if ((E().trigger & 0x4) != 0) triggers.push_back(update);
    if ((E().repeating & 0x4) != 0) repeating.push_back(update);
    ASSERT_EQ(E().previousRepeating, update >= 11 ? 0x4u : 0u) << update;
  }
  EXPECT_EQ(triggers, (std::vector<u32>{0, 10, 14, 18, 22, 26}));
  ASSERT_FALSE(repeating.empty());
  EXPECT_EQ(repeating.front(), 10u);
  EXPECT_EQ(repeating.size(), 20u) << "repeating in every update from 10 on";
  EXPECT_EQ(E().trigger & ~0x4u, 0u) << "other bits never trigger";
}

TEST_F(ControllerEntryTest, PastTheAccelerationLimitTheFastIntervalIsUsedAndTheHoldStopsGrowing) {
  // Threshold 2, slow interval 2, fast interval 0, limit 6.
  Settings(2, 2, 0, 6);
  std::vector<u32> triggers;
  for (u32 update = 0; update < 16; ++update) {
    Update(0x8000);
    if ((E().trigger & 0x8000) != 0) triggers.push_back(update);
  }
  // Accumulator 1 + update: 3 at update 2 (slow), 6 at update 5 (slow), 9 at update 8: fast, and
  // from then on a trigger in every update.
  EXPECT_EQ(triggers, (std::vector<u32>{0, 2, 5, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(RecordOf(15), (Record3{0, 9, 0}));
  Update(0x8000);
  EXPECT_EQ(RecordOf(15).accumulator, 9u) << "with step 0 the accumulator no longer grows";
}

TEST_F(ControllerEntryTest, AFreshPressOfAHeldButtonResetsItsRecord) {
  E().classTable = DerivedControllerTable.address();
  Settings(2, 5, 5, 100);
  for (u32 update = 0; update < 6; ++update) Update(0x0010);
  EXPECT_EQ(RecordOf(4), (Record3{2, 6, 1}));
  g_derived.extraPressed = 0x0010;  // the derived class reports a fresh press
  Update(0x0010);
  EXPECT_EQ(RecordOf(4), (Record3{0, 1, 1}));
  EXPECT_EQ(E().trigger, 0x10u);
  EXPECT_EQ(E().repeating, 0u);
  E().classTable = ControllerEntryTable.address();
}

TEST_F(ControllerEntryTest, WithoutSettingsOnlyEdgesAndFreshPressesAreUpdated) {
  ASSERT_EQ(E().owner, 0u);
  std::vector<u32> triggers;
  for (u32 update = 0; update < 40; ++update) {
    Update(update < 30 ? 0x0201 : 0x0001);
    if (E().trigger != 0) triggers.push_back(update);
    ASSERT_EQ(E().repeating, 0u);
  }
  EXPECT_EQ(triggers, (std::vector<u32>{0}));
  EXPECT_EQ(RecordOf(0), (Record3{0, 1, 1})) << "a held button keeps the record of its press";
  EXPECT_EQ(RecordOf(9), (Record3{0, 0, 0}));
  EXPECT_EQ(E().released, 0u);
  EXPECT_EQ(E().previous, 0x0001u);
}

TEST_F(ControllerEntryTest, ClearStateClearsOnlyTheTwoAreas) {
  Settings(1, 1, 1, 1);
  Update(0x3);
  std::memset(E().analog, 0x11, sizeof(E().analog));
  std::memset(E().raw, 0x22, sizeof(E().raw));
  E().connected = 1;
  guest::CallVirtual<void>(entry_, ControllerEntry::kClearStateSlot);
  for (u8 b : E().analog) ASSERT_EQ(b, 0);
  for (u8 b : E().raw) ASSERT_EQ(b, 0);
  EXPECT_EQ(E().connected, 1u);
  EXPECT_EQ(E().current, 0x3u);
  EXPECT_EQ(RecordOf(1), (Record3{0, 1, 1}));
}

}  // namespace
}  // namespace game
