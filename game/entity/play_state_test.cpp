#include "game/entity/play_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "game/app/game_instance.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/render/display_modes.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

class PlayStateTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    ResetPlayStateGlobals();
  }
  // A game instance whose object table's second header word is `onlineMatch`.
  static void MakeGameInstance(u32 onlineMatch) {
    const u32 instance = OperatorNew(sizeof(GameInstance));
    std::memset(guest::HostAddress(instance), 0, sizeof(GameInstance));
    *GameInstancePointer = instance;
    guest::View<GameObjectTable>(GetGameObjectTable())->header[1] = onlineMatch;
  }
  static s32 Step(s32 countdown, u32 due) {
    PlayState->countdown = countdown;
    PlayState->countdownStepRequest = due;
    StepPlayStateCountdown();
    EXPECT_EQ(PlayState->countdownStepRequest, 0u);
    return PlayState->countdown;
  }
};

TEST_F(PlayStateTest, ADueStepMovesTheCountdownTowardZero) {
  struct Case {
    s32 before, after;
  };
  const Case cases[] = {
      {-3, 3}, {1, 0}, {0, 0}, {5, 4}, {std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()}};
  for (u32 instance : {0u, 1u}) {  // without a game instance, and with one outside an online match
    if (instance != 0) MakeGameInstance(0);
    for (const Case& c : cases) EXPECT_EQ(Step(c.before, 1), c.after) << c.before;
  }
  // Nothing without a due step.
  PlayState->countdown = -3;
  PlayState->countdownStepRequest = 0;
  StepPlayStateCountdown();
  EXPECT_EQ(PlayState->countdown, -3);
}

TEST_F(PlayStateTest, DuringAnOnlineMatchADueStepEndsTheCountdown) {
  MakeGameInstance(1);
  EXPECT_EQ(Step(-3, 7), 0);
  EXPECT_EQ(Step(9, 1), 0);
}

TEST_F(PlayStateTest, SlotEntriesOutsideTheTableAreZero) {
  for (u32 i = 0; i < kEntitySlotCount; ++i) (*EntitySlotTable)[i] = 0x1000 + i;
  EXPECT_EQ(GetEntitySlotTableEntry(0), 0x1000u);
  EXPECT_EQ(GetEntitySlotTableEntry(8), 0x1008u);
  EXPECT_EQ(GetEntitySlotTableEntry(9), 0u);
  EXPECT_EQ(GetEntitySlotTableEntry(-1), 0u);
  EXPECT_EQ(EntitySlotTable.address(), 0x8247C7E4u);
  ResetPlayStateGlobals();  // not the reset's
  EXPECT_EQ(GetEntitySlotTableEntry(3), 0x1003u);
}

TEST_F(PlayStateTest, TheScaledFrameTimeIsTheFrameStepTimesTheTimeScale) {
  for (u32 rate : {60u, 50u}) {
    SetDisplayRefreshRate(rate);
    EXPECT_EQ(GetScaledFrameTime(), DisplayRecordData->frameStep.get()) << rate;
  }
  PlayState->timeScale = 0.5f;
  EXPECT_EQ(GetScaledFrameTime(), DisplayRecordData->frameStep * 0.5f);
}

TEST_F(PlayStateTest, TheContextResetKeepsARequestItsCallerPutsBack) {
  PlayState->option = 9;
  SetPlayStateOption(4);
  EXPECT_EQ(PlayState->option, 4u);
  RequestDeferredFlag(1);
  PlayState->period = 2;
  const s32 pending = GetRequestedDeferredFlag();
  ResetPlayStateGlobalsWithContext(77);
  RequestDeferredFlag(pending);
  EXPECT_EQ(PlayState->context, 77u);
  EXPECT_EQ(PlayState->period, 30u);
  EXPECT_EQ(PlayState->option, 1u);
  EXPECT_EQ(GetRequestedDeferredFlag(), 1);
}

}  // namespace
}  // namespace game
