#include "game/core/random.h"

#include <bit>

#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

constexpr u32 kSeedMultiplier = 69069;
constexpr u32 kSeedOfUnseeded = 4357;
constexpr u32 kMiddleWord = 397;
constexpr u32 kUpperMask = 0x8000'0000;
constexpr u32 kLowerMask = 0x7FFF'FFFF;
constexpr u32 kMatrix = 0x9908'B0DF;

constexpr RandomState UnseededState() {
  RandomState state{};
  state.index = kRandomIndexUnseeded;
  return state;
}

constexpr PrimaryRandomState UnseededPrimary() {
  PrimaryRandomState primary{};
  primary.state = UnseededState();
  return primary;
}

}  // namespace

GUEST_DATA(PrimaryRandomState, PrimaryRandom, guest::kDataSegment, UnseededPrimary());
GUEST_DATA(RandomState, SecondaryRandom, guest::kDataSegment, UnseededState());
GUEST_GLOBAL(be<u32>, RandomLock, guest::kDataSegment);
// The lock lives in static console storage rather than in a heap block, so it cannot be missing
// when a heap is full and every draw after InitRandom has a real lock.
GUEST_GLOBAL(Mutex, RandomLockStorage, guest::kDataSegment);
// The largest float below 2^-32: every word, rounded to single precision (at most 2^32), times it
// stays below 1, so the float draws lie in [0, 1). 2^-32 itself would turn the top words into 1.0.
GUEST_CONST(be<f32>, RandomFloatScale, guest::kDataSegment, std::bit_cast<f32>(0x2F7F'FFFFu));

namespace {

void Seed(RandomState& state, u32 seed) {
  u32 word = seed + kRandomStateWords;
  for (u32 i = 0; i < kRandomStateWords; ++i) {
    state.words[i] = word;
    word *= kSeedMultiplier;
  }
  state.index = kRandomIndexRegenerate;
}

void Regenerate(RandomState& state) {
  u32 words[kRandomStateWords];
  for (u32 k = 0; k < kRandomStateWords; ++k) words[k] = state.words[k];
  for (u32 k = 0; k < kRandomStateWords; ++k) {
    const u32 y = (words[k] & kUpperMask) | (words[(k + 1) % kRandomStateWords] & kLowerMask);
    words[k] = words[(k + kMiddleWord) % kRandomStateWords] ^ (y >> 1) ^ ((y & 1) != 0 ? kMatrix : 0);
  }
  for (u32 k = 0; k < kRandomStateWords; ++k) state.words[k] = words[k];
}

u32 Draw(RandomState& state) {
  LockRandom();
  if (state.index >= kRandomIndexRegenerate) {
    if (state.index == kRandomIndexUnseeded) Seed(state, kSeedOfUnseeded);
    Regenerate(state);
    state.index = 0;
  }
  u32 y = state.words[state.index];
  state.index = state.index + 1;
  UnlockRandom();

  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C'5680;
  y ^= (y << 15) & 0xEFC6'0000;
  y ^= y >> 18;
  return y;
}

f32 ToFloat(u32 word) { return static_cast<f32>(static_cast<f64>(word)) * static_cast<f32>(*RandomFloatScale); }

}  // namespace

void InitRandom(u32 seed, u64 owner_thread) {
  const u32 lock = RandomLockStorage.address();
  RandomLockStorage->held = 0;
  RandomLockStorage->initialised = 0;
  Mutex::Init(lock);
  *RandomLock = lock;

  InitSecondaryRandom(seed);

  LockRandom();
  Seed(PrimaryRandom->state, seed);
  PrimaryRandom->ownerThread = owner_thread;
  PrimaryRandom->initialised = 1;
  UnlockRandom();
}

void InitSecondaryRandom(u32 seed) { Seed(*SecondaryRandom, seed); }

void SeedRandom(u32 seed) {
  LockRandom();
  Seed(PrimaryRandom->state, seed);
  UnlockRandom();
}

u32 GenerateRandomUInt32() { return Draw(PrimaryRandom->state); }
f32 GenerateRandomFloat() { return ToFloat(Draw(PrimaryRandom->state)); }
u32 GenerateSecondaryRandomUInt32() { return Draw(*SecondaryRandom); }
f32 GenerateSecondaryRandomFloat() { return ToFloat(Draw(*SecondaryRandom)); }

// Outside InitRandom ... ShutdownRandom there is no lock; the start-up and shutdown code that may
// draw then runs alone, so the draw goes ahead unlocked rather than through a null lock.
void LockRandom() {
  if (const u32 lock = *RandomLock; lock != 0) Mutex::Lock(lock);
}

void UnlockRandom() {
  if (const u32 lock = *RandomLock; lock != 0) Mutex::Unlock(lock);
}

void ShutdownRandom() {
  if (const u32 lock = *RandomLock; lock != 0) Mutex::Release(lock);
  *RandomLock = 0;
}

GUEST_FUNCTION(0x821FB470, GenerateRandomFloat);

}  // namespace game
