#include "game/ctrp/element_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/crt/math.h"
#include "console/gfxutil/matrix_multiply.h"
#include "game/core/angle.h"
#include "game/core/heap.h"
#include "game/ctrp/ctrp_test_support.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

using sample_data::CtrpTrack;

class CtrpElementStateTest : public ctrp_testing::CtrpTest {
 protected:
  // An emitter of `capacity` elements with side arrays 0 (render type 2), 1 and 6.
  u32 LoadEmitter(u16 capacity, u32 renderType) {
    definition_ = Load(OneEmitter(capacity, {CtrpTrack(12).State(64), CtrpTrack(25)}, renderType));
    EXPECT_NE(definition_, 0u);
    return EmitterOf(definition_);
  }
  void TearDown() override {
    CtrpDefinition::Destroy(definition_);
    CtrpTest::TearDown();
  }
  static bool IsIdentity(u32 matrix) {
    for (u32 r = 0; r < 4; ++r) {
      for (u32 c = 0; c < 4; ++c) {
        if (guest::LoadF32(matrix + 16 * r + 4 * c) != (r == c ? 1.0f : 0.0f)) return false;
      }
    }
    return true;
  }
  // Gives slot `i` an element of the lifetime and age, moving by `velocity` along x.
  void Spawn(u32 emitter, u32 i, u16 lifetime, u16 age, f32 velocity = 0.0f) {
    CtrpElementState::ResetElement(Holder(emitter), i);
    Element(emitter, i).lifetime = lifetime;
    Element(emitter, i).age = age;
    Element(emitter, i).velocity.x = velocity;
  }

  u32 definition_ = 0;
};

TEST_F(CtrpElementStateTest, ResetAllGivesEverySlotItsFreshValues) {
  const u32 emitter = LoadEmitter(4, 2);
  const CtrpElementState& s = Record(emitter).elementState;
  std::memset(guest::HostAddress(s.elements), 0x5A, 4 * sizeof(CtrpElement));
  std::memset(guest::HostAddress(s.sideArrays[1]), 0x5A, 4 * 16);
  CtrpElementState::ResetAll(Holder(emitter));
  for (u32 i = 0; i < 4; ++i) {
    const CtrpElement& e = Element(emitter, i);
    EXPECT_EQ(e.lifetime, 0);
    EXPECT_EQ(e.age, 0xFFFF);
    EXPECT_EQ(e.liveByte, 255);
    EXPECT_EQ(e.secondByte, 255);
    EXPECT_EQ(e.scaleX, 1.0f);
    EXPECT_EQ(e.scaleY, 1.0f);
    EXPECT_EQ(e.angle, 0.0f);
    EXPECT_EQ(e.position.w, 1.0f);
    EXPECT_EQ(e.velocity.w, 1.0f);
    EXPECT_TRUE(IsIdentity(ElementOf(emitter, i)));
    EXPECT_EQ(guest::Load32(s.sideArrays[6] + 4 * i), 0xFFFFFFFFu);
    EXPECT_EQ(guest::Load32(s.sideArrays[1] + 16 * i + 12), 0u);
  }
  // One slot alone, with its side-array entries.
  guest::Store32(s.sideArrays[6] + 4, 7);
  Element(emitter, 1).lifetime = 9;
  CtrpElementState::ResetElement(Holder(emitter), 1);
  EXPECT_EQ(Element(emitter, 1).lifetime, 0);
  EXPECT_EQ(guest::Load32(s.sideArrays[6] + 4), 0xFFFFFFFFu);
}

TEST_F(CtrpElementStateTest, IntegrateMovesTurnsAndAgesOnlyHeldSlots) {
  const u32 emitter = LoadEmitter(4, 0);
  CtrpElementState::ResetAll(Holder(emitter));
  Spawn(emitter, 0, 10, 0, 0.5f);
  Spawn(emitter, 1, 3, 0xFFFF);
  Element(emitter, 2).angle = 2.0f;  // free: keeps its angle and age
  Element(emitter, 2).spin = 5.0f;
  // Carried 8 above the half turn: one turn off, and no more, though still above.
  const f32 high = *AngleHalfTurn;
  const f32 turn = *AngleFullTurn;
  Element(emitter, 0).angle = high;
  Element(emitter, 0).spin = 8.0f;
  Element(emitter, 1).angle = -high;
  Element(emitter, 1).spin = -0.25f;
  CtrpElementState::Integrate(Holder(emitter));
  EXPECT_EQ(Element(emitter, 0).position.x, 0.5f);
  EXPECT_EQ(Element(emitter, 0).angle, (8.0f + high) - turn);
  EXPECT_GT(Element(emitter, 0).angle, high);
  EXPECT_EQ(Element(emitter, 1).angle, (-0.25f + -high) + turn);
  EXPECT_EQ(Element(emitter, 0).age, 1);
  EXPECT_EQ(Element(emitter, 1).age, 0);  // 0xFFFF wraps
  EXPECT_EQ(Element(emitter, 2).angle, 2.0f);
  EXPECT_EQ(Element(emitter, 2).age, 0xFFFF);
  // World = S × Rz(angle), then the position as the last row.
  guest::StackFrame frame;
  const u32 expected = frame.Alloc(64), scaling = frame.Alloc(64), scales = frame.Alloc(16);
  Spawn(emitter, 3, 5, 0, 1.0f);
  Element(emitter, 3).scaleX = 2.0f;
  Element(emitter, 3).scaleY = 3.0f;
  Element(emitter, 3).spin = 0.7f;
  CtrpElementState::Integrate(Holder(emitter));
  Matrix44::SetRotationZ(expected, 0.7f);
  guest::StoreF32(scales, 2.0f);
  guest::StoreF32(scales + 4, 3.0f);
  guest::StoreF32(scales + 8, 1.0f);
  Matrix44::SetScale(scaling, scales);
  console::gfxutil::MatrixMultiply(expected, scaling, expected);
  guest::StoreF32(expected + 48, 1.0f);
  guest::StoreF32(expected + 52, 0.0f);
  guest::StoreF32(expected + 56, 0.0f);
  guest::StoreF32(expected + 60, 1.0f);
  EXPECT_EQ(std::memcmp(guest::HostAddress(expected), guest::HostAddress(ElementOf(emitter, 3)), 64), 0);
}

TEST_F(CtrpElementStateTest, OrientedElementsStartFromTheirOrientationAndStayAffine) {
  const u32 emitter = LoadEmitter(2, 2);
  CtrpElementState::ResetAll(Holder(emitter));
  Spawn(emitter, 0, 5, 0);
  Spawn(emitter, 1, 5, 0);
  Element(emitter, 1).position.w = 4.0f;  // the matrix's [3][3] is set back to 1.0
  const u32 orientation = CtrpEmitter::GetOrientationMatrix(emitter, 0);
  Matrix44::SetRotationY(orientation, 0.5f);
  CtrpElementState::Integrate(Holder(emitter));
  guest::StackFrame frame;
  const u32 expected = frame.Alloc(64);
  Matrix44::SetRotationY(expected, 0.5f);
  EXPECT_EQ(std::memcmp(guest::HostAddress(expected), guest::HostAddress(ElementOf(emitter, 0)), 48), 0);
  EXPECT_EQ(guest::LoadF32(ElementOf(emitter, 1) + 60), 1.0f);
  // Without side array 0 the oriented element starts from the identity.
  Record(emitter).elementState.sideArrays[0] = 0;
  CtrpElementState::Integrate(Holder(emitter));
  EXPECT_TRUE(IsIdentity(ElementOf(emitter, 0)));
  Record(emitter).elementState.sideArrays[0] = orientation;
}

TEST_F(CtrpElementStateTest, OrientationAlongTheMotionTurnsByItsHeadingAndPitch) {
  const u32 emitter = LoadEmitter(2, 2);
  CtrpElementState::ResetAll(Holder(emitter));
  Spawn(emitter, 1, 5, 0);
  CtrpElement& e = Element(emitter, 1);
  e.velocity.x = 3.0f;
  e.velocity.y = 4.0f;
  e.velocity.z = -1.0f;
  CtrpSetFlags(View(CtrpEmitter::WriteView(emitter)).flags, kCtrpFlagOrientAlongMotion);
  CtrpElementState::Integrate(Holder(emitter));  // previous position (0, 0, 0): the move is the velocity
  guest::StackFrame frame;
  const u32 yaw = frame.Alloc(64), pitch = frame.Alloc(64);
  Matrix44::SetRotationY(yaw, console::crt::atan2f(1.0f, 3.0f));
  Matrix44::SetRotationZ(pitch, -console::crt::atan2f(-4.0f, std::sqrt(std::fma(-1.0f, -1.0f, 9.0f))));
  console::gfxutil::MatrixMultiply(yaw, yaw, pitch);
  EXPECT_EQ(std::memcmp(guest::HostAddress(yaw), guest::HostAddress(CtrpEmitter::GetOrientationMatrix(emitter, 1)), 64),
            0);
}

TEST_F(CtrpElementStateTest, FreeArraysKeepsAMarkedArrayButClearsTheHeader) {
  const u32 state = OperatorNewArray(sizeof(CtrpElementState));
  std::memset(guest::HostAddress(state), 0, sizeof(CtrpElementState));
  CtrpElementState* s = guest::View<CtrpElementState>(state);
  const u32 before = heap_testing::NotAllocated(0);
  s->sideArrays[2] = OperatorNewArray(64);
  s->sideArrays[4] = kCtrpSideArrayKept;
  s->reserved = 5;
  s->elements = 0x1000;
  CtrpElementState::FreeArrays(state);
  for (u32 k = 0; k < 7; ++k) EXPECT_EQ(s->sideArrays[k], 0u) << k;
  EXPECT_EQ(s->reserved, 0u);
  EXPECT_EQ(s->elements, 0x1000u);  // the element array is not the store's to free
  EXPECT_EQ(heap_testing::NotAllocated(0), before);
  // A store the emitter owns goes altogether; one it does not own stays.
  guest::StackFrame frame;
  const u32 holder = frame.Alloc(4);
  guest::Store32(holder, state);
  CtrpElementState::Release(holder, 0);
  EXPECT_EQ(guest::Load32(holder), state);
  CtrpElementState::Release(holder, 1);
  EXPECT_EQ(guest::Load32(holder), 0u);
}

TEST_F(CtrpElementStateTest, ElementSettersTakeThreeFloatsAndAUnitW) {
  guest::StackFrame frame;
  const u32 element = frame.Alloc(sizeof(CtrpElement));
  const u32 source = frame.Alloc(16);
  for (u32 i = 0; i < 4; ++i) guest::StoreF32(source + 4 * i, static_cast<f32>(i) + 0.5f);
  CtrpElement::SetPosition(element, source);
  CtrpElement::SetVelocity(element, source);
  const CtrpElement& e = *guest::View<CtrpElement>(element);
  EXPECT_EQ(e.position.z, 2.5f);
  EXPECT_EQ(e.position.w, 1.0f);
  EXPECT_EQ(e.velocity.x, 0.5f);
  EXPECT_EQ(e.velocity.w, 1.0f);
}

}  // namespace
}  // namespace game
