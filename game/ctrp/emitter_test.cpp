#include "game/ctrp/emitter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/gfxutil/matrix_multiply.h"
#include "game/ctrp/ctrp_test_support.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

using sample_data::CtrpTrack;

using sample_data::CtrpTrackDescription;

class CtrpEmitterTest : public ctrp_testing::CtrpTest {
 protected:
  void SetUp() override {
    CtrpTest::SetUp();
    definition_ = Load(OneEmitter(3, {CtrpTrack(7).First(0).End(5).State(32), CtrpTrack(7).First(5).End(10).State(32),
                                      CtrpTrack(7).First(8).End(20).State(32), CtrpTrack(30).First(0).End(20)}));
    ASSERT_NE(definition_, 0u);
    emitter_ = EmitterOf(definition_);
  }
  void TearDown() override {
    CtrpDefinition::Destroy(definition_);
    CtrpTest::TearDown();
  }
  CtrpEmitterView& Read() const { return View(CtrpEmitter::ReadView(emitter_)); }
  CtrpEmitterView& Write() const { return View(CtrpEmitter::WriteView(emitter_)); }

  u32 definition_ = 0;
  u32 emitter_ = 0;
};

TEST_F(CtrpEmitterTest, InitViewsReadsTheShadowSideAndWritesTheRecord) {
  CtrpEmitter::InitViews(emitter_);
  const u32 record = guest::View<CtrpEmitter>(emitter_)->record;
  EXPECT_EQ(Write().flags, record + offsetof(CtrpEmitterRecord, flags));
  EXPECT_EQ(Write().restart, record + offsetof(CtrpEmitterRecord, restart));
  EXPECT_EQ(Read().matrix, emitter_ + offsetof(CtrpEmitter, shadowMatrix));
  EXPECT_EQ(Read().finished, emitter_ + offsetof(CtrpEmitter, shadowFinished));
  CtrpEmitter::SwapViews(emitter_);
  EXPECT_EQ(Read().flags, record + offsetof(CtrpEmitterRecord, flags));
}

TEST_F(CtrpEmitterTest, SwapsCarryTheNewestWordsOverAndARestartRequestOnlyOnce) {
  CtrpEmitter::RequestRestart(emitter_, 1);
  guest::Store32(Write().value, 77);
  guest::StoreF32(Write().matrix + 4 * 13, 2.5f);
  EXPECT_EQ(guest::Load8(Write().restart), kCtrpRestartStopped);
  CtrpEmitter::SwapViews(emitter_);
  EXPECT_EQ(guest::Load8(Read().restart), kCtrpRestartStopped);
  EXPECT_EQ(guest::Load8(Write().restart), 0);
  EXPECT_EQ(guest::Load32(Write().value), 77u);  // carried into the new write side
  EXPECT_EQ(guest::LoadF32(Write().matrix + 4 * 13), 2.5f);
  CtrpEmitter::SwapViews(emitter_);
  EXPECT_EQ(guest::Load8(Read().restart), 0);
  CtrpEmitter::RequestRestart(emitter_, 0);
  EXPECT_EQ(guest::Load8(Write().restart), kCtrpRestartPlaying);
}

TEST_F(CtrpEmitterTest, FinishedIsTheReadSidesByteOrFlag) {
  EXPECT_EQ(CtrpEmitter::IsFinished(emitter_), 0u);
  CtrpSetFlags(Read().flags, kCtrpFlagFinished);
  EXPECT_EQ(guest::Load8(Read().finished), 0);
  EXPECT_EQ(CtrpEmitter::IsFinished(emitter_), 1u);
  CtrpClearFlags(Read().flags, kCtrpFlagFinished);
  guest::Store8(Read().finished, 1);
  EXPECT_EQ(CtrpEmitter::IsFinished(emitter_), 1u);
  guest::Store8(Read().finished, 0);
  guest::Store8(Write().finished, 1);  // the write side is not asked
  EXPECT_EQ(CtrpEmitter::IsFinished(emitter_), 0u);
  EXPECT_EQ(guest::Load32(Read().flags), kCtrpFlagRunning);
}

TEST_F(CtrpEmitterTest, TheActiveTrackIsTheFirstWhoseWindowHoldsTheReadFrame) {
  const std::pair<u32, int> cases[] = {{0, 0}, {4, 0}, {5, 1}, {8, 1}, {10, 2}, {19, 2}, {20, -1}};
  for (const auto& [frame, track] : cases) {
    guest::Store32(Read().frameCounter, frame);
    const u32 found = CtrpEmitter::FindActiveTrack(emitter_, 7);
    EXPECT_EQ(found, track < 0 ? 0u : TrackOf(emitter_, static_cast<u32>(track))) << frame;
  }
  EXPECT_EQ(CtrpEmitter::FindActiveTrack(emitter_, 3), 0u);
}

TEST_F(CtrpEmitterTest, SideArrayAccessorsAnswerZeroWithoutTheirArray) {
  EXPECT_EQ(CtrpEmitter::GetOrientationMatrix(emitter_, 1), 0u);
  const u32 thresholds = Record(emitter_).elementState.sideArrays[5];
  ASSERT_NE(thresholds, 0u);
  guest::Store32(thresholds + 8, 20);
  EXPECT_EQ(CtrpEmitter::GetReuseThreshold(emitter_, 2), 20u);
  CtrpComponentSet set;
  Record(emitter_).header.renderType = 2;
  CtrpEmitter::ComputeComponents(emitter_, set);
  EXPECT_EQ(std::vector<u32>(set.flags, set.flags + 7), (std::vector<u32>{1, 0, 0, 0, 0, 1, 0}));
}

TEST_F(CtrpEmitterTest, TheTransformIsWholeOrOnlyItsTranslation) {
  guest::StackFrame frame;
  const u32 matrix = frame.Alloc(sizeof(Matrix44));
  for (u32 i = 0; i < 16; ++i) guest::StoreF32(matrix + 4 * i, static_cast<f32>(i + 1));
  CtrpEmitter::SetTransform(emitter_, matrix);
  EXPECT_EQ(std::memcmp(guest::HostAddress(Write().matrix), guest::HostAddress(matrix), 64), 0);
  Matrix44::SetIdentity(Write().matrix);
  Record(emitter_).header.translationOnly = 1;
  CtrpEmitter::SetTransform(emitter_, matrix);
  EXPECT_EQ(guest::LoadF32(Write().matrix), 1.0f);          // [0][0] of the identity
  EXPECT_EQ(guest::LoadF32(Write().matrix + 4 * 1), 0.0f);  // not 2.0
  EXPECT_EQ(guest::LoadF32(Write().matrix + 4 * 12), 13.0f);
  EXPECT_EQ(guest::LoadF32(Write().matrix + 4 * 15), 16.0f);
}

TEST_F(CtrpEmitterTest, RotationsByAnglesApplyXThenYThenZAfterTheLocalMatrix) {
  guest::StackFrame frame;
  const u32 angles = frame.Alloc(16);
  const u32 local = guest::View<CtrpEmitter>(emitter_)->record + offsetof(CtrpEmitterRecord, local);
  for (u32 i = 0; i < 16; ++i) guest::StoreF32(local + 4 * i, static_cast<f32>(i % 5) - 1.5f);
  const u32 before = frame.Alloc(64);
  std::memcpy(guest::HostAddress(before), guest::HostAddress(local), 64);
  CtrpEmitter::RotateLocalByAngles(emitter_, angles);  // (0, 0, 0): multiplied by the identity
  EXPECT_EQ(std::memcmp(guest::HostAddress(before), guest::HostAddress(local), 64), 0);
  guest::StoreF32(angles, 0.3f);
  guest::StoreF32(angles + 8, -1.1f);
  CtrpEmitter::RotateLocalByAngles(emitter_, angles);
  const u32 rx = frame.Alloc(64), rz = frame.Alloc(64), expected = frame.Alloc(64);
  Matrix44::SetRotationX(rx, 0.3f);
  Matrix44::SetRotationZ(rz, -1.1f);
  console::gfxutil::MatrixMultiply(rz, rz, rx);  // Rz × Rx
  console::gfxutil::MatrixMultiply(expected, before, rz);
  EXPECT_EQ(std::memcmp(guest::HostAddress(expected), guest::HostAddress(local), 64), 0);
}

}  // namespace
}  // namespace game
