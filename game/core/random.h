// The game's two program-wide Mersenne Twister generators (MT19937): PrimaryRandom for most game
// code and SecondaryRandom for a few effect and component modules. One lock, RandomLock, serialises
// every draw from either, so any thread may draw.
//
// Seeding rule: word 0 = seed + 624, word i = 69069 * word i-1, index 624. A generator never seeded
// (index 625) seeds itself as if with 4357 on its first draw.
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kRandomStateWords = 624;
// Index values: the state must be regenerated before the next draw / it was never seeded.
inline constexpr u32 kRandomIndexRegenerate = 624;
inline constexpr u32 kRandomIndexUnseeded = 625;

struct RandomState {
  /*0x000*/ be<u32> words[kRandomStateWords];
  /*0x9C0*/ be<u32> index;  // next word to hand out
};
GUEST_OFFSET(RandomState, index, 0x9C0);
GUEST_SIZE(RandomState, 0x9C4);

struct PrimaryRandomState {
  /*0x000*/ RandomState state;
  /*0x9C4*/ u8 pad_9C4[4];
  /*0x9C8*/ be<u64> ownerThread;  // written by InitRandom, read by nothing
  /*0x9D0*/ be<u32> initialised;
  /*0x9D4*/ u8 pad_9D4[4];
};
GUEST_OFFSET(PrimaryRandomState, ownerThread, 0x9C8);
GUEST_SIZE(PrimaryRandomState, 0x9D8);

extern guest::Constant<PrimaryRandomState> PrimaryRandom;
extern guest::Constant<RandomState> SecondaryRandom;
// Address of the Mutex guarding both generators; 0 before InitRandom and after ShutdownRandom.
extern guest::Global<be<u32>> RandomLock;
extern guest::Constant<be<f32>> RandomFloatScale;

// Creates RandomLock, seeds SecondaryRandom, then seeds PrimaryRandom under the lock and records
// the owner thread.
void InitRandom(u32 seed, u64 owner_thread);
void InitSecondaryRandom(u32 seed);
void SeedRandom(u32 seed);
u32 GenerateRandomUInt32();
// RandomFloatScale times the next word; in [0, 1).
f32 GenerateRandomFloat();
u32 GenerateSecondaryRandomUInt32();
f32 GenerateSecondaryRandomFloat();
void LockRandom();
void UnlockRandom();
// Releases RandomLock and clears it; harmless when it is already 0.
void ShutdownRandom();

}  // namespace game
