// The system library's file cache, as the game drives it. On the host the operating system's page
// cache already keeps the game's files in memory, so this cache caches nothing itself: it keeps
// the state the calls set (its settings, its mode, the lists it was given, the veto routine) and
// reports it. Every call answers 0 on success.
#pragma once

#include <vector>

#include "runtime/base/types.h"

namespace console::sysapi {

// Failures: a call made in the wrong state, and an argument the cache does not take.
inline constexpr u32 kFileCacheErrorNotReady = 21;
inline constexpr u32 kFileCacheErrorInvalidParameter = 87;
// The start step answers a negative status when it fails.
inline constexpr s32 kFileCacheStartStepFailed = static_cast<s32>(0xC0000001u);

// Modes of FileCacheSetMode: 1 pass-through, 2 caching.
inline constexpr u32 kFileCacheModeOff = 1;
inline constexpr u32 kFileCacheModeOn = 2;

// Kinds of FileCacheApplyList.
inline constexpr u32 kFileCacheListKindA = 4;
inline constexpr u32 kFileCacheListKindB = 8;

// Longest list FileCacheApplyList takes; the game's longest has 145 words.
inline constexpr u32 kFileCacheMaxListWords = 4096;

// The statistics record FileCacheQueryStatistics fills: fifteen big-endian words.
//   word 0   state: 0 shut down, 1 initialised, 2 started
//   word 1   mode: 0 before FileCacheSetMode, else 1 or 2
//   word 2   reads the cache served itself: always 0, since the host serves every read
//   words 3-7  the five arguments of FileCacheInit
//   word 8   the second argument of FileCacheStartStep
//   word 9   words in the list of kind 4; word 10 words in the list of kind 8
//   word 11  1 while a veto routine is registered
//   words 12-14 0
inline constexpr u32 kFileCacheStatisticsSize = 60;

// Sets up the cache with its settings (replacing earlier ones). Always succeeds.
u32 FileCacheInit(u32 flags, u32 arg1, u32 arg2, u32 arg3, u32 arg4);
// Starts an initialised cache; 0, or kFileCacheStartStepFailed before FileCacheInit.
s32 FileCacheStartStep(u32 arg0, u32 buffer_size, u32 arg2);
// Stops the cache: back to the shut-down state, mode and lists forgotten.
u32 FileCacheShutdown();
// Also forgets the settings and the veto routine.
u32 FileCacheRelease();
// Mode 1 or 2 on a started cache; other modes kFileCacheErrorInvalidParameter.
u32 FileCacheSetMode(u32 mode);
// Fills the record at console address `record` (kFileCacheStatisticsSize bytes) once initialised.
u32 FileCacheQueryStatistics(u32 record);
// Keeps a copy of the `count` big-endian words at `list` as the list of kind 4 or 8 on a started
// cache; other kinds, lists beyond kFileCacheMaxListWords and lists outside console memory are
// refused.
u32 FileCacheApplyList(u32 kind, u32 list, u32 count);
// Records routine(context), which the cache asks before it caches a read (0 lets it).
u32 FileCacheRegisterVeto(u32 routine, u32 context);

// What the calls set, for inspection.
struct FileCacheState {
  u32 state = 0;  // as statistics word 0
  u32 mode = 0;
  u32 init_args[5] = {};
  u32 start_args[3] = {};
  std::vector<u32> list_a;  // kind 4
  std::vector<u32> list_b;  // kind 8
  u32 veto_routine = 0;
  u32 veto_context = 0;
};
FileCacheState GetFileCacheState();

}  // namespace console::sysapi
