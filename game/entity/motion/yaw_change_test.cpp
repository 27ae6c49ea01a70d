#include "game/entity/motion/yaw_change.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/core/angle.h"
#include "game/entity/character/character_entity.h"
#include "game/entity/entity.h"
#include "game/entity/motion/moho_component.h"
#include "game/entity/motion/moho_test_support.h"
#include "game/entity/motion/transform_record.h"

namespace game {
namespace {

f32 Degrees(f32 d) { return d * std::numbers::pi_v<f32> / 180.0f; }

class YawChangeTest : public entity_testing::MohoTest {
 protected:
  void SetUp() override {
    MohoTest::SetUp();
    ASSERT_EQ(static_cast<f32>(*AngleHalfTurn), std::numbers::pi_v<f32>);
    character_ = StateObject::Construct(OperatorNew(sizeof(CharacterEntity)));
    list_ = character_ + static_cast<u32>(offsetof(Entity, components));
    TaggedNode::Construct(list_, MakeTag("CHAR"), character_);
  }
  // A pose holder on the character's list: the MoHo component, or a block of its layout tagged
  // 'S3MW'. Its first record's two pose matrices start as the identity.
  u32 AddHolder(const char (&tag)[5]) const {
    const u32 holder = MohoComponent::Construct(OperatorNew(sizeof(MohoComponent)), list_, 21, 1);
    MohoAt(holder)->node.tag = MakeTag(tag);
    TaggedNode::Append(list_, holder);
    return holder;
  }
  f32 Yaw() const { return State(character_).angles[1]; }
  static u32 PoseMatrix(u32 holder, size_t field) { return MohoAt(holder)->records + static_cast<u32>(field); }
  // Rows 0..2 of `m` against a turn about y by `angle`.
  static void ExpectTurnedBy(u32 m, f32 angle) {
    guest::StackFrame frame;
    const u32 expected = frame.Alloc(64);
    Matrix44::SetRotationY(expected, angle);
    for (u32 k = 0; k < 12; ++k) EXPECT_NEAR(guest::LoadF32(m + 4 * k), guest::LoadF32(expected + 4 * k), 1e-6f) << k;
  }

  u32 character_ = 0;
  u32 list_ = 0;
};

TEST_F(YawChangeTest, TheYawWrapsOnceIntoTheHalfTurnRange) {
  struct Case {
    f32 yaw, change, expected;
  };
  const Case cases[] = {{170, 20, -170}, {-170, -20, 170}, {10, 20, 30}};
  for (const Case& c : cases) {
    State(character_).angles[1] = Degrees(c.yaw);
    ComposeMoHoTransform(0, character_, 0, list_, Degrees(c.change));
    EXPECT_NEAR(Yaw(), Degrees(c.expected), 1e-5f) << c.yaw << " " << c.change;
  }
}

TEST_F(YawChangeTest, ASidesSwappedEntityTurnsTheOtherWayAndItsPoseTurnsAgainstTheYaw) {
  const u32 moho = AddHolder("MoHo");
  const u32 translation = PoseMatrix(moho, offsetof(TransformRecord, targetMatrix)) + 48;
  guest::StoreF32(translation, 5.0f);
  State(character_).sidesSwapped = 1;
  State(character_).angles[1] = 0.0f;
  ComposeMoHoTransform(0, character_, 0, list_, Degrees(30));
  EXPECT_NEAR(Yaw(), Degrees(-30), 1e-6f);
  ExpectTurnedBy(PoseMatrix(moho, offsetof(TransformRecord, poseMatrix)), Degrees(30));
  ExpectTurnedBy(PoseMatrix(moho, offsetof(TransformRecord, targetMatrix)), Degrees(30));
  EXPECT_EQ(guest::LoadF32(translation), 5.0f);  // row 3 stays
}

TEST_F(YawChangeTest, TheS3mwHolderServesWhenThereIsNoMoHoAndWithoutEitherOnlyTheYawMoves) {
  ComposeMoHoTransform(0, character_, 0, list_, Degrees(40));
  EXPECT_NEAR(Yaw(), Degrees(40), 1e-6f);
  const u32 s3mw = AddHolder("S3MW");
  ComposeMoHoTransform(0, character_, 0, list_, Degrees(-20));
  ExpectTurnedBy(PoseMatrix(s3mw, offsetof(TransformRecord, poseMatrix)), Degrees(20));
}

TEST_F(YawChangeTest, APendingYawIsAppliedOnceAndNothingHappensWithoutOne) {
  const u32 moho = AddHolder("MoHo");
  CharacterEntity& c = *guest::View<CharacterEntity>(character_);
  c.pendingYaw = 0.0f;
  ApplyPendingYaw(character_);
  EXPECT_EQ(Yaw(), 0.0f);
  EXPECT_TRUE(IsIdentity(PoseMatrix(moho, offsetof(TransformRecord, poseMatrix))));
  ApplyPendingYaw(0);

  c.pendingYaw = Degrees(15);
  ApplyPendingYaw(character_);
  EXPECT_EQ(Yaw(), Degrees(15));
  EXPECT_EQ(c.pendingYaw, 0.0f);
  ExpectTurnedBy(PoseMatrix(moho, offsetof(TransformRecord, poseMatrix)), Degrees(-15));
}

TEST_F(YawChangeTest, AngleDistanceTakesTheShortWayRound) {
  guest::StackFrame frame;
  const u32 a = frame.Alloc(4);
  struct Case {
    f32 a, b, distance;
  };
  for (const Case& c : {Case{350, 10, 20}, Case{10, 350, 20}, Case{90, 0, 90}, Case{-170, 170, 20}}) {
    guest::StoreF32(a, Degrees(c.a));
    EXPECT_NEAR(AngleDistance(a, Degrees(c.b)), Degrees(c.distance), 1e-5f) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace game
