// The sound channel table: the memory blocks the console cue engine's banks are made from, the
// bank handles, the cue names and 100 channel entries, one per cue the sound player tracks. A
// sound id is band × 10000 + index; the index is the cue played from the sound bank, and a channel
// handle is an entry's index (kNoSoundHandle for none).
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kChannelCount = 100;
// Sound indexes 0 to 221 are valid; this one means none.
inline constexpr u32 kNoSoundIndex = 222;
inline constexpr u32 kSoundIdBandSize = 10000;
inline constexpr u32 kNoCueIndex = 0xFFFF;
inline constexpr u32 kNoFreeEntry = 0xFFFF;
inline constexpr u32 kCueNameSize = 32;
inline constexpr u32 kNotificationDescriptionBytes = 26;
inline constexpr u32 kDefaultFadeDuration = 1000;

// Entry states (the sound player's).
enum SoundEntryState : u32 {
  kEntryPlaying = 3,
  kEntryStopping = 5,
  kEntryStopped = 6,  // the cue engine reported the cue stopped; the next update frees the entry
  kEntryDucking = 7,
  kEntryDown = 8,
  kEntryRising = 9,
};
// Fade directions.
inline constexpr u32 kFadeNone = 0;
inline constexpr u32 kFadeDown = 1;
inline constexpr u32 kFadeUp = 2;

struct SoundChannelEntry {
  /*0x00*/ be<u32> cueIndex;  // kNoCueIndex when none
  /*0x04*/ be<u32> active;
  /*0x08*/ be<u32> paused;
  /*0x0C*/ be<u32> state;
  /*0x10*/ be<u32> fadeDuration;
  /*0x14*/ be<f32> level;
  /*0x18*/ be<f32> step;
  /*0x1C*/ be<f32> target;
  /*0x20*/ be<u32> category;       // the volume slot
  /*0x24*/ be<u32> categoryValue;  // the band
  /*0x28*/ be<u32> percent;
  /*0x2C*/ be<u32> fadeDirection;
  /*0x30*/ be<u32> duckMark;
  /*0x34*/ be<s32> appliedVolume;
  /*0x38*/ be<u32> cue;
  // The cue engine's packed notification description (console/cues/cue_engine.h).
  /*0x3C*/ u8 description[kNotificationDescriptionBytes];
  /*0x56*/ u8 pad_56[2];
};
GUEST_OFFSET(SoundChannelEntry, state, 0x0C);
GUEST_OFFSET(SoundChannelEntry, cue, 0x38);
GUEST_SIZE(SoundChannelEntry, 0x58);

struct SoundChannelTable {
  /*0x0000*/ be<u32> classTable;  // deleting destructor, OnFrame, AllocateEntry
  /*0x0004*/ be<u32> settingsBlock;
  /*0x0008*/ be<u32> waveDataBlock;
  /*0x000C*/ be<u32> soundDataBlock;
  /*0x0010*/ SoundChannelEntry entries[kChannelCount];
  /*0x2270*/ be<u32> cueNames;  // array block of 32-byte names, or 0
  /*0x2274*/ be<u32> cueNameCount;
  // The derived class's from here on.
  /*0x2278*/ be<u32> inMemoryWaveBank;
  /*0x227C*/ be<u32> streamingWaveBank;
  /*0x2280*/ be<u32> fourthBank;  // destroyed when set; nothing here sets it
  /*0x2284*/ be<u32> soundBank;

  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kOnFrameSlot = 1;
  static constexpr u32 kAllocateEntrySlot = 2;
  static constexpr u32 kSlotCount = 3;

  // A new table (operator new, the thread's current heap), constructed; 0 when there is no room.
  static u32 Create();
  static void Construct(u32 table);
  // Destroys the banks and frees the blocks and the cue names.
  static void Destruct(u32 table);
  static void DeletingDestructor(u32 table, u32 flags);
  // The table's own per-frame work: none.
  static void OnFrame(u32 table);
  // Resets and activates the first free entry and answers its index; kNoFreeEntry when all 100
  // are active (nothing is then reset).
  static u32 AllocateEntry(u32 table);
  // Keeps `count` names of 32 bytes from `names`; see the definition for what is refused.
  static void SetCueNames(u32 table, u32 names, u32 count, u32 heap);
};
GUEST_OFFSET(SoundChannelTable, entries, 0x10);
GUEST_OFFSET(SoundChannelTable, cueNames, 0x2270);
GUEST_OFFSET(SoundChannelTable, soundBank, 0x2284);
GUEST_SIZE(SoundChannelTable, 0x2288);

// The base class: frees the three blocks.
struct SoundChannelTableBase {
  static void Destruct(u32 table);
  static void DeletingDestructor(u32 table, u32 flags);
};

extern guest::ClassTable SoundChannelTableBaseTable;
extern guest::ClassTable SoundChannelTableTable;

// Entry `handle`, or 0 for a handle of 100 or more.
u32 GetChannelEntry(u32 table, u32 handle);
// The index of a sound id (id modulo 10000, signed) when it is 0 to 221, else kNoSoundIndex.
u32 SoundIndexOfId(u32 table, u32 soundId);
// 1 for an id whose index is below 222 (ids above 9999), or an id below 222 itself.
u32 IsValidSoundId(u32 table, u32 soundId);
// Orders two table entries by the unsigned key that starts them: -1, 0 or 1.
s32 CompareSoundKeys(u32 a, u32 b);
// The cue engine's notification callback: a stopped cue's unpaused entry goes to state 6.
void OnCueNotification(u32 record);

}  // namespace game
