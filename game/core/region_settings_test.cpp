#include "game/core/region_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/sysapi/region.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

constexpr u32 kRegionScratch = 0x10000000;

// Settings whose state operation answers a chosen state, for the state tests.
u32 g_state = 0;
u32 RegionSettingsTest_GetState(u32) { return g_state; }
GUEST_FUNCTION_AUTO(RegionSettingsTest_GetState);
GUEST_CLASS_TABLE(RegionSettingsTestTable, {nullptr, RegionSettings::GetCodeList, RegionSettingsTest_GetState,
                                            RegionSettings::DeletingDestructor});

class RegionSettingsTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    saved_region_ = zix::cvars::game_region;
  }
  void TearDown() override {
    zix::cvars::game_region = saved_region_;
    GameHeapTest::TearDown();
  }
  static const RegionSettingsBase& S(u32 object) { return *guest::View<RegionSettingsBase>(object); }

  u32 saved_region_ = 0;
};

TEST_F(RegionSettingsTest, TheRegionClassFollowsTheConsolesGameRegion) {
  struct Case {
    u32 region;
    u32 regionClass;
  } cases[] = {
      {0x00FF, 1}, {0x0101, 5}, {0x0102, 2}, {0x01FC, 2}, {0x01FF, 2}, {0x0201, 3}, {0x02FE, 3},
      {0x02FF, 3}, {0x03FF, 0}, {0x0100, 1}, {0x0000, 1}, {0xFFFF, 1}, {0x100FF, 1},
  };
  for (const Case& c : cases) {
    zix::cvars::game_region = c.region;
    const u32 object = CreateRegionSettings();
    ASSERT_NE(object, 0u);
    EXPECT_EQ(S(object).regionClass, c.regionClass) << std::hex << c.region;
    DestroyRegionSettings();
  }
}

TEST_F(RegionSettingsTest, ConstructionSetsTheFieldsAndTheRelaunchBlock) {
  const u32 object = kRegionScratch;
  std::memset(guest::HostAddress(object), 0xCC, sizeof(RegionSettings));
  RegionSettingsBase::Construct(object);
  EXPECT_EQ(S(object).classTable, RegionSettingsBaseTable.address());
  EXPECT_EQ(S(object).fixedState, 1u);
  EXPECT_EQ(S(object).regionClass, 1u);
  for (u32 i = 0; i < kRegionRelaunchBlockSize; ++i) ASSERT_EQ(guest::Load8(object + 12 + i), 0u) << i;
  EXPECT_EQ(guest::Load8(object + 12 + kRegionRelaunchBlockSize), 0xCCu) << "the block ends with the flag";

  zix::cvars::game_region = 0x03FF;
  std::memset(guest::HostAddress(object), 0xCC, sizeof(RegionSettings));
  RegionSettings::Construct(object);
  EXPECT_EQ(S(object).classTable, RegionSettingsTable.address());
  EXPECT_EQ(S(object).fixedState, 0u);
  EXPECT_EQ(S(object).regionClass, 0u);
  // The relaunch's 269 bytes from offset 12: text A, text B at 97 with the image, C, D, the flag.
  const u8* block = guest::HostAddress(object + kRegionRelaunchBlockOffset);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 97)), "default.xex");
  for (u32 i = 0; i < kRegionRelaunchBlockSize; ++i) {
    if (i >= 97 && i < 97 + 11) continue;
    ASSERT_EQ(block[i], 0u) << "byte " << i << " of the block";
  }
}

TEST_F(RegionSettingsTest, CodeListsAreBoundedByTheCapacity) {
  const u32 output = kRegionScratch;
  const u32 count = kRegionScratch + 0x40;
  const u32 object = kRegionScratch + 0x100;
  RegionSettings::Construct(object);
  struct Case {
    bool derived;
    u32 fixedState;
    s32 capacity;
    std::vector<u32> written;
  } cases[] = {
      {true, 0, 9, {0, 6}}, {true, 0, 2, {0, 6}}, {true, 0, 1, {0}}, {true, 0, 0, {}}, {true, 0, -1, {}},
      {true, 1, 9, {0}},    {false, 1, 9, {0}},   {false, 1, 0, {}},
  };
  for (const Case& c : cases) {
    for (u32 i = 0; i < 9; ++i) guest::Store32(output + 4 * i, 0xAAAAAAAA);
    guest::Store32(count, 0xAAAAAAAA);
    guest::View<RegionSettingsBase>(object)->fixedState = c.fixedState;
    if (c.derived) {
      RegionSettings::GetCodeList(object, output, c.capacity, count);
    } else {
      RegionSettingsBase::GetCodeList(object, output, c.capacity, count);
    }
    EXPECT_EQ(guest::Load32(count), c.written.size()) << c.derived << " " << c.fixedState << " " << c.capacity;
    for (u32 i = 0; i < 9; ++i) {
      const u32 expected = i < c.written.size() ? c.written[i] : 0xAAAAAAAA;
      EXPECT_EQ(guest::Load32(output + 4 * i), expected) << "word " << i << ", capacity " << c.capacity;
    }
  }
}

TEST_F(RegionSettingsTest, TheCodeListOfTheLiveObjectThroughItsClassTable) {
  const u32 object = CreateRegionSettings();
  ASSERT_NE(object, 0u);
  const u32 output = kRegionScratch;
  const u32 count = kRegionScratch + 0x40;
  for (u32 i = 0; i < 9; ++i) guest::Store32(output + 4 * i, 0xAAAAAAAA);
  guest::CallVirtual<void>(object, RegionSettingsBase::kGetCodeListSlot, output, 9, count);
  EXPECT_EQ(guest::Load32(count), 2u);
  EXPECT_EQ(guest::Load32(output), 0u);
  EXPECT_EQ(guest::Load32(output + 4), 6u);
  EXPECT_EQ(guest::Load32(output + 8), 0xAAAAAAAAu) << "exactly two words";
  DestroyRegionSettings();
}

TEST_F(RegionSettingsTest, StateTests) {
  EXPECT_EQ(GetRegionSettings(), 0u);
  EXPECT_EQ(IsRegionStateOutside2To6(), 1u) << "no object";
  EXPECT_EQ(IsRegionStateIn2To6(), 0u);

  const u32 object = CreateRegionSettings();
  ASSERT_NE(object, 0u);
  EXPECT_EQ(GetRegionSettings(), object);
  EXPECT_EQ(RegionSettingsBase::GetState(object), kRegionStateDefault);
  EXPECT_EQ(IsRegionStateOutside2To6(), 1u) << "the state operation's own answer";

  struct Case {
    u32 state;
    u32 outside;
  } cases[] = {{0, 1}, {1, 1}, {2, 0}, {4, 0}, {6, 0}, {7, 1}, {0xFFFFFFFF, 1}, {0x80000000, 1}};
  for (const Case& c : cases) {
    // Through the fixed state word...
    guest::View<RegionSettingsBase>(object)->fixedState = c.state;
    if (c.state != 0) {
      EXPECT_EQ(IsRegionStateOutside2To6(), c.outside) << "fixed " << c.state;
      EXPECT_EQ(IsRegionStateIn2To6(), 1 - c.outside) << "fixed " << c.state;
    }
    // ... and through the state operation when the word is 0.
    guest::View<RegionSettingsBase>(object)->fixedState = 0;
    guest::View<RegionSettingsBase>(object)->classTable = RegionSettingsTestTable.address();
    g_state = c.state;
    EXPECT_EQ(IsRegionStateOutside2To6(), c.outside) << "asked " << c.state;
    EXPECT_EQ(IsRegionStateIn2To6(), 1 - c.outside) << "asked " << c.state;
    guest::View<RegionSettingsBase>(object)->classTable = RegionSettingsTable.address();
  }
  DestroyRegionSettings();
  EXPECT_EQ(GetRegionSettings(), 0u);
  EXPECT_EQ(IsRegionStateOutside2To6(), 1u);
}

TEST_F(RegionSettingsTest, TheObjectLivesInHeap0AndTheCallersHeapIsKept) {
  SetThreadHeapIndex(1);
  const u32 object = CreateRegionSettings();
  ASSERT_NE(object, 0u);
  EXPECT_EQ(GetThreadHeapIndex(), 1u);
  const HeapRecord& heap0 = (*HeapRecords)[0];
  EXPECT_GE(object, heap0.base.get());
  EXPECT_LT(object, heap0.end.get());
  EXPECT_EQ(heap_testing::CheckHeap(0), "");

  DestroyRegionSettings();
  EXPECT_EQ(GetRegionSettings(), 0u);
  EXPECT_EQ(heap_testing::CheckHeap(0), "");
  EXPECT_EQ(heap_testing::Header(0, 0).nextFree, 1u) << "heap 0 is one free block again";
  DestroyRegionSettings();  // nothing to do
  EXPECT_EQ(GetThreadHeapIndex(), 1u);
}

TEST_F(RegionSettingsTest, WithoutRoomThereAreNoSettings) {
  // Heap 0 taken whole.
  ThreadHeapScope heap0(0);
  while (OperatorNew(0x1000) != 0) {
  }
  while (OperatorNew(16) != 0) {
  }
  EXPECT_EQ(CreateRegionSettings(), 0u);
  EXPECT_EQ(GetRegionSettings(), 0u);
  EXPECT_EQ(IsRegionStateOutside2To6(), 1u);
  DestroyRegionSettings();
}

}  // namespace
}  // namespace game
