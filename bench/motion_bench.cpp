// One frame of skeleton poses: nine entities' MoHo updates (21 transform records each, the channel
// types of our skeletons, every joint blending), against a host loop that builds the same number of
// blended joint matrices over maths::Float44 and writes their rotation rows and translations
// (counter "ratio_to_host_loop").
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_anchor.h"
#include "bench/bench_console.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/core/matrix.h"
#include "game/core/object_registry.h"
#include "game/core/rotation.h"
#include "game/core/sine_table.h"
#include "game/entity/motion/cmmd_component.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/motion/moho_component.h"
#include "game/entity/motion/node_names.h"
#include "game/entity/motion/transform_record.h"
#include "game/entity/play_state.h"
#include "game/entity/state_object.h"
#include "game/render/display_modes.h"
#include "game/render/model_instance.h"
#include "game/render/model_instance_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/model_fixture.h"

namespace {

using namespace game;

constexpr u32 kEntities = 9;

u32 MakeModel() {
  testing_support::ModelDesc desc;
  for (u32 k = 0; k < kWellKnownNodeCount; ++k) {
    testing_support::ModelBoneDesc bone;
    bone.name = guest::View<char>(WellKnownNodeName(k));
    bone.angles[1] = 0.01f * static_cast<f32>(k);
    desc.bones.push_back(bone);
  }
  const u32 model = model_testing::NewFixtureModelInstance(desc);
  model_testing::AttachNodeMatrices(model, kWellKnownNodeCount);
  return model;
}

// An entity with MCTL, CMMD and MoHo whose every joint blends over a long motion.
u32 MakeMoho() {
  const u32 entity = StateObject::Construct(OperatorNew(sizeof(StateObject)));
  guest::View<StateObject>(entity)->stateLogMode = 0;
  const u32 head = TaggedNode::Construct(OperatorNew(sizeof(TaggedNode)), MakeTag("CHAR"), entity);
  const u32 mctl = MctlComponent::ConstructFromListAndEntity(OperatorNew(sizeof(MctlComponent)), head, entity);
  TaggedNode::Append(head, mctl);
  MctlAt(mctl)->playbackRate = 0.0f;  // the blends stay mid-way frame after frame
  const u32 cmmd = CmmdComponent::Construct(OperatorNew(sizeof(CmmdComponent)), MakeModel());
  TaggedNode::Append(head, cmmd);
  const u32 moho = MohoComponent::Construct(OperatorNew(sizeof(MohoComponent)), head, 21, 1);
  for (u32 i = 0; i < kMotionJointCount; ++i) {
    TransformRecord* r = TransformRecordAt(MohoRecord(moho, i));
    for (u32 c = 0; c < 4; ++c) {
      r->target.rotation[c] = 0.1f * static_cast<f32>(c + 1);
      r->startRotation[c] = -0.2f * static_cast<f32>(c + 1);
    }
    r->current.time = 3.0f;
    r->target.time = 10.0f;
    r->current.blendTime = 3.0f;
    r->target.blendTime = 10.0f;
    r->target.position[1] = 1.0f;
  }
  return moho;
}

maths::Float44 Product(const maths::Float44& a, const maths::Float44& b) {
  maths::Float44 out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = a.m[r][0] * b.m[0][c];
      for (int k = 1; k < 4; ++k) sum = std::fma(a.m[r][k], b.m[k][c], sum);
      out.m[r][c] = sum;
    }
  }
  return out;
}

// The anchor: per joint two blended angles, their rotations multiplied with a local matrix, rows
// 0..2 and a blended translation written out.
double HostLoopNanos(int64_t iterations) {
  std::vector<maths::Float44> local(kEntities * kMotionJointCount, maths::Identity());
  std::vector<maths::Float44> out(local.size());
  const float w = 0.7f;
  return bench::NanosPerRun(iterations, [&] {
    for (size_t j = 0; j < local.size(); ++j) {
      const float y = 0.2f - (0.2f + 0.4f) * w;
      const float z = 0.3f - (0.3f + 0.6f) * w;
      maths::Float44 m = Product(Product(maths::RotationY(y), maths::RotationZ(z)), local[j]);
      for (int c = 0; c < 3; ++c) m.m[3][c] = std::fma(w, 1.0f, 0.0f);
      out[j] = m;
    }
    benchmark::DoNotOptimize(out.data());
  });
}

void BM_MohoFrame(benchmark::State& state) {
  bench::PrepareConsoleImage();
  heap_testing::CreateHeapsInRegion({8192}, 4);
  SetThreadHeapIndex(0);
  CreateObjectRegistry(32);
  ResetPlayStateGlobals();
  SetDisplayRefreshRate(60);
  BuildSineTable();
  std::vector<u32> components;
  for (u32 e = 0; e < kEntities; ++e) components.push_back(MakeMoho());
  const double start = bench::ThreadNanos();
  for (auto _ : state) {
    for (const u32 moho : components) guest::CallVirtual<void>(moho, MohoComponent::kUpdateSlot);
  }
  const double ours = (bench::ThreadNanos() - start) / static_cast<double>(state.iterations());
  bench::ReportTimeRatio(state, ours, HostLoopNanos(state.iterations()), "ratio_to_host_loop");
  DestroyObjectRegistry();
}
BENCHMARK(BM_MohoFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
