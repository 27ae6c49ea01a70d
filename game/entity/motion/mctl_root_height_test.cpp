#include "game/entity/motion/mctl_root_height.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "game/entity/entity_state_test_support.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/state_parameters.h"

namespace game {
namespace {

class MctlRootHeightTest : public entity_testing::EntityStateTest {
 protected:
  void SetUp() override {
    EntityStateTest::SetUp();
    entity_ = NewEntity();
    mctl_ = MctlOf(entity_);
  }
  // An entity that does not log its states, with its MCTL component linked.
  static u32 NewEntity() {
    const u32 entity = NewStateObject();
    State(entity).stateLogMode = 0;
    const u32 head = NewNode("CHAR", entity);
    const u32 mctl = MctlComponent::ConstructFromListAndEntity(OperatorNew(sizeof(MctlComponent)), head, entity);
    TaggedNode::Append(head, mctl);
    State(entity).motionControl = mctl;
    return entity;
  }
  static u32 MctlOf(u32 entity) { return State(entity).motionControl; }
  static MctlComponent& M(u32 mctl) { return *MctlAt(mctl); }
  void SetWord(u32 word, u32 value) const { State(entity_).params.words[word] = value; }
  static std::vector<u8> Bytes(u32 object, u32 size) {
    const u8* p = guest::View<u8>(object);
    return {p, p + size};
  }
  static u32 Bits(f32 v) {
    u32 b;
    std::memcpy(&b, &v, 4);
    return b;
  }

  u32 entity_ = 0;
  u32 mctl_ = 0;
};

TEST_F(MctlRootHeightTest, AnEntityThatLogsItsStatesGetsItsHeightBackAndNothingChanges) {
  State(entity_).stateLogMode = 3;
  State(entity_).scaleBase = 2.0f;
  const std::vector<u8> before = Bytes(mctl_, sizeof(MctlComponent));
  const f32 odd = std::numeric_limits<f32>::quiet_NaN();
  EXPECT_EQ(Bits(UpdateMctlRootHeight(mctl_, odd)), Bits(odd));
  EXPECT_EQ(Bits(UpdateMctlRootHeight(mctl_, -0.0f)), Bits(-0.0f));
  EXPECT_EQ(Bytes(mctl_, sizeof(MctlComponent)), before);
}

TEST_F(MctlRootHeightTest, ThePlainScaleIsTheEntitysTargetBlendedIn) {
  State(entity_).scaleBase = 2.0f;
  State(entity_).scaleMultiplier = 1.5f;
  // The default blend duration is below 1.0: the blend completes at once.
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 2.0f), 6.0f);
  EXPECT_EQ(M(mctl_).heightScale, 3.0f);
  EXPECT_EQ(M(mctl_).targetScale, 3.0f);
  // A scale override drops the multiplier.
  M(mctl_).scaleOverride = 0.5f;
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 2.0f), 4.0f);
  // The fixed-scale word makes the target 1.0.
  SetWord(kStateParameterFixedScaleWord, 1);
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 2.0f), 2.0f);
}

TEST_F(MctlRootHeightTest, ALongBlendEasesTheScaleAndANaNTargetRestartsItEveryFrame) {
  M(mctl_).blendDuration = 4.0f;
  const f32 step = GetScaledFrameTime();
  M(mctl_).heightScale = 1.0f;
  M(mctl_).blendElapsed = 0.0f;
  const f32 r = MctlComponent::BlendHeightScale(mctl_, 3.0f);
  EXPECT_EQ(M(mctl_).blendElapsed, step);
  EXPECT_EQ(r, std::fma(3.0f - 1.0f, step / 4.0f, 1.0f));
  EXPECT_EQ(M(mctl_).heightScale, 1.0f);  // not written by the blend
  // The same target again does not restart the blend.
  M(mctl_).blendElapsed = 3.0f;
  EXPECT_EQ(MctlComponent::BlendHeightScale(mctl_, 3.0f), std::fma(2.0f, 0.75f, 1.0f));
  EXPECT_EQ(M(mctl_).blendElapsed, 3.0f);

  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  for (int frame = 0; frame < 3; ++frame) {
    M(mctl_).blendElapsed = 2.0f;
    M(mctl_).heightScale = 1.25f;
    MctlComponent::BlendHeightScale(mctl_, nan);
    EXPECT_EQ(M(mctl_).blendElapsed, step) << frame;
    EXPECT_EQ(M(mctl_).blendStartScale, 1.25f) << frame;
  }
  // A duration below 1.0 completes at once.
  M(mctl_).blendDuration = 0.5f;
  M(mctl_).blendElapsed = 0.0f;
  EXPECT_EQ(MctlComponent::BlendHeightScale(mctl_, 5.0f), 5.0f);
}

TEST_F(MctlRootHeightTest, TheFollowedPartnerComesFromTheSlotTableOrTheEntity) {
  const u32 partner = NewEntity();
  const u32 slotted = NewEntity();
  State(partner).scaleBase = 2.0f;
  State(slotted).scaleBase = 3.0f;
  State(entity_).partnerEntity = partner;
  const u32 saved = GetEntitySlotTableEntry(2);
  (*EntitySlotTable)[2] = slotted;
  M(mctl_).followPartnerScale = 1;
  struct Case {
    s32 index;
    f32 scale;
  };
  // -1 and 10 use the entity's partner; 9 lies past the table and names none (target 1.0).
  for (const Case c : {Case{-1, 2.0f}, Case{10, 2.0f}, Case{2, 3.0f}, Case{9, 1.0f}, Case{0, 1.0f}}) {
    M(mctl_).partnerIndex = c.index;
    EXPECT_EQ(UpdateMctlRootHeight(mctl_, 1.0f), c.scale) << c.index;
  }
  M(mctl_).partnerIndex = -1;
  State(entity_).partnerEntity = 0;
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 1.0f), 1.0f);
  (*EntitySlotTable)[2] = saved;
}

TEST_F(MctlRootHeightTest, ThePartnersScaleIsFollowedWithItsOwnOverride) {
  const u32 partner = NewEntity();
  State(partner).scaleBase = 2.0f;
  State(partner).scaleMultiplier = 1.5f;
  State(entity_).partnerEntity = partner;
  SetWord(kStateParameterFollowPartnerWord, 1);
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 1.0f), 3.0f);
  M(MctlOf(partner)).scaleOverride = 0.75f;
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 1.0f), 2.0f);
  // A partner without a motion controller counts as having no override.
  State(partner).motionControl = 0;
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 1.0f), 3.0f);
}

TEST_F(MctlRootHeightTest, OffsetModeScalesAboutTheOffsetAndEasesInBelowANegativeOne) {
  SetWord(kStateParameterOffsetModeWord, 1);
  State(entity_).scaleBase = 2.0f;
  M(mctl_).heightOffset = 0.0f;
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, -3.0f), -6.0f);  // the plain product
  M(mctl_).heightOffset = 1.0f;
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 3.0f), 5.0f);  // 2 x (3 - 1) + 1

  M(mctl_).heightOffset = -1.0f;
  const f32 input = -3.0f;
  const f32 plain = 2.0f * input;
  const f32 offsetResult = std::fma(2.0f, input + 1.0f, -1.0f);
  const f32 a = *HeightTransitionA;
  const f32 b = *HeightTransitionB;
  for (const s32 n : {4, 3, 2, 1, 0}) {
    const f32 h = (a - static_cast<f32>(n)) * b;
    EXPECT_EQ(UpdateMctlRootHeight(mctl_, input), std::fma(h, offsetResult, (1.0f - h) * plain)) << n;
    EXPECT_EQ(M(mctl_).transitionCountdown, n);
  }
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, input), offsetResult);
  EXPECT_EQ(M(mctl_).transitionCountdown, 0);
  EXPECT_EQ(M(mctl_).heightScale, 2.0f);
}

TEST_F(MctlRootHeightTest, ShapedHeightsUseTheirClassRecordAndAScaleOfOneLeavesTheHeight) {
  SetWord(kStateParameterShapingWord, 1);
  auto amount = [](u32 record) {
    return static_cast<f32>(HeightShapingTable->records[record][10]) +
           static_cast<f32>(HeightShapingTable->records[record][11]);
  };
  ASSERT_NE(amount(0), amount(1));
  State(entity_).scaleBase = 0.5f;
  const f32 input = 2.0f;
  struct Case {
    u8 scaleClass;
    u32 record;
  };
  for (const Case c : {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{255, 1}}) {
    M(mctl_).scaleClass = c.scaleClass;
    const f32 n = HeightScaleClassTable->factors[c.scaleClass];
    const f32 k = n * -amount(c.record);
    const f32 expected = std::fma(k, 0.5f, input - k);
    EXPECT_EQ(UpdateMctlRootHeight(mctl_, input), expected) << int{c.scaleClass};
    EXPECT_EQ(M(mctl_).heightScale, expected / input);
  }
  State(entity_).scaleBase = 1.0f;
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, input), input);
  EXPECT_EQ(UpdateMctlRootHeight(mctl_, 0.0f), 0.0f);
}

}  // namespace
}  // namespace game
