#include "game/entity/motion/joint_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/angle.h"
#include "game/core/sine_table.h"
#include "game/entity/motion/moho_test_support.h"
#include "game/entity/motion/motion_keys.h"
#include "game/entity/motion/transform_record.h"
#include "game/entity/play_state.h"

namespace game {
namespace {

class JointPoseTest : public entity_testing::MohoTest {
 protected:
  void SetUp() override {
    MohoTest::SetUp();
    AddMctl();
    // Every well-known node known: twist node entries 25..32 are nodes 25..32.
    AddCmmd(MakeModel(kWellKnownNodeCount));
    moho_ = NewMoho();
    dest_ = OperatorNew(64);
    expected_ = OperatorNew(64);
  }
  TransformRecord& R(u32 i) const { return *TransformRecordAt(MohoRecord(moho_, i)); }
  u32 Rec(u32 i) const { return MohoRecord(moho_, i); }
  u32 Angles(u32 i) const { return Rec(i) + static_cast<u32>(offsetof(TransformRecord, current.rotation)); }
  static void SetKey(be<f32>* rotation, u32 c, u32 key) { guest::Store32(guest::AddressOf(&rotation[c]), key); }
  static u32 Bits(f32 v) {
    u32 b;
    std::memcpy(&b, &v, 4);
    return b;
  }
  // Rows 0..2 of the matrix against the rotation rows of `expected`.
  static bool SameRotation(u32 m, u32 expected) {
    return std::memcmp(guest::HostAddress(m), guest::HostAddress(expected), 48) == 0;
  }
  static f32 Unit() { return *SineTableStep; }
  static f32 HalfTurn() { return *AngleHalfTurn; }
  static f32 FullTurn() { return *AngleFullTurn; }

  u32 moho_ = 0;
  u32 dest_ = 0;
  u32 expected_ = 0;
};

TEST_F(JointPoseTest, PreparingAKeyedTargetConvertsOnlyTheTypesChannels) {
  TransformRecord& r = R(3);
  r.channelType = 5;  // x and z
  r.current.rotation[0] = 0.5f;
  r.current.rotation[2] = -0.25f;
  SetKey(r.target.rotation, 0, 0xABCD8000);  // only the low half counts
  SetKey(r.target.rotation, 1, 0x00001234);
  SetKey(r.target.rotation, 2, 0x00004000);
  PrepareRecordTarget(Rec(3));
  EXPECT_EQ(r.target.rotation[0], -32768.0f * Unit());
  EXPECT_EQ(guest::Load32(guest::AddressOf(&r.target.rotation[1])), 0x1234u);
  EXPECT_EQ(r.target.rotation[2], 16384.0f * Unit());
  // The current angles become the start, a turn away when the short way round needs it.
  EXPECT_EQ(r.startRotation[0], 0.5f - FullTurn());
  EXPECT_EQ(r.startRotation[2], -0.25f);
}

TEST_F(JointPoseTest, TheStartMovesATurnWhenTheTargetLiesMoreThanHalfATurnAway) {
  ASSERT_GT(HalfTurn(), 3.1f);
  TransformRecord& r = R(2);
  r.channelType = 2;  // y
  const u32 key = static_cast<u32>(std::lround(3.0 / static_cast<double>(Unit())));
  struct Case {
    f32 start;
    u32 key;
    f32 expectedStart;
  };
  const f32 target = static_cast<f32>(static_cast<s16>(key)) * Unit();
  ASSERT_NEAR(target, 3.0f, 1e-3f);
  const Case cases[] = {{-3.0f, key, -3.0f + FullTurn()},
                        {3.0f, static_cast<u32>(-static_cast<s32>(key)) & 0xFFFF, 3.0f - FullTurn()},
                        {1.0f, key, 1.0f}};
  for (const Case& c : cases) {
    r.current.rotation[1] = c.start;
    SetKey(r.target.rotation, 1, c.key);
    PrepareRecordTarget(Rec(2));
    EXPECT_EQ(r.startRotation[1], c.expectedStart) << c.start;
  }
}

TEST_F(JointPoseTest, BelowTheSmallestWeightTheTargetIsTakenAndStillBuilt) {
  const f32 tiny = static_cast<f32>(*MotionKeyScale) * 0.5f;
  struct Case {
    u8 type;
    u32 axis;
  };
  for (const Case c : {Case{2, 1}, Case{4, 2}}) {
    TransformRecord& r = R(2);
    r.channelType = c.type;
    for (u32 k = 0; k < 4; ++k) {
      r.target.rotation[k] = 4.0f + static_cast<f32>(k);
      r.startRotation[k] = -1.0f;
    }
    EvaluateChannelPose(moho_, Rec(2), 0, 2, dest_, tiny);
    const f32 wrapped = (4.0f + static_cast<f32>(c.axis)) - FullTurn();
    EXPECT_EQ(r.current.rotation[c.axis], wrapped);
    EXPECT_EQ(r.current.rotation[3], 7.0f);
    (c.type == 2 ? Matrix44::SetRotationY : Matrix44::SetRotationZ)(expected_, wrapped);
    EXPECT_TRUE(SameMatrix(dest_, expected_)) << int{c.type};
  }
}

TEST_F(JointPoseTest, ForearmTwistGoesToBothTwistNodesScaledOrToOneUnscaled) {
  TransformRecord& r = R(7);
  r.channelType = 3;
  r.target.rotation[0] = 1.0f;
  r.target.rotation[1] = 0.5f;
  r.startRotation[0] = 1.0f;
  r.startRotation[1] = 0.5f;
  for (const u8 flag : {u8{2}, u8{1}}) {
    for (const u32 node : {27u, 31u}) Matrix44::SetIdentity(NodeMatrix(node));
    r.twistFlag = flag;
    EvaluateChannelPose(moho_, Rec(7), 0, 7, dest_, 0.5f);
    Matrix44::SetRotationY(expected_, 0.5f);
    EXPECT_TRUE(SameMatrix(dest_, expected_));  // the joint keeps only its bend
    const f32 twist = flag == 2 ? 1.0f * static_cast<f32>(*JointTwistShare) : 1.0f;
    Matrix44::SetRotationX(expected_, twist);
    EXPECT_TRUE(SameRotation(NodeMatrix(27), expected_)) << int{flag};
    if (flag == 2) {
      EXPECT_TRUE(SameRotation(NodeMatrix(31), expected_));
    } else {
      EXPECT_TRUE(IsIdentity(NodeMatrix(31)));
    }
  }
  // The other forearm uses entries 28 and 32.
  Matrix44::SetIdentity(NodeMatrix(28));
  EvaluateChannelPose(moho_, Rec(7), 0, 11, dest_, 0.5f);
  Matrix44::SetRotationX(expected_, 1.0f);
  EXPECT_TRUE(SameRotation(NodeMatrix(28), expected_));
}

TEST_F(JointPoseTest, PositionTargetsDifferOnlyBeyondTheTolerancesAndNeverInPlayModeOne) {
  const u32 a = OperatorNew(16);
  const u32 b = OperatorNew(16);
  const f32 across = *JointPositionTolerance;
  const f32 up = *JointHeightTolerance;
  struct Case {
    f32 dx, dy, dz;
    u32 differs;
  };
  const Case cases[] = {{0, 0, 0, 0}, {across, up, -across, 0}, {across * 2, 0, 0, 1}, {0, up * 2, 0, 1},
                        {0, 0, -across * 2, 1}};
  const u32 mode = PlayState->playMode;
  for (const Case& c : cases) {
    for (u32 k = 0; k < 3; ++k) guest::StoreF32(a + 4 * k, 1.0f);
    guest::StoreF32(b, 1.0f + c.dx);
    guest::StoreF32(b + 4, 1.0f + c.dy);
    guest::StoreF32(b + 8, 1.0f + c.dz);
    PlayState->playMode = 0;
    EXPECT_EQ(PositionTargetDiffers(a, b), c.differs) << c.dx << " " << c.dy << " " << c.dz;
    PlayState->playMode = 1;
    EXPECT_EQ(PositionTargetDiffers(a, b), 0u);
  }
  PlayState->playMode = mode;
}

TEST_F(JointPoseTest, ScalingAPositionTargetMarksShortJumpsAndScalesAlongTheGround) {
  const u32 mode = PlayState->playMode;
  PlayState->playMode = 0;
  TransformRecord& r = R(0);
  const f32 limit = *JointJumpBlendLimit;
  for (u32 k = 0; k < 3; ++k) r.target.position[k] = static_cast<f32>(k + 1);
  r.startPosition[0] = 50.0f;  // far away
  r.target.blendTime = limit;
  ScalePositionTarget(Rec(0), 0.0f);
  EXPECT_EQ(r.target.blendTime, 1.0f);
  EXPECT_EQ(r.target.position[0], 1.0f);  // scale 0.0 leaves the target
  EXPECT_EQ(r.target.position[2], 3.0f);
  r.target.blendTime = limit * 2;
  ScalePositionTarget(Rec(0), 2.0f);
  EXPECT_EQ(r.target.blendTime, limit * 2);
  EXPECT_EQ(r.target.position[0], 2.0f);
  EXPECT_EQ(r.target.position[1], 2.0f);
  EXPECT_EQ(r.target.position[2], 6.0f);
  PlayState->playMode = mode;
}

// Hand-written single-precision reference of the blends: a - (a - b) w with the difference
// rounded and one fused multiply-subtract.
f32 ReferenceBlend(f32 a, f32 b, f32 w) {
  const f32 d = a - b;
  return -std::fma(d, w, -a);
}
f32 ReferenceWrap(f32 v) {
  if (v > static_cast<f32>(*AngleHalfTurn)) return v - static_cast<f32>(*AngleFullTurn);
  if (v < static_cast<f32>(*AngleRangeLow)) return v + static_cast<f32>(*AngleFullTurn);
  return v;
}

TEST_F(JointPoseTest, AFixedPoseOfThreeJointsMatchesTheSinglePrecisionReferenceToTheBit) {
  // Joint 2 of type 2, joint 8 of type 3 (no twist nodes), joint 0 of type 7 (no twist nodes).
  R(2).channelType = 2;
  R(8).channelType = 3;
  R(8).twistFlag = 0;
  R(0).channelType = 7;
  R(0).twistFlag = 0;
  const f32 q1[4] = {0.7f, -2.9f, 1.3f, 0.0f};
  const f32 q3[4] = {-0.45f, 3.05f, -0.6f, 0.0f};
  guest::StackFrame frame;
  const u32 angles = frame.Alloc(16);
  const u32 turn = frame.Alloc(64);
  for (const f32 w : {0.3f, 0.7f}) {
    for (const u32 j : {0u, 2u, 8u}) {
      for (u32 k = 0; k < 4; ++k) {
        R(j).target.rotation[k] = q1[k];
        R(j).startRotation[k] = q3[k];
        R(j).current.rotation[k] = 0.0f;
      }
    }
    Matrix44::SetRotationEuler(MohoRecord(moho_, 0) + static_cast<u32>(offsetof(TransformRecord, targetMatrix)),
                               Angles(2));  // any fixed target rotation

    EvaluateChannelPose(moho_, Rec(2), 0, 2, dest_, w);
    const f32 y = ReferenceWrap(ReferenceBlend(q1[1], q3[1], w));
    EXPECT_EQ(Bits(R(2).current.rotation[1]), Bits(y)) << w;
    Matrix44::SetRotationY(expected_, y);
    EXPECT_TRUE(SameMatrix(dest_, expected_)) << w;

    EvaluateChannelPose(moho_, Rec(8), 0, 8, dest_, w);
    const f32 x8 = ReferenceBlend(q1[0], q3[0], w);
    const f32 y8 = ReferenceBlend(q1[1], q3[1], w);
    EXPECT_EQ(Bits(R(8).current.rotation[0]), Bits(x8)) << w;
    EXPECT_EQ(Bits(R(8).current.rotation[1]), Bits(y8)) << w;
    guest::StoreF32(angles, x8);
    guest::StoreF32(angles + 4, y8);
    guest::StoreF32(angles + 8, 0.0f);
    Matrix44::SetRotationEuler(expected_, angles);
    EXPECT_TRUE(SameMatrix(dest_, expected_)) << w;

    EvaluateChannelType7(moho_, Rec(0), 0, 0, dest_, w);
    const f32 x0 = q1[0];
    const f32 y0 = q1[1] * w;
    const f32 z0 = std::fma(q1[2], w, -q1[0]);
    EXPECT_EQ(Bits(R(0).current.rotation[0]), Bits(x0));
    EXPECT_EQ(Bits(R(0).current.rotation[1]), Bits(y0)) << w;
    EXPECT_EQ(Bits(R(0).current.rotation[2]), Bits(z0)) << w;
    guest::StoreF32(angles, x0);
    guest::StoreF32(angles + 4, y0);
    guest::StoreF32(angles + 8, z0);
    Matrix44::SetRotationXYX(turn, angles);
    console::gfxutil::MatrixMultiply(expected_, turn,
                                     MohoRecord(moho_, 0) + static_cast<u32>(offsetof(TransformRecord, targetMatrix)));
    EXPECT_TRUE(SameMatrix(dest_, expected_)) << w;
    EXPECT_TRUE(SameMatrix(MohoRecord(moho_, 0) + static_cast<u32>(offsetof(TransformRecord, poseMatrix)), dest_));
  }
}

TEST_F(JointPoseTest, ASwingTwistTargetLeadsFromTheLastMatrixToItsTarget) {
  // With the last matrix equal to the target rotation the turn between them is none.
  TransformRecord& r = R(0);
  r.channelType = 7;
  r.twistFlag = 0;
  SetKey(r.target.rotation, 0, 0x1000);
  SetKey(r.target.rotation, 1, 0x0800);
  SetKey(r.target.rotation, 2, 0xF000);
  const u32 pose = Rec(0) + static_cast<u32>(offsetof(TransformRecord, poseMatrix));
  const u32 target = Rec(0) + static_cast<u32>(offsetof(TransformRecord, targetMatrix));
  Matrix44::SetRotationEulerAngle16(pose, Rec(0) + static_cast<u32>(offsetof(TransformRecord, target.rotation)));
  PrepareRecordTarget(Rec(0));
  EXPECT_TRUE(SameMatrix(pose, target));
  // At weight 1.0 the joint shows the last matrix, at 0.0 the target: here both the same.
  for (const f32 w : {1.0f, 0.0f}) {
    EvaluateChannelType7(moho_, Rec(0), 0, 0, dest_, w);
    for (u32 k = 0; k < 16; ++k) EXPECT_NEAR(guest::LoadF32(dest_ + 4 * k), guest::LoadF32(target + 4 * k), 1e-4f) << k;
    EXPECT_TRUE(SameMatrix(pose, dest_));
  }
}

}  // namespace
}  // namespace game
