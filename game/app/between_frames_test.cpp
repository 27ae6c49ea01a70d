#include "game/app/between_frames.h"

#include <gtest/gtest.h>

#include "game/entity/play_state.h"
#include "game/entity/tuning_frame_parity.h"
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
