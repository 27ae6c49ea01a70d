#include "game/entity/motion/sara_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/entity/entity_state_test_support.h"
#include "game/entity/motion/transform_record.h"
#include "testing/log_capture.h"

namespace game {
namespace {

class SaraComponentTest : public entity_testing::EntityStateTest {
 protected:
  void SetUp() override {
    EntityStateTest::SetUp();
    entity_ = NewStateObject();
    point_ = OperatorNew(16);
    SetPoint(1.0f, 10.0f, 3.0f);
    State(entity_).locationRef = point_;
    State(entity_).scaleMultiplier = 2.0f;
    record_ = OperatorNew(sizeof(TransformRecord));
    std::memset(guest::HostAddress(record_), 0, sizeof(TransformRecord));
  }
  void SetPoint(f32 x, f32 y, f32 z) const {
    guest::StoreF32(point_, x);
    guest::StoreF32(point_ + 4, y);
    guest::StoreF32(point_ + 8, z);
  }
  u32 NewSara(u32 tracked) const {
    return SaraComponent::Construct(OperatorNew(sizeof(SaraComponent)), entity_, tracked);
  }
  TransformRecord& Record() const { return *guest::View<TransformRecord>(record_); }
  // Current, target and start positions of one axis.
  void SetAxis(u32 axis, f32 current, f32 target, f32 start) const {
    Record().current.position[axis] = current;
    Record().target.position[axis] = target;
    Record().startPosition[axis] = start;
  }
  void ExpectAxis(u32 axis, f32 current, f32 target, f32 start) const {
    EXPECT_EQ(Record().current.position[axis], current) << axis;
    EXPECT_EQ(Record().target.position[axis], target) << axis;
    EXPECT_EQ(Record().startPosition[axis], start) << axis;
  }

  u32 entity_ = 0;
  u32 point_ = 0;
  u32 record_ = 0;
};

TEST_F(SaraComponentTest, ConstructionKeepsItsArguments) {
  const u32 sara = NewSara(record_);
  const SaraComponent& s = *guest::View<SaraComponent>(sara);
  EXPECT_EQ(s.node.tag, MakeTag("SARA"));
  EXPECT_EQ(s.node.payload, sara);
  EXPECT_EQ(s.node.classTable, SaraComponentTable.address());
  EXPECT_EQ(s.entity, entity_);
  EXPECT_EQ(s.trackedValues, record_);
}

TEST_F(SaraComponentTest, TheHeightSentinelMovesOnlyTheHorizontalCoordinates) {
  SetAxis(0, 0.5f, 4.0f, 2.0f);
  SetAxis(1, 2.0f, 6.0f, 7.0f);
  SetAxis(2, -1.0f, 1.0f, 0.0f);
  State(entity_).location[1] = 42.0f;
  UpdateTrackedFloatDeltas(NewSara(record_), *DeltaStepScale);
  EXPECT_EQ(State(entity_).location[0], 1.0f);
  EXPECT_EQ(State(entity_).location[1], 42.0f);
  EXPECT_EQ(State(entity_).location[2], 3.0f);
  ExpectAxis(0, 0.0f, 3.5f, 1.5f);
  ExpectAxis(1, 2.0f, 6.0f, 7.0f);
  ExpectAxis(2, 0.0f, 2.0f, 1.0f);
}

TEST_F(SaraComponentTest, AHeightSetsTheLocationAndShiftsTheTrackedHeights) {
  SetAxis(1, 2.0f, 6.0f, 7.0f);
  UpdateTrackedFloatDeltas(NewSara(record_), 4.0f);
  EXPECT_EQ(State(entity_).location[1], 4.0f);
  // (10 - 4) / 2 = 3: a change of 1 for both sums.
  ExpectAxis(1, 3.0f, 7.0f, 8.0f);

  // A height that is not a number is not the sentinel.
  UpdateTrackedFloatDeltas(NewSara(record_), std::numeric_limits<f32>::quiet_NaN());
  EXPECT_TRUE(std::isnan(State(entity_).location[1].get()));
}

TEST_F(SaraComponentTest, WithoutTrackedValuesOnlyTheLocationChanges) {
  SetAxis(0, 0.5f, 4.0f, 2.0f);
  UpdateTrackedFloatDeltas(NewSara(0), 4.0f);
  EXPECT_EQ(State(entity_).location[0], 1.0f);
  EXPECT_EQ(State(entity_).location[1], 4.0f);
  EXPECT_EQ(State(entity_).location[2], 3.0f);
  ExpectAxis(0, 0.5f, 4.0f, 2.0f);
  UpdateTrackedFloatDeltas(0, 4.0f);  // no component: nothing
}

TEST_F(SaraComponentTest, AnEntityWithoutAReferencePointIsLeftAlone) {
  testing_support::LogCapture log;
  State(entity_).locationRef = 0;
  SetAxis(0, 0.5f, 4.0f, 2.0f);
  UpdateTrackedFloatDeltas(NewSara(record_), 4.0f);
  ExpectAxis(0, 0.5f, 4.0f, 2.0f);
  EXPECT_EQ(State(entity_).location[1], 0.0f);
  EXPECT_EQ(log.Messages("entity").size(), 1u);
}

}  // namespace
}  // namespace game
