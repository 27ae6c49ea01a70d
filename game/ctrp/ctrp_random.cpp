#include "game/ctrp/ctrp_random.h"

#include <cmath>

#include "runtime/memory/guest_memory.h"

namespace game {

// Any start serves: the sequence only has to be the same in every run.
GUEST_DATA(be<u32>, CtrpRandom::state, guest::kDataSegment, be<u32>(12345));
// 2^-24: the 24 bits of a state become a fraction of one below 1.0.
GUEST_CONST(be<f64>, CtrpRandomUnitScale, guest::kDataSegment, 1.0 / 16777216.0);
// Twice the unit range, so that u × span − 1 lies in [−1, 1).
GUEST_CONST(be<f32>, CtrpRandomSignedSpan, guest::kDataSegment, 2.0f);
// 1 / 0x7FFFFF: the centred 24-bit state (−0x7FFFFF to +0x7FFFFF) becomes −1.0 to +1.0.
GUEST_CONST(be<f64>, CtrpRandomCenteredScale, guest::kDataSegment, 1.0 / 8388607.0);

namespace {

constexpr u32 kCtrpRandomMultiplier = 765;
constexpr u32 kCtrpRandomIncrement = 893;
constexpr u32 kCtrpRandomDivisor = 100;
constexpr u32 kCtrpRandom24Bits = 0xFFFFFF;
constexpr u32 kCtrpRandomEvenMask = 0xFFFE;
constexpr s32 kCtrpRandomCentre = 0x7FFFFF;

u32 CtrpPlainStep(u32 s) { return s * kCtrpRandomMultiplier + kCtrpRandomIncrement; }

u32 CtrpDividedStepAt(u32 stateWord) {
  const u32 s = CtrpPlainStep(guest::Load32(stateWord)) / kCtrpRandomDivisor;
  guest::Store32(stateWord, s);
  return s & kCtrpRandomEvenMask;
}

f32 CtrpSignedFromUnit(f32 unit) { return std::fma(unit, static_cast<f32>(*CtrpRandomSignedSpan), -1.0f); }

}  // namespace

u32 CtrpRandom::NextInt() { return CtrpDividedStepAt(state.address()); }

u32 CtrpRandom::NextIntFrom(u32 stateWord) { return CtrpDividedStepAt(stateWord); }

f32 CtrpRandom::NextUnitFrom(u32 stateWord) {
  const u32 s = CtrpPlainStep(guest::Load32(stateWord));
  guest::Store32(stateWord, s);
  return static_cast<f32>(static_cast<f64>(*CtrpRandomUnitScale) * static_cast<f64>(s & kCtrpRandom24Bits));
}

f32 CtrpRandom::NextSigned() { return CtrpSignedFromUnit(NextUnitFrom(state.address())); }

f32 CtrpRandom::NextSignedFrom(u32 stateWord) { return CtrpSignedFromUnit(NextUnitFrom(stateWord)); }

f32 CtrpRandom::NextScaledFrom(u32 stateWord, s32 multiplier, s32 addend) {
  const u32 x = guest::Load32(stateWord) * static_cast<u32>(multiplier) + static_cast<u32>(addend);
  const u32 s = static_cast<u32>(static_cast<s32>(x) / static_cast<s32>(kCtrpRandomDivisor)) & kCtrpRandom24Bits;
  guest::Store32(stateWord, s);
  if (s == kCtrpRandom24Bits) return 1.0f;
  return static_cast<f32>(static_cast<f64>(static_cast<s32>(s) - kCtrpRandomCentre) *
                          static_cast<f64>(*CtrpRandomCenteredScale));
}

}  // namespace game
