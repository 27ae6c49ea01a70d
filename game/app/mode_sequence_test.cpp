#include "game/app/mode_sequence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/app/game_instance.h"
#include "game/app/memory_test_support.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"
#include "testing/log_capture.h"

namespace game {
namespace {

// A step object: {class table, finished, result, id}.
struct TestStep {
  be<u32> classTable;
  be<u32> finished;
  be<u32> result;
  be<u32> id;
};

std::vector<u32> deletedSteps;
u32 hookCalls = 0;

void ModeSequenceTestStepDelete(u32 step, u32 flags) {
  deletedSteps.push_back(guest::View<TestStep>(step)->id);
  if ((flags & 1) != 0) FreeHeapBlock(step, 1);
}
u32 ModeSequenceTestStepFinished(u32 step) { return guest::View<TestStep>(step)->finished; }
u32 ModeSequenceTestStepResult(u32 step) { return guest::View<TestStep>(step)->result; }
GUEST_FUNCTION_AUTO(ModeSequenceTestStepDelete);
GUEST_FUNCTION_AUTO(ModeSequenceTestStepFinished);
GUEST_FUNCTION_AUTO(ModeSequenceTestStepResult);
GUEST_CLASS_TABLE(ModeSequenceTestStepTable,
                  {ModeSequenceTestStepDelete, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   ModeSequenceTestStepFinished, nullptr, nullptr, ModeSequenceTestStepResult});

u32 NewStep(u32 id) {
  const u32 step = OperatorNew(sizeof(TestStep));
  TestStep* s = guest::View<TestStep>(step);
  s->classTable = ModeSequenceTestStepTable.address();
  s->finished = 0;
  s->result = 0;
  s->id = id;
  return step;
}
u32 ModeSequenceTestCreateA() { return NewStep(100); }
u32 ModeSequenceTestCreateB() { return NewStep(200); }
u32 ModeSequenceTestCreateNothing() { return 0; }
u32 ModeSequenceTestHookOne() {
  ++hookCalls;
  return 1;
}
GUEST_FUNCTION_AUTO(ModeSequenceTestCreateA);
GUEST_FUNCTION_AUTO(ModeSequenceTestCreateB);
GUEST_FUNCTION_AUTO(ModeSequenceTestCreateNothing);
GUEST_FUNCTION_AUTO(ModeSequenceTestHookOne);

class ModeSequenceTest : public memory_testing::GameMemoryTest {
 protected:
  void SetUp() override {
    GameMemoryTest::SetUp();
    deletedSteps.clear();
    hookCalls = 0;
    // Each test lays out a table of its own over the start-up's.
    std::memset(ModeSequenceSteps.ptr(), 0, sizeof(ModeSequenceStep) * kModeSequenceStepCount);
    list_ = OperatorNew(sizeof(ModeList));
    ModeList::Construct(list_);
  }
  void TearDown() override {
    *ModeListInstance = 0;
    GameMemoryTest::TearDown();
  }
  static void SetStep(u32 index, u32 (*create)(), u32 nonZero, u32 zero, u32 (*hook)() = nullptr) {
    ModeSequenceStep& step = (*ModeSequenceSteps)[index];
    step.create = create != nullptr ? guest::FunctionAddress(create) : 0;
    step.nextWhenNonZero = nonZero;
    step.nextWhenZero = zero;
    step.hook = hook != nullptr ? guest::FunctionAddress(hook) : 0;
  }
  static u32 NewSequence() { return ModeSequence::Construct(OperatorNew(sizeof(ModeSequence))); }
  static TestStep* StepOf(u32 sequence) {
    const u32 step = guest::View<ModeSequence>(sequence)->stepObject;
    return step != 0 ? guest::View<TestStep>(step) : nullptr;
  }
  static void Finish(u32 sequence, u32 result) {
    StepOf(sequence)->finished = 1;
    StepOf(sequence)->result = result;
  }
  u32 list_ = 0;
};

TEST_F(ModeSequenceTest, AChainOfObjectlessStepsRunsThroughInOneUpdate) {
  SetStep(0, &ModeSequenceTestCreateA, 1, 4);
  SetStep(1, nullptr, 2, 2);
  SetStep(2, &ModeSequenceTestCreateNothing, 3, 3);
  SetStep(3, &ModeSequenceTestCreateB, 3, 3);
  const u32 sequence = NewSequence();
  EXPECT_EQ(guest::View<ModeList>(list_)->current, sequence);
  EXPECT_EQ(GetCurrentModeValue(), 2u);
  ASSERT_NE(StepOf(sequence), nullptr);
  EXPECT_EQ(StepOf(sequence)->id, 100u);

  ModeSequence::Update(sequence);  // not finished: nothing moves
  EXPECT_EQ(ModeSequenceState->currentStep, 0u);
  Finish(sequence, 1);
  ModeSequence::Update(sequence);
  EXPECT_EQ(ModeSequenceState->currentStep, 3u);
  EXPECT_EQ(StepOf(sequence)->id, 200u);
  EXPECT_EQ(deletedSteps, std::vector<u32>{100});
  for (u32 i : {0u, 1u, 2u, 3u}) EXPECT_EQ(ModeSequenceState->visitedSteps[i], 1u) << i;
  EXPECT_EQ(ModeSequenceState->visitedSteps[4], 0u);
  EXPECT_EQ(GetThreadHeapIndex(), GetLastHeapIndex());  // the update leaves the last heap current

  ModeSequence::DeletingDestructor(sequence, 1);
  EXPECT_EQ(deletedSteps, (std::vector<u32>{100, 200}));
  EXPECT_EQ(ModeSequenceState->sequenceHolder, 0u);
  EXPECT_EQ(IsModeListEmpty(), 1u);
}

TEST_F(ModeSequenceTest, AHookAnsweringOneKeepsTheFinishedStepUntilTheNextUpdate) {
  SetStep(0, &ModeSequenceTestCreateA, 1, 1, &ModeSequenceTestHookOne);
  SetStep(1, &ModeSequenceTestCreateB, 2, 5);
  SetStep(5, &ModeSequenceTestCreateB, 5, 5);
  const u32 sequence = NewSequence();
  Finish(sequence, 0);
  ModeSequence::Update(sequence);
  EXPECT_EQ(hookCalls, 1u);
  EXPECT_EQ(ModeSequenceState->currentStep, 1u);
  EXPECT_EQ(StepOf(sequence)->id, 100u);  // the old step stays
  EXPECT_TRUE(deletedSteps.empty());
  // Evaluated again, now against step 1's entry: result 0 chooses step 5.
  ModeSequence::Update(sequence);
  EXPECT_EQ(ModeSequenceState->currentStep, 5u);
  EXPECT_EQ(StepOf(sequence)->id, 200u);
  EXPECT_EQ(hookCalls, 1u);
  ModeSequence::DeletingDestructor(sequence, 1);
}

TEST_F(ModeSequenceTest, VisitedFlagsAreClearedOnlyWhenTheSequenceStartsAtStepZero) {
  SetStep(0, &ModeSequenceTestCreateA, 0, 0);
  SetStep(5, &ModeSequenceTestCreateB, 5, 5);
  ModeSequenceState->visitedSteps[2] = 1;
  ModeSequenceState->currentStep = 5;
  u32 sequence = NewSequence();
  EXPECT_EQ(ModeSequenceState->visitedSteps[2], 1u);
  EXPECT_EQ(ModeSequenceState->visitedSteps[5], 1u);
  EXPECT_EQ(StepOf(sequence)->id, 200u);
  EXPECT_EQ(*RootModeEntryPtr, 0u);  // only the creator publishes it
  ModeSequence::DeletingDestructor(sequence, 1);

  ModeSequenceState->currentStep = 0;
  sequence = CreateNamedEntry2Singleton();
  EXPECT_EQ(*RootModeEntryPtr, sequence);
  EXPECT_EQ(ModeSequenceState->visitedSteps[2], 0u);
  EXPECT_EQ(ModeSequenceState->visitedSteps[5], 0u);
  EXPECT_EQ(ModeSequenceState->visitedSteps[0], 1u);
  ModeSequence::DeletingDestructor(sequence, 1);
  EXPECT_EQ(*RootModeEntryPtr, 0u);
}

TEST_F(ModeSequenceTest, ACycleOfObjectlessStepsEndsTheUpdateWithOneWarning) {
  SetStep(0, nullptr, 1, 1);
  SetStep(1, nullptr, 0, 0);
  testing_support::LogCapture log;
  const u32 sequence = NewSequence();
  ModeSequence::Update(sequence);
  ModeSequence::Update(sequence);
  EXPECT_EQ(StepOf(sequence), nullptr);
  u32 warnings = 0;
  for (const zix::LogEntry& entry : log.Entries()) warnings += entry.level == spdlog::level::warn ? 1 : 0;
  EXPECT_LE(warnings, 1u);  // once a run (an earlier test may have used the warning already)
  ModeSequence::DeletingDestructor(sequence, 1);
}

TEST_F(ModeSequenceTest, AStepBeyondTheTableIsRefused) {
  SetStep(0, &ModeSequenceTestCreateA, 64, 64);
  const u32 sequence = NewSequence();
  Finish(sequence, 1);
  ModeSequence::Update(sequence);
  EXPECT_EQ(ModeSequenceState->currentStep, 0u);
  EXPECT_EQ(StepOf(sequence)->id, 100u);
  ModeSequence::DeletingDestructor(sequence, 1);
}

TEST_F(ModeSequenceTest, EnteringTheGamePhaseTwiceDoesItOnce) {
  GlobalGameRecord* record = guest::View<GlobalGameRecord>(GetGlobalGameRecord());
  SetThreadHeapIndex(3);
  EnterGamePhase();
  EXPECT_EQ(record->gameFlag, 1u);
  EXPECT_EQ(GetThreadHeapIndex(), 0u);
  SetThreadHeapIndex(3);
  EnterGamePhase();
  EXPECT_EQ(record->gameFlag, 1u);
  EXPECT_EQ(GetThreadHeapIndex(), 3u);  // nothing done the second time
  SetThreadHeapIndex(0);
}

}  // namespace
}  // namespace game
