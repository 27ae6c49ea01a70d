#include "game/framework/slots/startup_input.h"

#include <gtest/gtest.h>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/input/input_test_support.h"
#include "game/system/input_binding.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

class StartupInputTest : public input_testing::ControllerTest {
 protected:
  void TearDown() override {
    for (u32 i = 0; i < kPadHolderCount; ++i) {
      if (const u32 holder = (*PadHolders)[i]) FreeHeapBlock(holder, 1);
      (*PadHolders)[i] = 0;
    }
    DestroyPadWatcherSet();
    DestroyScissorMarker();
    list_ = *ControllerListInstance;
    ControllerTest::TearDown();
  }
};

TEST_F(StartupInputTest, ScreenInputMakesTheListBindsPlayerZeroAndPublishesTheHolders) {
  InitScreenInput();
  const u32 list = *ControllerListInstance;
  ASSERT_NE(list, 0u);
  EXPECT_EQ(guest::View<ControllerList>(list)->entryCount, 8u);
  for (s32 i = 0; i < 8; ++i) {
    EXPECT_NE(GetPadDevice(i), 0u) << i;
    EXPECT_EQ(GetPadDevice(i), GetEngineListEntry(static_cast<u32>(i))) << i;
  }
  const InputBinding& bindings = (*PlayerBindings)[0];
  EXPECT_EQ(bindings.masks[0], 0x40u);
  EXPECT_EQ(bindings.masks[1], 0x20u);
  EXPECT_EQ(bindings.masks[2], 0x10u);
  EXPECT_EQ(bindings.masks[3], 0x80u);

  // Indices outside the holders and missing holders answer 0.
  EXPECT_EQ(GetPadDevice(-1), 0u);
  EXPECT_EQ(GetPadDevice(8), 0u);
  FreeHeapBlock((*PadHolders)[5], 1);
  (*PadHolders)[5] = 0;
  EXPECT_EQ(GetPadDevice(5), 0u);
  EXPECT_TRUE(LoggedIn("framework", "holder 5 is missing"));
}

TEST_F(StartupInputTest, SplitControllerIndex) {
  const struct {
    s32 index;
    u32 layout;
    u32 secondary;
    s32 local;
  } cases[] = {{3, 1, 0, 3}, {4, 1, 1, 0}, {7, 1, 1, 3}, {0, 0, 0, 0},
               {2, 0, 1, 1}, {1, 0, 1, 0}, {-1, 1, 0, -1}, {-2, 0, 0, -2}};
  guest::StackFrame frame;
  const u32 layout = frame.Alloc(8);
  const u32 out = frame.Alloc(8);
  for (const auto& c : cases) {
    guest::Store32(layout, c.layout);
    guest::Store32(layout + 4, 0xFFFFFFFF);
    guest::Store32(out, 0x77);
    guest::Store32(out + 4, 0x77);
    SplitControllerIndex(c.index, layout, out, out + 4);
    EXPECT_EQ(guest::Load32(out), c.secondary) << c.index << " " << c.layout;
    EXPECT_EQ(static_cast<s32>(guest::Load32(out + 4)), c.local) << c.index << " " << c.layout;
  }
}

TEST_F(StartupInputTest, ThePadWatcherSetWatchesEveryControllerAndReleasesThem) {
  InitScreenInput();
  const u32 freeBefore = system_data_testing::NotAllocated(0);
  CreatePadWatcherSet();
  const u32 set = *PadWatcherSetInstance;
  ASSERT_NE(set, 0u);
  const PadWatcherSet* s = guest::View<PadWatcherSet>(set);
  EXPECT_EQ(s->watcherCount, 8);
  const u32 expectedMasks[] = {0x40, 0x10, 0x200, 0x400, 0x1000, 0x2000};
  for (u32 i = 0; i < kButtonMaskCount; ++i) EXPECT_EQ(s->masks.masks[i], expectedMasks[i]);
  for (u32 i = 0; i < 8; ++i) {
    const u32 watcher = guest::Load32(s->watchers + 4 * i);
    ASSERT_NE(watcher, 0u);
    EXPECT_EQ(guest::View<PadWatcher>(watcher)->pad, GetEngineListEntry(i));
    EXPECT_EQ(guest::View<PadWatcher>(watcher)->owner, set);
  }
  DestroyPadWatcherSet();
  EXPECT_EQ(*PadWatcherSetInstance, 0u);
  EXPECT_EQ(system_data_testing::NotAllocated(0), freeBefore) << "every block went back";
}

TEST_F(StartupInputTest, WithoutControllersTheWatcherArrayIsEmpty) {
  guest::StackFrame frame;
  const u32 set = frame.Alloc(sizeof(PadWatcherSet));
  std::memset(guest::HostAddress(set), 0xAB, sizeof(PadWatcherSet));
  PadWatcherSet::Construct(set);
  EXPECT_EQ(guest::View<PadWatcherSet>(set)->watcherCount, 0);
  for (u32 i = 0; i < kButtonMaskCount; ++i) EXPECT_EQ(guest::View<PadWatcherSet>(set)->masks.masks[i], 0u);
  PadWatcherSet::Release(set);
  EXPECT_EQ(guest::View<PadWatcherSet>(set)->watchers, 0u);
}

TEST_F(StartupInputTest, TheScissorMarkerIsAnObjectOfItsOwn) {
  CreateScissorMarker();
  EXPECT_NE(*ScissorMarkerInstance, 0u);
  DestroyScissorMarker();
  EXPECT_EQ(*ScissorMarkerInstance, 0u);
}

}  // namespace
}  // namespace game
