#include "game/app/startup_objects.h"

#include <gtest/gtest.h>

#include "game/app/memory_test_support.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "console/sysapi/sync.h"
#include "game/system/thread.h"

namespace game {
namespace {

using StartupObjectsTest = memory_testing::GameMemoryTest;

TEST_F(StartupObjectsTest, Heap0ObjectsLeaveTheCallersHeapCurrent) {
  SetThreadHeapIndex(3);
  const u32 object = AllocateStartupBlockInHeap0(64);
  ASSERT_NE(object, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(object), 0);
  EXPECT_EQ(GetThreadHeapIndex(), 3u);
  EXPECT_EQ(RequireStartupObject(object, "thing"), object);
  FreeHeapBlock(object, 1);
  SetThreadHeapIndex(0);
}

TEST_F(StartupObjectsTest, AStartUpObjectThatCannotBeMadeStopsTheTitleNamingIt) {
  EXPECT_DEATH(RequireStartupObject(AllocateStartupBlock(0xF0000000u), "render command queue"),
               "could not make the render command queue.*Stop error 0000001A");
}

TEST_F(StartupObjectsTest, AnEngineThreadThatDoesNotEndStopsTheTitleNamingIt) {
  // A handle that never becomes signalled: an event nobody sets.
  EXPECT_DEATH(JoinEngineThread(console::sysapi::CreateEvent(0, 1, 0, 0), "sort"),
               "The sort thread did not end within 5000 ms.*Stop error 000000E6");
}

}  // namespace
}  // namespace game
