#include <gtest/gtest.h>

#include <cstring>

#include "game/entity/motion/mctl_component.h"
#include "game/entity/motion/moho_component.h"
#include "game/entity/motion/moho_test_support.h"
#include "game/entity/motion/transform_record.h"
#include "game/render/display_modes.h"
#include "runtime/cpu/call.h"
#include "testing/log_capture.h"

namespace game {
namespace {

class MohoUpdateTest : public entity_testing::MohoTest {
 protected:
  void SetUp() override {
    MohoTest::SetUp();
    moho_ = StandardMoho();
    MohoAt(moho_)->applyToModel = 0;  // keep the model transform for the checks
    MctlAt(mctl_)->playbackRate = 0.0f;
    // Record 2 (type 6 in our table, y and z) blends from y = 0.25 to y = 1.0.
    TransformRecord& r = R(2);
    r.target.rotation[1] = 1.0f;
    r.startRotation[1] = 0.25f;
  }
  TransformRecord& R(u32 i) const { return *TransformRecordAt(MohoRecord(moho_, i)); }
  void Update() const { guest::CallVirtual<void>(moho_, MohoComponent::kUpdateSlot); }

  u32 moho_ = 0;
};

TEST_F(MohoUpdateTest, AJointWithoutANodeIsNotAdvancedButItsMatrixGoesToTheWorldTransform) {
  CmmdAt(cmmd_)->nodeIndex[3] = kNoModelNode;
  MctlAt(mctl_)->playbackRate = 1.0f;
  R(3).current.time = 2.0f;
  R(3).target.time = 10.0f;
  const u32 work = MohoWorkMatrix(moho_, 3);
  for (u32 k = 0; k < 16; ++k) guest::StoreF32(work + 4 * k, static_cast<f32>(k + 1));
  Update();
  EXPECT_EQ(R(3).current.time, 2.0f);
  EXPECT_EQ(R(4).current.time, 1.0f);  // a joint with a node advances
  for (u32 k = 0; k < 12; ++k) EXPECT_EQ(guest::LoadF32(ModelTransform() + 4 * k), static_cast<f32>(k + 1)) << k;
}

TEST_F(MohoUpdateTest, AFinishedMotionSwitchesToTheQueuedOneOnlyAtFiftyHertz) {
  for (const u32 rate : {60u, 50u}) {
    SetDisplayRefreshRate(rate);
    TransformRecord& r = R(2);
    r.current.time = 5.0f;
    r.target.time = 4.0f;
    r.queued.time = 3.0f;
    Update();
    if (rate == 60) {
      EXPECT_EQ(r.target.time, 4.0f);
      EXPECT_EQ(r.queued.time, 3.0f);
      EXPECT_EQ(r.current.rotation[1], 1.0f);  // progress stays 1.0: the target
    } else {
      EXPECT_EQ(r.target.time, 3.0f);
      EXPECT_EQ(r.queued.time, 0.0f);
    }
  }
  SetDisplayRefreshRate(60);
}

TEST_F(MohoUpdateTest, TheMarkerDurationHoldsTheStartUntilItsTimeIsReached) {
  TransformRecord& r = R(2);
  r.target.time = 1.0f;
  r.current.time = 0.5f;
  Update();
  EXPECT_EQ(r.current.rotation[1], 0.25f);
  r.current.time = 1.0f;
  Update();
  EXPECT_EQ(r.current.rotation[1], 1.0f);
  // A zero duration gives progress 0.0, the start, never a division by zero.
  r.target.time = 0.0f;
  r.current.time = 0.0f;
  Update();
  EXPECT_EQ(r.current.rotation[1], 0.25f);
}

TEST_F(MohoUpdateTest, FinishBlendsCompletesRotationsAndSnapsPositionsThenBothRequestsClear) {
  TransformRecord& r = R(2);
  r.target.time = 10.0f;
  r.target.blendTime = 10.0f;
  r.target.position[0] = 4.0f;
  r.startPosition[0] = -4.0f;
  MohoAt(moho_)->finishBlends = 1;
  MohoAt(moho_)->jumpToEnd = 1;
  Update();
  EXPECT_EQ(r.current.rotation[1], 1.0f);
  EXPECT_EQ(r.current.position[0], 4.0f);
  EXPECT_EQ(r.startPosition[0], 4.0f);
  EXPECT_EQ(r.current.time, 10.0f);  // jump to the end
  EXPECT_EQ(MohoAt(moho_)->finishBlends, 0u);
  EXPECT_EQ(MohoAt(moho_)->jumpToEnd, 0u);
}

TEST_F(MohoUpdateTest, AStateThatDrivesThePoseElsewhereSkipsTheFrameAndKeepsTheRequests) {
  State(entity_).stateId = 0x8000 | 20500;  // the low 15 bits count
  MohoAt(moho_)->finishBlends = 1;
  R(2).target.time = 10.0f;
  Update();
  EXPECT_EQ(MohoAt(moho_)->finishBlends, 1u);
  EXPECT_EQ(R(2).current.rotation[1], 0.0f);
  // An entity that logs its states is updated in those states too.
  State(entity_).stateLogMode = 1;
  Update();
  EXPECT_EQ(MohoAt(moho_)->finishBlends, 0u);
  EXPECT_EQ(R(2).current.rotation[1], 1.0f);
}

TEST_F(MohoUpdateTest, PositionsBlendFromTheStartAndTheRootHeightIsScaled) {
  State(entity_).scaleBase = 2.0f;
  TransformRecord& root = R(0);
  root.target.blendTime = 4.0f;
  root.current.blendTime = 0.0f;
  MctlAt(mctl_)->playbackRate = 1.0f;
  for (u32 k = 0; k < 3; ++k) {
    root.target.position[k] = 8.0f;
    root.startPosition[k] = 0.0f;
  }
  Update();
  // One frame of four: a quarter of the way.
  EXPECT_EQ(root.current.position[1], 2.0f);
  EXPECT_EQ(guest::LoadF32(NodeMatrix(0) + 48), 2.0f);
  EXPECT_EQ(guest::LoadF32(NodeMatrix(0) + 52), 4.0f);  // the root height scaled by 2
  EXPECT_EQ(guest::LoadF32(NodeMatrix(0) + 56), 2.0f);
  EXPECT_EQ(guest::LoadF32(NodeMatrix(0) + 60), 1.0f);
  // Other joints take their position only while they blend one.
  EXPECT_EQ(guest::LoadF32(NodeMatrix(5) + 48), 0.0f);
}

TEST_F(MohoUpdateTest, HoldOnlyAdvancesTimesAndApplyToModelPlacesTheModel) {
  MohoAt(moho_)->hold = 1;
  MctlAt(mctl_)->playbackRate = 1.0f;
  R(2).target.time = 10.0f;
  Matrix44::SetIdentity(NodeMatrix(2));
  guest::StoreF32(MohoWorkMatrix(moho_, 2), 3.0f);
  Update();
  EXPECT_EQ(R(2).current.time, 1.0f);
  EXPECT_EQ(R(2).current.rotation[1], 0.0f);
  EXPECT_TRUE(IsIdentity(NodeMatrix(2)));

  MohoAt(moho_)->hold = 0;
  MohoAt(moho_)->applyToModel = 1;
  State(entity_).angles[1] = 0.5f;
  Update();
  guest::StackFrame frame;
  const u32 expected = frame.Alloc(64);
  Matrix44::SetRotationEuler(expected, entity_ + static_cast<u32>(offsetof(StateObject, angles)));
  for (u32 k = 0; k < 12; ++k) EXPECT_EQ(guest::LoadF32(ModelTransform() + 4 * k), guest::LoadF32(expected + 4 * k)) << k;
}

TEST_F(MohoUpdateTest, AComponentWithoutItsPartsIsLeftAloneAndLoggedOnce) {
  testing_support::LogCapture log;
  const u32 unbound = NewNode("CHAR", entity_);
  const u32 lonely = MohoComponent::Construct(OperatorNew(sizeof(MohoComponent)), unbound, 21, 1);
  MohoAt(lonely)->finishBlends = 1;
  const size_t before = log.Messages("entity").size();
  for (int frame = 0; frame < 3; ++frame) guest::CallVirtual<void>(lonely, MohoComponent::kUpdateSlot);
  EXPECT_EQ(log.Messages("entity").size(), before + 1);
  EXPECT_EQ(MohoAt(lonely)->finishBlends, 1u);
}

}  // namespace
}  // namespace game
