// A track of an emitter: which evaluator runs, in which frame window, with which parameters and
// output block. The track is the only argument an evaluator gets; from it the evaluator reaches its
// emitter, the emitter's element store and its views.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct CtrpLoadStream;

struct CtrpParamBlock {
  /*0x00*/ be<u32> output;   // the evaluator's output block, 0 for none
  /*0x04*/ be<u32> emitter;  // the owning CtrpEmitter
  /*0x08*/ be<u32> seed;     // the track's own random state word
  /*0x0C*/ u8 ownsOutput;    // output is a heap block of this track
  /*0x0D*/ u8 ownsParams;    // params is a heap block of this track
  /*0x0E*/ u8 hash[2];       // vary the multiplier and addend of NextScaledRandom
  /*0x10*/ be<u32> evaluatorId;
  /*0x14*/ be<u32> firstFrame;  // first emitter frame the per-frame routine runs on
  /*0x18*/ be<u32> endFrame;    // first frame it no longer runs on
  /*0x1C*/ u8 enabled;
  /*0x1D*/ u8 paramCount;
  /*0x1E*/ u8 pad_1E[2];
  /*0x20*/ be<u32> params;  // f32[paramCount]
  /*0x24*/ u8 pad_24[12];

  // Parameter `index`; 0.0 (or 0) at or beyond paramCount.
  static f32 GetFloat(u32 block, u32 index);
  // Truncated toward zero to 32 bits, saturating (NaN gives 0x80000000).
  static s32 GetInt(u32 block, u32 index);
  // Truncated toward zero to 64 bits, saturating (NaN gives the most negative value), then the low
  // 32 bits: −1.0 gives 0xFFFFFFFF, 2^32 gives 0, NaN 0. The getter for counts, ids and masks.
  static u32 GetInt64(u32 block, u32 index);
  // CtrpRandom::NextScaledFrom on the seed with 300 + hash[0] and 750 + hash[1].
  static f32 NextScaledRandom(u32 block);

  // Reads one track after its tag; 0 (logged) when the stream does not hold it, its evaluator is
  // none of the table's or a block cannot be had. What it allocated is then marked owned, so
  // Release frees it.
  static u32 Read(u32 block, u32 emitter, CtrpLoadStream& stream);
  // A new seed and hash, the output block zeroed, then the evaluator's start routine.
  static void Start(u32 block);
  // The evaluator's per-frame routine.
  static void Dispatch(u32 block);
  // enabled = 0; the owned output and parameters freed.
  static void Release(u32 block);
};
GUEST_OFFSET(CtrpParamBlock, evaluatorId, 0x10);
GUEST_OFFSET(CtrpParamBlock, enabled, 0x1C);
GUEST_OFFSET(CtrpParamBlock, params, 0x20);
GUEST_SIZE(CtrpParamBlock, 48);

}  // namespace game
