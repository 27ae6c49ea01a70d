// The evaluator tables of the program's data, indexed by evaluator id 0 to 35: the per-frame
// routine, the start routine, the phase (1 to 4; 0 runs in phase 3) and a signature text whose
// length gives the number of parameter slots. Besides them, fixed in code, the size of each id's
// output block and the side array each id needs.
#pragma once

#include "game/ctrp/block_format.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"

namespace game {

// A signature slot: at most 32 characters and the terminator.
inline constexpr u32 kCtrpSignatureSlot = 33;
// The evaluator that creates elements: the stop bit stops it, and the emitter stays busy until its
// window has passed.
inline constexpr u32 kCtrpEmittingEvaluator = 0;
// A track of this evaluator marks its emitter's record (flag kCtrpFlagHasEvaluator16).
inline constexpr u32 kCtrpMarkedEvaluator = 16;

// Routines (registered functions taking the track) in id order.
extern guest::ClassTable CtrpEvaluatorFrameTable;
extern guest::ClassTable CtrpEvaluatorStartTable;
extern guest::Constant<u8[ctrp_format::kEvaluatorCount]> CtrpEvaluatorPhases;
extern guest::Constant<char[ctrp_format::kEvaluatorCount][kCtrpSignatureSlot]> CtrpEvaluatorSignatures;

// The tables' entry for an id that no evaluator has taken yet: does nothing.
void CtrpEvaluatorNone(u32 block);
// A start routine: the track's seed = the C runtime's rand() (0 to 32767).
void CtrpStartRandSeed(u32 block);

// One flag per side array: whether an emitter needs it.
struct CtrpComponentSet {
  u32 flags[ctrp_format::kSideArrayCount] = {};

  // flag `index` = value; an index above 6 is ignored.
  void Set(u32 index, u32 value);
  // The entry size of side array `index` when flagged, else 0 (also above 6).
  u32 SizeOf(u32 index) const;
};

// The signature's length rounded up to a multiple of 4; 0 for an id outside the tables.
u32 CtrpEvaluatorParamSlots(u32 evaluatorId);
// Bytes of the id's output block: 16 for 2, 15, 16, 19, 31; 32 for 7, 18; 64 for 12; 96 for 9,
// 22; 160 for 14; 0 for the others.
u32 CtrpEvaluatorStateSize(u32 evaluatorId);
// Flags the side array the id needs (12: 1, 13: 2, 27: 4, 30: 5, 19, 25 and 31: 6); other ids
// change nothing.
void CtrpEvaluatorKindComponent(u32 evaluatorId, CtrpComponentSet& set);
// The id's phase entry: its per-frame routine runs in that phase (1 to 4), or in phase 3 for 0.
u32 CtrpEvaluatorPhase(u32 evaluatorId);

}  // namespace game
