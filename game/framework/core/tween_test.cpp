#include "game/framework/core/tween.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/object_array.h"
#include "game/framework/core/framework_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

class TweenTest : public framework_testing::FrameworkTest {
 protected:
  u32 NewTween(u32 category = 7) {
    const u32 tween = OperatorNew(sizeof(Tween));
    Tween::Construct(tween, category);
    owned_.push_back(tween);
    return tween;
  }
  void TearDown() override {
    for (u32 object : owned_) guest::CallVirtual<u32>(object, 0, 1u);
    FrameworkTest::TearDown();
  }
  static u32 Parameters(guest::StackFrame& frame, TweenParameters p) {
    const u32 block = frame.Alloc(sizeof(TweenParameters));
    *guest::View<TweenParameters>(block) = p;
    return block;
  }
  static Tween* T(u32 tween) { return guest::View<Tween>(tween); }
  // One registry pass of the object.
  static void Update(u32 object) { guest::CallVirtual<void>(object, 1); }

  std::vector<u32> owned_;
};

TEST_F(TweenTest, ATweenMovesAtItsRateAndLandsOnItsTarget) {
  guest::StackFrame frame;
  const u32 tween = NewTween();
  EXPECT_EQ(UpdateList(7), (std::vector<u32>{tween}));
  Tween::StartFromBlock(tween, Parameters(frame, {{0.0f}, {99.0f}, {10.0f}, {5.0f}, {0.0f}, {0.0f}}));
  EXPECT_EQ(T(tween)->parameters.value, 0.0f) << "the value starts at from";
  const f32 expected[] = {2, 4, 6, 8, 10};
  for (u32 i = 0; i < 5; ++i) {
    Update(tween);
    EXPECT_EQ(T(tween)->parameters.value, expected[i]) << i;
    EXPECT_EQ(T(tween)->finished, i == 4 ? 1u : 0u) << i;
  }
  EXPECT_EQ(T(tween)->running, 0u);
  Update(tween);
  EXPECT_EQ(T(tween)->parameters.value, 10.0f);
}

TEST_F(TweenTest, ADelayHoldsTheValue) {
  guest::StackFrame frame;
  const u32 tween = NewTween();
  Tween::StartFromBlock(tween, Parameters(frame, {{0.0f}, {0.0f}, {10.0f}, {5.0f}, {2.0f}, {0.0f}}));
  std::vector<f32> values;
  std::vector<u32> finished;
  for (u32 i = 0; i < 7; ++i) {
    Update(tween);
    values.push_back(T(tween)->parameters.value);
    finished.push_back(T(tween)->finished);
  }
  EXPECT_EQ(values, (std::vector<f32>{0, 0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(finished, (std::vector<u32>{0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(TweenTest, ZeroDurationJumpsAtTheFirstUpdate) {
  guest::StackFrame frame;
  const u32 tween = NewTween();
  Tween::StartFromBlock(tween, Parameters(frame, {{3.0f}, {0.0f}, {10.0f}, {0.0f}, {0.0f}, {0.0f}}));
  EXPECT_EQ(T(tween)->parameters.value, 3.0f);
  Update(tween);
  EXPECT_EQ(T(tween)->parameters.value, 10.0f);
  EXPECT_EQ(T(tween)->finished, 1u);
}

TEST_F(TweenTest, TheFrameScaleStretchesTheStep) {
  guest::StackFrame frame;
  const u32 tween = NewTween();
  DisplayRecordData->frameFactor = 2.0f;
  Tween::StartFromBlock(tween, Parameters(frame, {{0.0f}, {0.0f}, {10.0f}, {5.0f}, {0.0f}, {0.0f}}));
  Update(tween);
  EXPECT_EQ(T(tween)->parameters.value, 4.0f);
  EXPECT_EQ(T(tween)->parameters.elapsed, 2.0f);
}

TEST_F(TweenTest, ResetAndPresets) {
  const u32 tween = NewTween();
  Tween::InitPresetA(tween);
  EXPECT_EQ(T(tween)->parameters.to, 1.0f);
  EXPECT_EQ(T(tween)->running, 1u);
  Tween::Reset(tween, 1);
  EXPECT_EQ(T(tween)->parameters.value, 1.0f);
  EXPECT_EQ(T(tween)->parameters.to, 0.0f);
  EXPECT_EQ(T(tween)->parameters.from, 0.0f);
  EXPECT_EQ(T(tween)->running, 0u);
  Tween::InitPresetB(tween);
  EXPECT_EQ(T(tween)->parameters.value, 1.0f);
  EXPECT_EQ(T(tween)->parameters.to, 0.0f);
  Tween::Reset(tween, 0);
  EXPECT_EQ(T(tween)->parameters.value, 0.0f);
  // An idle tween does not move.
  Update(tween);
  EXPECT_EQ(T(tween)->parameters.value, 0.0f);
  EXPECT_EQ(T(tween)->finished, 0u);
}

TEST_F(TweenTest, ATableMovesItsUsedEntriesAndAsksThemAll) {
  guest::StackFrame frame;
  const u32 table = frame.Alloc(sizeof(TweenTable));
  TweenTable::Construct(table, 2, 9);
  EXPECT_EQ(UpdateList(9), (std::vector<u32>{table, table + static_cast<u32>(sizeof(Tween))}));
  EXPECT_EQ(UpdateList(0).size(), 8u);
  EXPECT_EQ(TweenTable::AllFinished(table), 0u) << "new entries are not finished";
  const u32 p = Parameters(frame, {{0.0f}, {0.0f}, {1.0f}, {1.0f}, {0.0f}, {0.0f}});
  TweenTable::StartEntry(table, 0, p);
  TweenTable::StartEntry(table, 1, p);
  EXPECT_EQ(TweenTable::AllFinished(table), 0u);
  Update(table);
  EXPECT_EQ(TweenTable::AllFinished(table), 0u);
  Update(table + sizeof(Tween));
  EXPECT_EQ(TweenTable::AllFinished(table), 1u);
  TweenTable::Reset(table, 1, 0);
  EXPECT_EQ(TweenTable::AllFinished(table), 0u);
  // An index past the table does nothing.
  TweenTable::StartEntry(table, 10, p);
  TweenTable::Destruct(table);
  EXPECT_TRUE(UpdateList(9).empty());
  EXPECT_TRUE(UpdateList(0).empty());

  TweenTable::Construct(table, 0, 9);
  EXPECT_EQ(TweenTable::AllFinished(table), 1u);
  TweenTable::Destruct(table);
}

TEST_F(TweenTest, OscillatorsBounceAndCountCycles) {
  const u32 array = OperatorNew(TweenArray::SizeFor(2));
  TweenArray::Construct(array, 2, 8);
  owned_.push_back(array);
  const TweenArray* a = guest::View<TweenArray>(array);
  EXPECT_EQ(a->records[1].end, 1.0f);
  EXPECT_FLOAT_EQ(a->records[1].delta, 1.0f / 30.0f);
  EXPECT_EQ(a->records[1].steps, 32);

  TweenArray::StartAt(array, 0, 0.0f, 1.0f, 10, 0.0f);
  guest::View<TweenArray>(array)->records[0].delta = 0.3f;
  const f32 expected[] = {0.3f, 0.6f, 0.9f, 1.0f, 0.7f, 0.4f, 0.1f, 0.0f};
  for (u32 i = 0; i < 8; ++i) {
    Update(array);
    EXPECT_NEAR(TweenArray::GetValue(array, 0), expected[i], 1e-5) << i;
    EXPECT_EQ(a->records[0].falling, i >= 3 && i < 7 ? 1u : 0u) << i;
    EXPECT_EQ(TweenArray::GetCycles(array, 0), i == 7 ? 1 : 0) << i;
  }
  EXPECT_EQ(TweenArray::GetValue(array, 0), 0.0f);

  EXPECT_EQ(TweenArray::Start(array, 1, 0.0f, 1.0f, 4), 0.25f);
  TweenArray::ResetNearEnd(array, 1);
  EXPECT_EQ(TweenArray::GetValue(array, 1), 0.75f);
  TweenArray::Start(array, 1, 0.5f, 1.0f, 1);
  TweenArray::ResetNearEnd(array, 1);
  EXPECT_EQ(TweenArray::GetValue(array, 1), 0.5f) << "never below the start";
}

TEST_F(TweenTest, ValuesAsIntegersSaturate) {
  const u32 array = OperatorNew(TweenArray::SizeFor(1));
  TweenArray::Construct(array, 1, 8);
  owned_.push_back(array);
  const struct {
    f32 value;
    s32 expected;
  } cases[] = {{2.9f, 2},
               {-2.9f, -2},
               {3e9f, INT_MAX},
               {-3e9f, INT_MIN},
               {std::numeric_limits<f32>::quiet_NaN(), INT_MIN}};
  for (const auto& c : cases) {
    guest::View<TweenArray>(array)->records[0].current = c.value;
    EXPECT_EQ(TweenArray::GetValueAsInt(array, 0), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace game

namespace game {
namespace {

class TweenArrayOfObjectsTest : public TweenTest {};

TEST_F(TweenArrayOfObjectsTest, AnArrayOfTweensIsDestroyedLastFirstAndReleasedWhole) {
  const u32 freeBefore = system_data_testing::NotAllocated(0);
  const u32 first = NewObjectArray(3, sizeof(Tween), alignof(Tween));
  ASSERT_NE(first, 0u);
  EXPECT_EQ(ObjectArrayCount(first), 3u);
  EXPECT_EQ(first % 4, 0u);
  for (u32 i = 0; i < 3; ++i) Tween::Construct(first + i * sizeof(Tween), 6);
  EXPECT_EQ(UpdateList(6), (std::vector<u32>{first, first + 48, first + 96}));
  guest::CallVirtual<u32>(first, 0, 3u);
  EXPECT_TRUE(UpdateList(6).empty());
  EXPECT_EQ(system_data_testing::NotAllocated(0), freeBefore);

  // Flags 2 destroys without releasing.
  const u32 kept = NewObjectArray(2, sizeof(Tween), 16);
  ASSERT_NE(kept, 0u);
  EXPECT_EQ(kept % 16, 0u);
  for (u32 i = 0; i < 2; ++i) Tween::Construct(kept + i * sizeof(Tween), 6);
  guest::CallVirtual<u32>(kept, 0, 2u);
  EXPECT_TRUE(UpdateList(6).empty());
  EXPECT_EQ(ObjectArrayCount(kept), 2u);
  FreeHeapBlock(kept - 16, 2);
  EXPECT_EQ(system_data_testing::NotAllocated(0), freeBefore);

  // A count whose size does not fit 32 bits is refused.
  EXPECT_EQ(NewObjectArray(0x10000000, sizeof(Tween), 4), 0u);
}

}  // namespace
}  // namespace game
