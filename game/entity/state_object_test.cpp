#include "game/entity/state_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/core/heap_test_support.h"
#include "game/core/record_directory.h"
#include "game/entity/entity_state_test_support.h"
#include "game/entity/motion/mctl_component.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "testing/log_capture.h"
#include "testing/record_block_builder.h"

namespace game {
namespace {

int g_statesEntered = 0;

void CountingState_OnStateEntered(u32) { ++g_statesEntered; }
GUEST_FUNCTION_AUTO(CountingState_OnStateEntered);
GUEST_CLASS_TABLE_DERIVED(CountingStateTable, StateObjectTable, StateObject::kSlotCount,
                          {{StateObject::kOnStateEnteredSlot, CountingState_OnStateEntered}});

class StateObjectTest : public entity_testing::EntityStateTest {
 protected:
  void SetUp() override {
    EntityStateTest::SetUp();
    g_statesEntered = 0;
  }

  // A state object whose OnStateEntered counts its calls.
  static u32 NewCountingObject() {
    const u32 object = NewStateObject();
    State(object).base.classTable = CountingStateTable.address();
    return object;
  }
  // Gives the object an MCTL component whose list also holds an lMoG component.
  static u32 AttachMotionControl(u32 object) {
    const u32 mctl = MctlComponent::Construct(OperatorNew(sizeof(MctlComponent)), object, 0);
    TaggedNode::Append(mctl, NewNode("lMoG"));
    State(object).motionControl = mctl;
    return mctl;
  }
};

TEST_F(StateObjectTest, AFreshObjectHasItsDefaults) {
  const u32 object = OperatorNew(sizeof(StateObject));
  std::memset(guest::HostAddress(object), 0xAB, sizeof(StateObject));
  ASSERT_EQ(StateObject::Construct(object), object);
  const StateObject& s = State(object);
  EXPECT_EQ(s.base.classTable, StateObjectTable.address());
  EXPECT_EQ(s.base.listed, 1u);
  EXPECT_NE(s.base.serial, 0u);
  EXPECT_EQ(s.stateLogMode, 3u);
  for (const be<f32>& axis : s.scale) EXPECT_EQ(axis, 1.0f);
  for (const be<f32>(*v)[4] : {&s.angles, &s.location, &s.vectorC, &s.vectorD, &s.vectorE, &s.vectorF, &s.vectorG}) {
    EXPECT_EQ((*v)[0], 0.0f);
    EXPECT_EQ((*v)[1], 0.0f);
    EXPECT_EQ((*v)[2], 0.0f);
    EXPECT_EQ((*v)[3], 1.0f);
  }
  EXPECT_EQ(s.locationRef, object + 0x1A0);
  EXPECT_EQ(s.motionControl, 0u);
  EXPECT_EQ(s.scriptState, -1);
  EXPECT_EQ(s.word234, 128u);
  EXPECT_EQ(s.word250, 3u);
  EXPECT_EQ(s.scaleMultiplier, 1.0f);
  EXPECT_EQ(s.scaleBase, 1.0f);
  EXPECT_EQ(s.stateId, 0u);
  EXPECT_EQ(s.stateTimer, 0.0f);
  for (const be<u32>& node : s.bodyNodes) EXPECT_EQ(node, 0u);
  for (u32 w = 0; w < kStateParameterWordCount; ++w) {
    EXPECT_EQ(s.params.words[w], 0u) << w;
    EXPECT_EQ(s.params2.words[w], 0u) << w;
  }
  // The words it does not write keep what was there.
  EXPECT_EQ(s.pad_03C, 0xABABABABu);
}

TEST_F(StateObjectTest, SetStateRemembersThePreviousStateAndNotifiesOnRequest) {
  const u32 object = NewCountingObject();
  State(object).stateAux = 9;
  State(object).stateCounters[1] = 4;
  State(object).stateCounterIndex = 1;
  StateObject::SetState(object, kPackedStateMirrorBit | 2100, 4, 5, 1, 7.3f);
  const StateObject& s = State(object);
  EXPECT_EQ(s.stateId, 2100u);
  EXPECT_EQ(s.subState, 4u);
  EXPECT_EQ(s.stateParam, 5u);
  EXPECT_EQ(s.sidesSwapped, 1u);
  EXPECT_EQ(s.stateTimer, 7.3f);
  EXPECT_EQ(s.stateTimerStart, 7.3f);
  EXPECT_EQ(s.stateAux, 0u);
  EXPECT_EQ(s.stateCounters[1], 0u);
  EXPECT_EQ(s.stateCounterIndex, 0u);
  EXPECT_EQ(g_statesEntered, 1);

  StateObject::SetState(object, 2101, 6, 7, 0, 2.0f);
  EXPECT_EQ(s.stateId, 2101u);
  EXPECT_EQ(s.prevStateId, 2100u);
  EXPECT_EQ(s.prevSubState, 4u);
  EXPECT_EQ(s.prevStateParam, 5u);
  EXPECT_EQ(s.sidesSwapped, 0u);
  EXPECT_EQ(g_statesEntered, 1);  // not asked to notify

  RunSetterWithFlag(object, 0x10000 | 2102, 1, 2, 3.0f);  // the bits above the mirror bit are no state
  EXPECT_EQ(s.stateId, 2102u);
  EXPECT_EQ(g_statesEntered, 2);
}

TEST_F(StateObjectTest, OnFiftyAndTwentyFiveHertzTheDurationSnapsToTheFrameStep) {
  const u32 object = NewStateObject();
  for (u32 rate : {50u, 25u}) {
    SetDisplayRefreshRate(rate);
    const f32 step = DisplayRecordData->frameStep;
    for (f32 duration : {7.31f, 7.311f, 0.004f, 100.0f}) {
      StateObject::SetState(object, 10, 0, 0, 0, duration);
      const f32 timer = State(object).stateTimer;
      const f32 steps = std::round(duration / step);
      EXPECT_EQ(timer, steps * step) << rate << " Hz, " << duration;
      EXPECT_EQ(State(object).stateTimerStart, timer);
    }
    // Not a number saturates to the most negative count of steps.
    StateObject::SetState(object, 10, 0, 0, 0, std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(State(object).stateTimer, static_cast<f32>(std::numeric_limits<s32>::min()) * step);
    RunSetterWithFlagZeroVector(object, 11);
    EXPECT_EQ(State(object).subState, 0u);
    EXPECT_EQ(State(object).stateParam, 0u);
    EXPECT_EQ(State(object).stateTimer, 0.0f);
    EXPECT_EQ(State(object).stateTimerStart, 0.0f);
  }
  SetDisplayRefreshRate(30);  // only 50 and 25 snap
  StateObject::SetState(object, 10, 0, 0, 0, 7.311f);
  EXPECT_EQ(State(object).stateTimer, 7.311f);
}

TEST_F(StateObjectTest, TheMotionControllerGetsTheStatesCachedMotionRecord) {
  const u32 object = NewStateObject();
  const u32 mctl = AttachMotionControl(object);
  MctlAt(mctl)->followPartnerScale = 1;
  MctlAt(mctl)->motionRecord = 0x1234;

  // No record directory: no record.
  StateObject::SetState(object, 2100, 4, 5, 0, 1.0f);
  EXPECT_EQ(MctlAt(mctl)->followPartnerScale, 0u);
  EXPECT_EQ(MctlAt(mctl)->motionRecord, 0u);

  const u32 directory = OperatorNew(sizeof(RecordDirectory));
  InitRecordDirectory(directory);
  *RecordDirectoryPtr = directory;
  const std::vector<u8> block = testing_support::RecordBlock({{2100, 4, 5}, {2101, 0, 0}});
  const u32 data = OperatorNew(static_cast<u32>(block.size()));
  guest::WriteBytes(data, block.data(), block.size());
  LoadRecordDirectory(directory, data, static_cast<u32>(block.size()), 1, 0);

  MctlAt(mctl)->followPartnerScale = 1;
  StateObject::SetState(object, kPackedStateMirrorBit | 2100, 4, 5, 0, 1.0f);
  const u32 record = MctlAt(mctl)->motionRecord;
  ASSERT_NE(record, 0u);
  EXPECT_EQ(record, LookupRecordCached(2100, 4, 5));
  EXPECT_EQ(guest::View<DirectoryRecord>(record)->key, 2100u);
  EXPECT_EQ(MctlAt(mctl)->followPartnerScale, 0u);

  ReleaseRecordDirectory(directory);
  *RecordDirectoryPtr = 0;
}

TEST_F(StateObjectTest, WithStateLogModeZeroTheLmogComponentGetsTheChangeUnsnapped) {
  testing_support::ScopedLogLevel level("entity", spdlog::level::debug);
  const u32 object = NewStateObject();
  AttachMotionControl(object);
  SetDisplayRefreshRate(50);
  {
    testing_support::LogCapture log;
    StateObject::SetState(object, 0x10000 | kPackedStateMirrorBit | 2100, 0x104, 0x205, 0, 7.311f);
    EXPECT_TRUE(log.Messages("entity").empty());  // stateLogMode 3: not handed over
  }
  State(object).stateLogMode = 0;
  testing_support::LogCapture log;
  StateObject::SetState(object, 0x10000 | kPackedStateMirrorBit | 2100, 0x104, 0x205, 0, 7.311f);
  const std::vector<std::string> lines = log.Messages("entity");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("motion 34868 (4, 5) from 7.311 "), std::string::npos) << lines[0];

  // Without a motion controller nothing is handed over, whatever the mode.
  State(object).motionControl = 0;
  StateObject::SetState(object, 2100, 0, 0, 0, 1.0f);
  EXPECT_EQ(log.Messages("entity").size(), 1u);
}

TEST_F(StateObjectTest, FrameTimersSetBothTimers) {
  const u32 object = NewStateObject();
  SetFrameTimer(object, 12);
  EXPECT_EQ(State(object).stateTimer, 12.0f);
  EXPECT_EQ(State(object).stateTimerStart, 12.0f);
  SetDisplayRefreshRate(50);
  SetFrameTimer(object, -3);
  EXPECT_EQ(State(object).stateTimer, -3.0f * static_cast<f32>(*StateTimerPalFactor));
  EXPECT_EQ(State(object).stateTimerStart, State(object).stateTimer.get());
  SetEntityFrameTime(object, 2.5f);
  EXPECT_EQ(State(object).stateTimer, 2.5f);
  EXPECT_EQ(State(object).stateTimerStart, 2.5f);
}

TEST_F(StateObjectTest, TheDeletingDestructorFreesOnlyWhenAsked) {
  const u32 free = heap_testing::NotAllocated(0);
  const u32 object = NewStateObject();
  State(object).base.classTable = CountingStateTable.address();
  EXPECT_EQ(guest::CallVirtual<u32>(object, StateObject::kDeletingDestructorSlot, 0u), object);
  EXPECT_EQ(State(object).base.classTable, SerialObjectTable.address());
  EXPECT_EQ(State(object).base.listed, 0u);
  EXPECT_LT(heap_testing::NotAllocated(0), free);
  StateObject::DeletingDestructor(object, 1);
  EXPECT_EQ(heap_testing::NotAllocated(0), free);
}

}  // namespace
}  // namespace game
