// Fixture of the effect-system tests: the game heaps, blocks built with the CTRP block builder
// and placed in console memory, the records of a loaded definition, and evaluator-table entries
// that a test sets for itself (image data is written afresh for every test, so they end with it).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap_test_support.h"
#include "game/ctrp/definition.h"
#include "game/ctrp/emitter.h"
#include "game/ctrp/evaluator_tables.h"
#include "game/ctrp/param_block.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "tools/ctrp_builder.h"

namespace game::ctrp_testing {

class CtrpTest : public testing_support::GameHeapTest {
 protected:
  // The bytes in a heap block of their own.
  static u32 Place(const std::vector<u8>& bytes) {
    const u32 block = OperatorNewArray(static_cast<u32>(bytes.empty() ? 16 : bytes.size()));
    std::memcpy(guest::HostAddress(block), bytes.data(), bytes.size());
    return block;
  }
  // Loads the block and frees its bytes again (a definition keeps nothing of them).
  static u32 LoadBytes(const std::vector<u8>& bytes) {
    const u32 data = Place(bytes);
    const u32 definition = CtrpDefinition::Load(data, static_cast<u32>(bytes.size()));
    OperatorDelete(data);
    return definition;
  }
  static u32 Load(const sample_data::CtrpBlockDescription& d) { return LoadBytes(sample_data::BuildCtrpBlock(d)); }

  static const CtrpRootRecord& Root(u32 definition) {
    return *guest::View<CtrpRootRecord>(guest::View<CtrpDefinition>(definition)->root);
  }
  static u32 EmitterOf(u32 definition, u32 index = 0) { return Root(definition).emitters[index]; }
  static CtrpEmitterRecord& Record(u32 emitter) {
    return *guest::View<CtrpEmitterRecord>(guest::View<CtrpEmitter>(emitter)->record);
  }
  static u32 TrackOf(u32 emitter, u32 index) { return Record(emitter).tracks + index * sizeof(CtrpParamBlock); }
  static CtrpParamBlock& Track(u32 emitter, u32 index) { return *guest::View<CtrpParamBlock>(TrackOf(emitter, index)); }
  static u32 ElementOf(u32 emitter, u32 index) {
    return Record(emitter).elementState.elements + index * sizeof(CtrpElement);
  }
  static CtrpElement& Element(u32 emitter, u32 index) { return *guest::View<CtrpElement>(ElementOf(emitter, index)); }
  static u32 Holder(u32 emitter) { return emitter + offsetof(CtrpEmitter, elementState); }
  static CtrpEmitterView& View(u32 view) { return *guest::View<CtrpEmitterView>(view); }
  static u32 WriteFlags(u32 emitter) { return guest::Load32(View(CtrpEmitter::WriteView(emitter)).flags); }
  static u32 WriteFrame(u32 emitter) { return guest::Load32(View(CtrpEmitter::WriteView(emitter)).frameCounter); }

  // Evaluator `id`'s entries, for this test.
  template <typename F>
  static void SetFrameRoutine(u32 id, F* routine) {
    guest::Store32(CtrpEvaluatorFrameTable.address() + 4 * id, guest::FunctionAddress(routine));
  }
  template <typename F>
  static void SetStartRoutine(u32 id, F* routine) {
    guest::Store32(CtrpEvaluatorStartTable.address() + 4 * id, guest::FunctionAddress(routine));
  }
  static void SetPhase(u32 id, u8 phase) { (*CtrpEvaluatorPhases)[id] = phase; }
  static void SetSignature(u32 id, const std::string& signature) {
    char* slot = (*CtrpEvaluatorSignatures)[id];
    std::memset(slot, 0, kCtrpSignatureSlot);
    std::memcpy(slot, signature.data(), signature.size());
  }

  // An emitter description of `capacity` elements and the given tracks.
  static sample_data::CtrpBlockDescription OneEmitter(u16 capacity,
                                                      std::vector<sample_data::CtrpTrackDescription> tracks,
                                                      u32 renderType = 0) {
    sample_data::CtrpEmitterDescription e;
    e.capacity = capacity;
    e.renderType = renderType;
    e.tracks = std::move(tracks);
    sample_data::CtrpBlockDescription d;
    d.emitters = {e};
    return d;
  }
};

}  // namespace game::ctrp_testing
