// The CTRP block harness shared by the libFuzzer target and the mutation test: a block is loaded;
// a definition that loads is played for 40 frames with evaluators that make, move and turn
// elements and fill their output blocks, restarted and stopped along the way, then destroyed.
// A refused block must leave the heap as it was, and so must a destroyed definition; reading or
// writing outside the block, the arena or the owned blocks is left to the sanitizers to catch.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "game/ctrp/definition.h"
#include "game/ctrp/element_state.h"
#include "game/ctrp/emitter.h"
#include "game/ctrp/evaluator_tables.h"
#include "game/ctrp/param_block.h"
#include "runtime/cpu/function_registry.h"
#include "tools/ctrp_builder.h"
#include "tools/sample_effect.h"

namespace game::ctrp_fuzzing {

// Well-formed blocks: the sample effect, and two emitters of every render type with tracks of
// every evaluator that has an output block or a side array, parameter counts that match their
// signatures and counts that do not, and resource names.
inline std::vector<std::vector<u8>> SeedInputs() {
  using namespace sample_data;
  std::vector<std::vector<u8>> seeds = {SampleEffectBlock()};
  CtrpBlockDescription d;
  for (u32 type = 0; type < 3; ++type) {
    CtrpEmitterDescription e;
    e.renderType = type;
    e.capacity = static_cast<u16>(6 + type);
    e.translationOnly = type & 1;
    for (u32 id : {0u, 2u, 7u, 9u, 12u, 13u, 14u, 19u, 25u, 27u, 30u, 31u}) {
      CtrpTrackDescription t = sample_data::CtrpTrack(id).First(type).End(30 + id);
      // Even ids store as many parameters as their signatures give (BindEvaluators), odd ids fewer.
      const u32 count = id % 2 == 0 ? ((id * 7) % 33 + 3) / 4 * 4 : (id * 7) % 33;
      for (u32 i = 0; i < count; ++i) t.params.push_back(static_cast<float>(i) - 2.5f);
      t.stateSize = CtrpEvaluatorStateSize(id) + (id == 9 ? 8 : 0);
      e.tracks.push_back(t);
    }
    d.emitters.push_back(e);
  }
  d.names = {"spark", "smoke", "ring"};
  seeds.push_back(BuildCtrpBlock(d));
  d.recordSizes[1] = 320;
  seeds.push_back(BuildCtrpBlock(d));
  return seeds;
}

// An evaluator for every id: reads its parameters, fills its output block, makes elements (id 0)
// and moves, turns and marks them through the side arrays the emitter has.
inline void FuzzEvaluator(u32 block) {
  CtrpParamBlock* b = guest::View<CtrpParamBlock>(block);
  const u32 id = b->evaluatorId;
  const u32 emitter = b->emitter;
  const u32 holder = emitter + offsetof(CtrpEmitter, elementState);
  const CtrpEmitterRecord* r = guest::View<CtrpEmitterRecord>(guest::View<CtrpEmitter>(emitter)->record);
  f32 sum = 0.0f;
  for (u32 i = 0; i <= b->paramCount; ++i) sum += CtrpParamBlock::GetFloat(block, i);
  const u32 size = CtrpEvaluatorStateSize(id);
  if (b->output != 0 && size != 0) std::memset(guest::HostAddress(b->output), static_cast<int>(id), size);
  const u32 capacity = r->header.elementCapacity;
  const CtrpElementState& s = r->elementState;
  s32 make = id == 0 ? 2 : 0;
  for (u32 k = 0; k < capacity; ++k) {
    CtrpElement* e = guest::View<CtrpElement>(s.elements + k * sizeof(CtrpElement));
    if (make > 0 && e->age >= e->lifetime && static_cast<s32>(CtrpEmitter::GetReuseThreshold(emitter, k)) <= 0) {
      CtrpElementState::ResetElement(holder, k);
      e->lifetime = static_cast<u16>(3 + (CtrpParamBlock::GetInt64(block, 0) & 7));
      e->age = 0;
      e->velocity.x = CtrpParamBlock::NextScaledRandom(block);
      e->velocity.y = sum;
      e->spin = 0.25f * static_cast<f32>(id);
      --make;
    }
    if (e->lifetime == 0) continue;
    if (const u32 orientation = CtrpEmitter::GetOrientationMatrix(emitter, k); orientation != 0) {
      Matrix44::SetRotationZ(orientation, e->angle);
    }
    for (u32 a = 1; a < ctrp_format::kSideArrayCount; ++a) {
      if (CtrpSideArrayPresent(s.sideArrays[a])) {
        guest::Store8(s.sideArrays[a] + k * ctrp_format::kSideArrayEntrySizes[a], static_cast<u8>(id));
      }
    }
  }
  if (id == 25)
    CtrpSetFlags(guest::View<CtrpEmitterView>(CtrpEmitter::WriteView(emitter))->flags, kCtrpFlagOrientAlongMotion);
}
GUEST_FUNCTION_AUTO(FuzzEvaluator);

inline void Prepare() {
  heap_testing::CreateHeapsInRegion({4096}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
}

// Binds FuzzEvaluator to every id, with phases 0 to 4 and signatures of many lengths. Image data
// is written afresh for every test, so the mutation test binds them in each.
inline void BindEvaluators() {
  const u32 routine = guest::FunctionAddress(FuzzEvaluator);
  for (u32 id = 0; id < ctrp_format::kEvaluatorCount; ++id) {
    guest::Store32(CtrpEvaluatorFrameTable.address() + 4 * id, routine);
    guest::Store32(CtrpEvaluatorStartTable.address() + 4 * id, routine);
    (*CtrpEvaluatorPhases)[id] = static_cast<u8>(id % 5);
    char* signature = (*CtrpEvaluatorSignatures)[id];
    std::memset(signature, 0, kCtrpSignatureSlot);
    std::memset(signature, 'f', (id * 7) % 33);
  }
}

// Per input: load and play. Answers a fault description, or "" when the input behaved.
inline std::string RunInput(const u8* data, size_t size) {
  if (size == 0 || size > 1u << 20) return "";
  SetThreadHeapIndex(0);
  const u32 freeBefore = heap_testing::NotAllocated(0);
  const u32 source = OperatorNewArray(static_cast<u32>(size));
  if (source == 0) return "";
  std::memcpy(guest::HostAddress(source), data, size);
  const u32 definition = CtrpDefinition::Load(source, static_cast<u32>(size));
  // Nothing of the block is read after the load.
  std::memset(guest::HostAddress(source), 0xEE, size);
  OperatorDelete(source);
  if (definition == 0) {
    return heap_testing::NotAllocated(0) == freeBefore ? "" : "a refused block kept heap bytes";
  }
  const CtrpRootRecord* root = guest::View<CtrpRootRecord>(guest::View<CtrpDefinition>(definition)->root);
  CtrpDefinition::GetResourceNameCount(definition);
  for (u32 frame = 0; frame < 40; ++frame) {
    for (u32 i = 0; i < root->emitterCount; ++i) {
      const u32 emitter = root->emitters[i];
      if (frame == 12) CtrpEmitter::RequestRestart(emitter, 0);
      if (frame == 20)
        CtrpSetFlags(guest::View<CtrpEmitterView>(CtrpEmitter::WriteView(emitter))->flags, kCtrpFlagStop);
      if (frame == 28) CtrpEmitter::RequestRestart(emitter, i & 1);
      CtrpEmitter::FindActiveTrack(emitter, frame % 36);
      CtrpEmitter::IsFinished(emitter);
    }
    CtrpDefinition::UpdateEmitters(definition);
    CtrpDefinition::Refresh(definition);
  }
  CtrpDefinition::Destroy(definition);
  return heap_testing::NotAllocated(0) == freeBefore ? "" : "a destroyed definition kept heap bytes";
}

}  // namespace game::ctrp_fuzzing
