#include <gtest/gtest.h>

#include <cstring>

#include "game/app/launch_data.h"
#include "game/app/mode_sequence.h"
#include "game/app/game_threads.h"
#include "game/app/startup_file_loader.h"
#include "game/audio/glms_manager.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/locked_registry_word.h"
#include "game/core/object_registry.h"
#include "game/entity/cmif/cmif_worker_link.h"
#include "game/render/render_command_queue.h"
#include "game/render/startup/global_sub_object_owner.h"
#include "game/render/startup/startup_render_object.h"
#include "game/screens/startup/load_start_step.h"
#include "game/screens/startup/renderer_bring_up_step.h"
#include "game/screens/startup/startup_check_step.h"
#include "game/screens/startup/startup_step.h"
#include "game/screens/startup/startup_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

class StartupStepsTest : public startup_testing::StartupScreenTest {
 protected:
  void TearDown() override {
    DestroyStartupRenderObject();
    if (const u32 owner = *GlobalSubObjectOwnerInstance) {
      const u32 task = guest::View<GlobalSubObjectOwner>(owner)->task;
      guest::CallVirtual<void>(owner, 0, 1u);
      if (task != 0) guest::CallVirtual<void>(task, 0, 1u);
      *GlobalSubObjectOwnerInstance = 0;
    }
    StartupScreenTest::TearDown();
  }
  static StartupCheckStep* Check(u32 step) { return guest::View<StartupCheckStep>(step); }
};

TEST_F(StartupStepsTest, TheStartupCheckPausesElevenFramesInItsFirstState) {
  RenderStart->ready = 1;
  const u32 step = Own(StartupCheckStep::Create());
  ASSERT_NE(step, 0u);
  for (int frame = 1; frame <= 10; ++frame) {
    StartupCheckStep::Update(step);
    EXPECT_EQ(Check(step)->checkState, 0u) << frame;
  }
  StartupCheckStep::Update(step);
  EXPECT_EQ(Check(step)->checkState, 1u);
  StartupCheckStep::Update(step);
  EXPECT_EQ(Check(step)->checkState, 2u);
  EXPECT_NE(*PadCheckCompletionWord, 0u) << "without a work queue the pad check ran at once";
  StartupCheckStep::Update(step);
  EXPECT_EQ(Check(step)->checkState, 3u);
  EXPECT_EQ(*PadCheckCompletionWord, 0u) << "the word is freed once read";
}

TEST_F(StartupStepsTest, TheStartupCheckEndsByTheLaunchKindOnceEverythingIsReady) {
  RenderStart->ready = 1;
  for (u32 kind : {0u, 1u, 2u}) {
    Launch()->kind = kind;
    *CmifWorkerLinkInstance = 0;
    *CmifWorkerInstance = 0;
    *LockedRegistryInstance = 0;
    const u32 step = Own(StartupCheckStep::Create());
    Check(step)->checkState = 4;
    StartupCheckStep::Update(step);
    EXPECT_EQ(Check(step)->checkState, 7u);
    ASSERT_NE(*CmifWorkerLinkInstance, 0u);
    StartupCheckStep::Update(step);
    EXPECT_EQ(StagedObject::IsFinished(step), 0u) << "the CMIF worker and the locked registry are missing";
    const u32 worker = OperatorNew(8);
    guest::Store32(worker + kCmifWorkerStateOffset, kCmifWorkerReady);
    *CmifWorkerInstance = worker;
    const u32 registry = OperatorNew(4);
    guest::Store32(registry, 1);
    *LockedRegistryInstance = registry;
    StartupCheckStep::Update(step);
    EXPECT_EQ(StagedObject::IsFinished(step), 1u) << kind;
    EXPECT_EQ(StartupStep::GetResult(step), kind == 0 ? 1u : 0u) << "End after a plain launch";
    Release(step);
  }
}

TEST_F(StartupStepsTest, TheStartupCheckWaitsAtMostFiveSecondsForTheRenderSide) {
  RenderStart->ready = 0;
  EXPECT_DEATH(StartupCheckStep::Create(), "the render side was not up after 5000 ms");
}

TEST_F(StartupStepsTest, TheBringUpEndsOnTheThirdFrameAfterItsWork) {
  // A command queue whose list 0 belongs to this thread, for the bring-up's first command.
  const u32 queue = OperatorNew(sizeof(RenderCommandQueue));
  RenderCommandQueue::Construct(queue, 0, 0, 2, 1, 1024, 1, 0, ThreadDescriptorAddress(kRenderThreadDescriptor));
  RenderCommandQueue::ResetLists(queue);
  guest::Store32(guest::View<RenderCommandQueue>(queue)->slotLists, 0);
  const u32 list = guest::View<RenderCommandQueue>(queue)->recordLists;
  const u32 step = Own(RendererBringUpStep::Create());
  ASSERT_NE(step, 0u);
  RendererBringUpStep::Update(step);
  EXPECT_EQ(guest::View<RendererBringUpStep>(step)->bringUpState, 1u) << "no loader record yet";
  const u32 loader = AllocateHeapBlock(sizeof(StartupFileLoader), 1);
  std::memset(guest::HostAddress(loader), 0, sizeof(StartupFileLoader));
  guest::View<StartupFileLoader>(loader)->done = 1;
  *StartupFileLoaderInstance = loader;
  RendererBringUpStep::Update(step);
  EXPECT_EQ(RenderStart->ready, 1u);
  EXPECT_NE(*StartupRenderObjectInstance, 0u);
  EXPECT_NE(*GlobalSubObjectOwnerInstance, 0u);
  EXPECT_EQ(*StartupFileLoaderInstance, 0u) << "the global task owner disposed of the loader's record";
  EXPECT_EQ(guest::View<ObjectRegistry>(*ObjectRegistryInstance)->startedFlag, 1u);
  const RenderCommandList* recorded = guest::View<RenderCommandList>(list);
  EXPECT_GT(recorded->writePosition, 0u) << "the first frame's constant is recorded";
  EXPECT_EQ(guest::Load32(recorded->base), 26u) << "its id";
  RenderCommandQueue::DeletingDestructor(queue, 1);
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_EQ(StagedObject::IsFinished(step), 0u) << frame;
    RendererBringUpStep::Update(step);
  }
  EXPECT_EQ(StagedObject::IsFinished(step), 1u);
  EXPECT_EQ(StartupStep::GetResult(step), 1u);
}

TEST_F(StartupStepsTest, ALoadStartForAStepShownBeforeEndsAtOnceByTheIntroVariant) {
  ModeSequenceState->currentStep = 1;
  ModeSequenceState->visitedSteps[1] = 1;
  for (u32 variant : {0u, 1u}) {
    *IntroVariantFlag = variant;
    const u32 step = Own(LoadStartStep::Create());
    EXPECT_EQ(StagedObject::IsFinished(step), 1u);
    EXPECT_EQ(StartupStep::GetResult(step), variant) << "stage 3 with the variant, 4 without";
    Release(step);
  }
}

TEST_F(StartupStepsTest, TheSoundDataIsAskedForOnlyOnce) {
  const u32 manager = OperatorNew(sizeof(GlmsManager));
  std::memset(guest::HostAddress(manager), 0, sizeof(GlmsManager));
  *GlmsManagerInstance = manager;
  const u32 step = Own(LoadStartStep::Create());
  EXPECT_EQ(GlmsManager::IsSoundDataRequested(manager), 1u);
  EXPECT_EQ(StagedObject::IsFinished(step), 0u);
  StagedObject::DispatchStateMethod(step);
  EXPECT_EQ(StagedObject::IsFinished(step), 1u) << "a shown-for-the-first-time step ends on its first frame";
  // A manager that was asked already is not asked again.
  guest::View<GlmsManager>(manager)->soundDataRequested = 7;
  RequestStartupSoundBank();
  EXPECT_EQ(GlmsManager::IsSoundDataRequested(manager), 7u);
  EXPECT_EQ(IsStartupSoundBankReady(), 0u) << "its request has not delivered";
  *GlmsManagerInstance = 0;
  EXPECT_EQ(IsStartupSoundBankReady(), 1u) << "without a manager there is nothing to wait for";
}

}  // namespace
}  // namespace game
