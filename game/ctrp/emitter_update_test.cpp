#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/core/heap.h"
#include "game/ctrp/ctrp_test_support.h"
#include "game/ctrp/element_state.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/stack_frame.h"
#include "tools/sample_effect.h"
#include "tools/sample_game_data.h"

namespace game {
namespace {

using sample_data::CtrpTrack;

using sample_data::CtrpTrackDescription;

// The per-frame routines the tests give evaluators: a log of the ids in calling order, and a
// plain emitter (GetInt(0) elements a frame into the lowest reusable slots, lifetime P2).
std::vector<u32> calledIds;

void LoggingFrame(u32 block) { calledIds.push_back(guest::View<CtrpParamBlock>(block)->evaluatorId); }
GUEST_FUNCTION_AUTO(LoggingFrame);

void PlainEmit(u32 block) {
  LoggingFrame(block);
  s32 n = CtrpParamBlock::GetInt(block, 0);
  const u16 lifetime = static_cast<u16>(CtrpParamBlock::GetFloat(block, 2));
  const u32 emitter = guest::View<CtrpParamBlock>(block)->emitter;
  const u32 holder = emitter + offsetof(CtrpEmitter, elementState);
  const CtrpEmitterRecord* r = guest::View<CtrpEmitterRecord>(guest::View<CtrpEmitter>(emitter)->record);
  for (u32 k = 0; k < r->header.elementCapacity && n > 0; ++k) {
    CtrpElement* e = guest::View<CtrpElement>(r->elementState.elements + k * sizeof(CtrpElement));
    if (e->age < e->lifetime) continue;
    CtrpElementState::ResetElement(holder, k);
    e->lifetime = lifetime;
    e->age = 0;
    --n;
  }
}
GUEST_FUNCTION_AUTO(PlainEmit);

class CtrpEmitterUpdateTest : public ctrp_testing::CtrpTest {
 protected:
  void SetUp() override {
    CtrpTest::SetUp();
    calledIds.clear();
    for (u32 id = 0; id < ctrp_format::kEvaluatorCount; ++id) SetFrameRoutine(id, LoggingFrame);
    SetFrameRoutine(0, PlainEmit);
    SetSignature(0, "cnfl");  // count, spread, lifetime, lifetime spread
  }
  void TearDown() override {
    CtrpDefinition::Destroy(definition_);
    CtrpTest::TearDown();
  }
  u32 LoadOne(u16 capacity, std::vector<CtrpTrackDescription> tracks) {
    definition_ = Load(OneEmitter(capacity, std::move(tracks)));
    EXPECT_NE(definition_, 0u);
    return EmitterOf(definition_);
  }
  // One frame of the service thread, then the swap between frames.
  void Frame() {
    CtrpDefinition::UpdateEmitters(definition_);
    CtrpDefinition::Refresh(definition_);
  }
  static u32 HeldElements(u32 emitter) {
    u32 held = 0;
    for (u32 i = 0; i < Record(emitter).header.elementCapacity; ++i) held += Element(emitter, i).lifetime != 0 ? 1 : 0;
    return held;
  }

  u32 definition_ = 0;
};

TEST_F(CtrpEmitterUpdateTest, AnElementIsFreedInTheStepThatSeesItsAgeReachItsLifetime) {
  const u32 emitter = LoadOne(2, {});
  CtrpElementState::ResetAll(Holder(emitter));
  CtrpElement& e = Element(emitter, 1);
  e.lifetime = 3;
  e.age = 3;
  e.position.x = 1.0f;
  e.velocity.x = 5.0f;
  Frame();
  EXPECT_EQ(e.lifetime, 0);
  EXPECT_EQ(e.liveByte, 0);
  EXPECT_EQ(e.previousPosition.x, 1.0f);
  EXPECT_EQ(e.position.x, 1.0f);  // no longer stepped
  EXPECT_EQ(e.age, 3);
}

TEST_F(CtrpEmitterUpdateTest, TracksRunInTheirPhaseAndWindow) {
  SetPhase(2, 4);
  SetPhase(3, 0);  // runs in phase 3
  SetPhase(4, 1);
  SetPhase(5, 3);
  SetPhase(6, 2);
  SetPhase(8, 9);  // no phase: never runs
  const u32 emitter = LoadOne(1, {CtrpTrack(2), CtrpTrack(3), CtrpTrack(4), CtrpTrack(5), CtrpTrack(6), CtrpTrack(8),
                                  CtrpTrack(7).First(1).End(1), CtrpTrack(9).First(1).End(3).State(96),
                                  CtrpTrack(0)});  // emits nothing, but keeps the emitter from going idle
  Frame();
  EXPECT_EQ(calledIds, (std::vector<u32>{4, 6, 3, 5, 0, 2}));
  calledIds.clear();
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(std::count(calledIds.begin(), calledIds.end(), 9u), 2);  // frames 1 and 2
  EXPECT_EQ(std::count(calledIds.begin(), calledIds.end(), 7u), 0);  // first frame = end frame
  // A disabled track does not run.
  Track(emitter, 0).enabled = 0;
  calledIds.clear();
  Frame();
  EXPECT_EQ(std::count(calledIds.begin(), calledIds.end(), 2u), 0);
}

TEST_F(CtrpEmitterUpdateTest, AnEmitterFinishesOneStepAfterItsEmissionEndedAndItsElementsDied) {
  const u32 emitter = LoadOne(4, {CtrpTrack(0).End(1).Params({1, 0, 2, 0})});
  for (u32 frame = 0; frame < 3; ++frame) {
    Frame();
    EXPECT_EQ(CtrpEmitter::IsFinished(emitter), 0u) << frame;
  }
  // Frame 3: nothing held and nothing to emit.
  Frame();
  EXPECT_EQ(CtrpEmitter::IsFinished(emitter), 1u);
  EXPECT_EQ(WriteFrame(emitter), 4u);
  EXPECT_NE(WriteFlags(emitter) & kCtrpFlagFinished, 0u);
  Frame();  // finished: nothing more happens, not even the count
  EXPECT_EQ(WriteFrame(emitter), 4u);
  EXPECT_EQ(std::count(calledIds.begin(), calledIds.end(), 0u), 1);
}

TEST_F(CtrpEmitterUpdateTest, StoppingEndsTheEmittingTrackAloneUntilTheEmitterIsIdle) {
  const u32 emitter = LoadOne(8, {CtrpTrack(0).End(10).Params({1, 0, 3, 0}), CtrpTrack(1)});
  Frame();
  Frame();
  EXPECT_EQ(HeldElements(emitter), 2u);
  CtrpSetFlags(View(CtrpEmitter::WriteView(emitter)).flags, kCtrpFlagStop);
  calledIds.clear();
  u32 frames = 0;
  while (CtrpEmitter::IsFinished(emitter) == 0 && frames < 20) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(std::count(calledIds.begin(), calledIds.end(), 0u), 0);
  EXPECT_EQ(std::count(calledIds.begin(), calledIds.end(), 1u), static_cast<long>(frames));
  EXPECT_EQ(HeldElements(emitter), 0u);
  // The elements were gone after frame 4; the emitting track's window, stopped or not, keeps the
  // emitter busy until frame 10, the step that finishes it.
  EXPECT_EQ(WriteFrame(emitter), 11u);
  EXPECT_EQ(frames, 9u);
}

TEST_F(CtrpEmitterUpdateTest, ARestartStartsTheTracksAgainFromFrameZero) {
  const u32 emitter = LoadOne(4, {CtrpTrack(0).Params({1, 0, 50, 0})});
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(HeldElements(emitter), 3u);
  const u32 seed = Track(emitter, 0).seed;
  Record(emitter).uvRect[1] = 0.5f;
  CtrpSetFlags(View(CtrpEmitter::WriteView(emitter)).flags, kCtrpFlagOrientAlongMotion | kCtrpFlagStop);
  CtrpEmitter::RequestRestart(emitter, 0);
  Frame();  // the request reaches the read side
  Frame();  // the restart, and frame 0 again
  EXPECT_NE(Track(emitter, 0).seed, seed);
  EXPECT_EQ(HeldElements(emitter), 1u);
  EXPECT_EQ(WriteFrame(emitter), 1u);
  EXPECT_EQ(WriteFlags(emitter) & (kCtrpFlagOrientAlongMotion | kCtrpFlagStop), 0u);
  EXPECT_EQ(Record(emitter).uvRect[1], 1.0f);
  // Stopped: the restart leaves it stopped and finished, with fresh slots.
  CtrpEmitter::RequestRestart(emitter, 1);
  Frame();
  Frame();
  EXPECT_EQ(HeldElements(emitter), 0u);
  EXPECT_EQ(CtrpEmitter::IsFinished(emitter), 1u);
  EXPECT_EQ(WriteFlags(emitter) & (kCtrpFlagStop | kCtrpFlagFinished), kCtrpFlagStop | kCtrpFlagFinished);
  EXPECT_EQ(WriteFrame(emitter), 0u);
  // And restarted playing, it runs again.
  CtrpEmitter::RequestRestart(emitter, 0);
  Frame();
  Frame();
  EXPECT_EQ(CtrpEmitter::IsFinished(emitter), 0u);
  EXPECT_EQ(HeldElements(emitter), 1u);
}

TEST_F(CtrpEmitterUpdateTest, TheSampleEffectHoldsWhatItsEmittingTrackMakes) {
  const sample_data::CtrpBlockDescription sample = sample_data::SampleEffect();
  // Found as an effect pack holds it: the instance's pack at key 0, the block at its key 0.
  const std::vector<sample_data::SamplePack> packs = sample_data::SampleEffectPacks();
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(packs[0].entry.path, "EFCT/SAMPLE");
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, Place(packs[0].bytes), static_cast<u32>(packs[0].bytes.size()), 1);
  const u32 instance = ResourcePack::OpenEntryAsPack(pack, static_cast<u32>(ResourcePack::FindKey(pack, 0)));
  ASSERT_NE(instance, 0u);
  const u32 entry = static_cast<u32>(ResourcePack::FindKey(instance, 0));
  const u32 block = ResourcePack::LoadEntry(instance, entry);
  definition_ = CtrpDefinition::Load(block, ResourcePack::GetUnpackedSize(instance, entry));
  FreeHeapBlock(block, 0);
  ResourcePack::Release(instance);
  OperatorDelete(instance);
  ResourcePack::Release(pack);
  ASSERT_NE(definition_, 0u);
  ASSERT_EQ(Root(definition_).emitterCount, 1u);
  EXPECT_EQ(CtrpDefinition::GetResourceNameCount(definition_), 1u);
  const u32 emitter = EmitterOf(definition_);
  const CtrpTrackDescription& emitting = sample.emitters[0].tracks[0];
  const u32 perFrame = static_cast<u32>(emitting.params[0]);
  const u32 lifetime = static_cast<u32>(emitting.params[2]);
  constexpr u32 kFrames = 60;
  for (u32 i = 0; i < kFrames; ++i) Frame();
  // After frame F the slots hold the elements made on the last `lifetime` frames of the window.
  const u32 last = std::min(kFrames - 1, emitting.endFrame - 1);
  const u32 first = std::max(emitting.firstFrame, kFrames - lifetime);
  const u32 expected = std::min(sample_data::kSampleEffectCapacity, perFrame * (last + 1 - first));
  EXPECT_EQ(HeldElements(emitter), expected);
  EXPECT_EQ(expected, 24u);
  for (u32 i = kFrames; i < emitting.endFrame + lifetime + 2; ++i) Frame();
  EXPECT_EQ(CtrpEmitter::IsFinished(emitter), 1u);
}

}  // namespace
}  // namespace game
