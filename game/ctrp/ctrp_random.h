// The effect system's small random generators: linear congruential steps on a 32-bit state word,
// either the one program-wide word CtrpRandom::state or a word the caller owns (a track's seed),
// given by its console address. Each call steps its word exactly once, whether or not the caller
// uses the value, so the order of draws is part of every evaluator's behaviour. No locks: a word
// must not be stepped from two threads at once (evaluators run on the effect service thread).
//
//   plain step    P(s) = s × 765 + 893 (mod 2^32)
//   divided step  D(s) = P(s) / 100 (unsigned)
//   scaled step   ((s × m + c) as signed / 100, toward zero) & 0xFFFFFF, m and c from the caller
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct CtrpRandom {
  // The program-wide state word, stepped by NextInt and NextSigned alike.
  static guest::Constant<be<u32>> state;

  // D on the program-wide word; the new state & 0xFFFE (even, below 65535).
  static u32 NextInt();
  // D on the word at `stateWord`; the new state & 0xFFFE.
  static u32 NextIntFrom(u32 stateWord);
  // P on the word at `stateWord`; the low 24 bits of the new state scaled to [0, 1).
  static f32 NextUnitFrom(u32 stateWord);
  // NextUnitFrom's value u spread to u × 2 − 1 (one fused multiply-add), on the program-wide
  // word or on the word at `stateWord`.
  static f32 NextSigned();
  static f32 NextSignedFrom(u32 stateWord);
  // The scaled step with multiplier `multiplier` and addend `addend`; the 24-bit state s gives
  // (s − 0x7FFFFF) scaled to [−1, 1], and s = 0xFFFFFF exactly 1.0.
  static f32 NextScaledFrom(u32 stateWord, s32 multiplier, s32 addend);
};

// The scales of the float forms (doubles and a float of the program's data).
extern guest::Constant<be<f64>> CtrpRandomUnitScale;
extern guest::Constant<be<f32>> CtrpRandomSignedSpan;
extern guest::Constant<be<f64>> CtrpRandomCenteredScale;

}  // namespace game
