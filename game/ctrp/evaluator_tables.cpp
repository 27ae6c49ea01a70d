#include "game/ctrp/evaluator_tables.h"

#include <cstring>

#include "console/crt/random.h"
#include "game/ctrp/element_state.h"
#include "game/ctrp/param_block.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void CtrpEvaluatorNone(u32) {}
GUEST_FUNCTION_AUTO(CtrpEvaluatorNone);

void CtrpStartRandSeed(u32 block) { guest::View<CtrpParamBlock>(block)->seed = static_cast<u32>(console::crt::rand()); }
GUEST_FUNCTION_AUTO(CtrpStartRandSeed);

// Every id does nothing, with no parameters, until its evaluator is built: each evaluator then takes
// its id's entries here (routines, phase and a signature as long as its parameter list).
#define CTRP_NO_EVALUATORS_6 \
  CtrpEvaluatorNone, CtrpEvaluatorNone, CtrpEvaluatorNone, CtrpEvaluatorNone, CtrpEvaluatorNone, CtrpEvaluatorNone
GUEST_CLASS_TABLE(CtrpEvaluatorFrameTable, {CTRP_NO_EVALUATORS_6, CTRP_NO_EVALUATORS_6, CTRP_NO_EVALUATORS_6,
                                            CTRP_NO_EVALUATORS_6, CTRP_NO_EVALUATORS_6, CTRP_NO_EVALUATORS_6});
GUEST_CLASS_TABLE(CtrpEvaluatorStartTable, {CTRP_NO_EVALUATORS_6, CTRP_NO_EVALUATORS_6, CTRP_NO_EVALUATORS_6,
                                            CTRP_NO_EVALUATORS_6, CTRP_NO_EVALUATORS_6, CTRP_NO_EVALUATORS_6});
#undef CTRP_NO_EVALUATORS_6
GUEST_DATA(u8[ctrp_format::kEvaluatorCount], CtrpEvaluatorPhases, guest::kDataSegment, {});
GUEST_DATA(char[ctrp_format::kEvaluatorCount][kCtrpSignatureSlot], CtrpEvaluatorSignatures, guest::kDataSegment, {});

void CtrpComponentSet::Set(u32 index, u32 value) {
  if (index < ctrp_format::kSideArrayCount) flags[index] = value;
}

u32 CtrpComponentSet::SizeOf(u32 index) const {
  if (index >= ctrp_format::kSideArrayCount || flags[index] == 0) return 0;
  return ctrp_format::kSideArrayEntrySizes[index];
}

u32 CtrpEvaluatorParamSlots(u32 evaluatorId) {
  if (evaluatorId >= ctrp_format::kEvaluatorCount) return 0;
  const char* signature = (*CtrpEvaluatorSignatures)[evaluatorId];
  // The program's data keeps a signature within its slot; the bound only guards the reading.
  const u32 length = static_cast<u32>(strnlen(signature, ctrp_format::kMaxParams));
  return (length + 3) & ~3u;
}

u32 CtrpEvaluatorStateSize(u32 evaluatorId) {
  switch (evaluatorId) {
    case 2:
    case 15:
    case 16:
    case 19:
    case 31:
      return 16;
    case 7:
    case 18:
      return 32;
    case 12:
      return 64;
    case 9:
    case 22:
      return 96;
    case 14:
      return 160;
    default:
      return 0;
  }
}

void CtrpEvaluatorKindComponent(u32 evaluatorId, CtrpComponentSet& set) {
  set.Set(ctrp_format::SideArrayOfEvaluator(evaluatorId), 1);  // ids without an array give an index Set ignores
}

u32 CtrpEvaluatorPhase(u32 evaluatorId) {
  return evaluatorId < ctrp_format::kEvaluatorCount ? (*CtrpEvaluatorPhases)[evaluatorId] : 0;
}

}  // namespace game
