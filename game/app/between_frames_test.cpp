#include "game/app/between_frames.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/game_threads.h"
#include "game/app/memory_test_support.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/entity/play_state.h"
#include "game/entity/tuning_frame_parity.h"
#include "game/render/render_command_queue.h"
#include "game/render/sort_thread.h"
#include "runtime/cpu/function_registry.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using BetweenFramesTest = testing_support::ConsoleMemoryTest;

TEST_F(BetweenFramesTest, APendingRequestIsHandedOverAndTheParityAlternates) {
  ResetPlayStateGlobals();
  PlayState->deferredFlag = 7;
  BetweenFramesPass(0);  // -1: no request, the flag stays
  EXPECT_EQ(PlayState->deferredFlag, 7u);
  EXPECT_EQ(*TuningFrameParity, 1u);

  RequestDeferredFlag(0);  // 0 is a request like any other
  EXPECT_EQ(HasDeferredFlagRequest(), 1u);
  BetweenFramesPass(0);
  EXPECT_EQ(PlayState->deferredFlag, 0u);
  EXPECT_EQ(HasDeferredFlagRequest(), 0u);
  EXPECT_EQ(GetRequestedDeferredFlag(), -1);
  EXPECT_EQ(*TuningFrameParity, 0u);

  RequestDeferredFlag(1);
  BetweenFramesPass(0);
  EXPECT_EQ(PlayState->deferredFlag, 1u);
  EXPECT_EQ(*TuningFrameParity, 1u);
}

std::vector<u32>* boundaryCalls = nullptr;
void BetweenFramesTestBoundary(u32 argument) { boundaryCalls->push_back(argument); }
GUEST_FUNCTION_AUTO(BetweenFramesTestBoundary);

using BetweenFramesRenderTest = memory_testing::GameMemoryTest;

TEST_F(BetweenFramesRenderTest, TheSortThreadsBoundaryRunsAndTheCommandListsRotate) {
  SetThreadHeapIndex(0);
  std::vector<u32> calls;
  boundaryCalls = &calls;
  const u32 sort = SortThread::Construct(OperatorNew(sizeof(SortThread)), 32, 0,
                                         ThreadDescriptorAddress(kSortThreadDescriptor));
  const u32 queue = OperatorNew(sizeof(RenderCommandQueue));
  RenderCommandQueue::Construct(queue, 0, 2, 11, 2, 1024, 1, 0, ThreadDescriptorAddress(kRenderThreadDescriptor));
  SortThread::AddEntry(sort, guest::FunctionAddress(&BetweenFramesTestBoundary), 0, 7, 0);
  BetweenFramesPass(0);
  EXPECT_EQ(calls, std::vector<u32>{7});
  EXPECT_EQ(guest::View<RenderCommandQueue>(queue)->recordIndex, 1u);
  EXPECT_EQ(guest::View<RenderCommandQueue>(queue)->replayIndex, 0u);
  boundaryCalls = nullptr;
}

TEST_F(BetweenFramesTest, TheResetValuesOfThePlayState) {
  PlayState->playMode = 5;
  PlayState->countdown = 9;
  ResetPlayStateGlobals();
  EXPECT_EQ(PlayState->deferredFlagRequest, -1);
  EXPECT_EQ(PlayState->period, 30u);
  EXPECT_EQ(PlayState->option, 1u);
  EXPECT_EQ(PlayState->limit, 28u);
  EXPECT_EQ(PlayState->timeScale, 1.0f);
  EXPECT_EQ(PlayState->countdown, 0);
  EXPECT_EQ(PlayState->playMode, 5u);  // not reset
}

}  // namespace
}  // namespace game
