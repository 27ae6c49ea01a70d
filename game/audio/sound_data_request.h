// The request that loads the game's sound pack into the sound manager's channel table: when the
// pack arrives it initialises the cue engine with the settings (key 0) and creates the in-memory
// wave bank (key 1000), the streaming wave bank from its file, the sound bank (key 5000) and the
// cue names (key 6000). Its done word says the data is in.
#pragma once

#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

// The sound pack's keys.
inline constexpr u32 kSoundSettingsKey = 0;
inline constexpr u32 kSoundWaveBankKey = 1000;
inline constexpr u32 kSoundBankKey = 5000;
inline constexpr u32 kSoundCueNamesKey = 6000;
// Blocks the cue engine reads are aligned to whole sectors.
inline constexpr u32 kSoundBlockAlignment = 2048;
inline constexpr u32 kCueEngineLookAheadMs = 250;
inline constexpr u16 kStreamingPacketSectors = 32;
// How long the loader waits for the streaming wave bank to be prepared.
inline constexpr u32 kStreamingBankWaitMs = 5000;

struct SoundDataRequest {
  /*0x00*/ AsyncRequest base;
  /*0x30*/ be<u32> channelTable;
  /*0x34*/ be<u32> heapIndex;  // where the table's blocks are allocated

  // A new request (operator new, the thread's current heap); 0 when there is no room.
  static u32 Create();
  static void Destruct(u32 request);
  static void DeletingDestructor(u32 request, u32 flags);
  // Starts loading pack `name` into `table`.
  static void Start(u32 request, u32 name, u32 table, u32 heap);
  // The data operation: fills the table from the delivered pack; 0.
  static s32 OnLoaded(u32 request, u32 data, u32 size);
};
GUEST_OFFSET(SoundDataRequest, channelTable, 0x30);
GUEST_SIZE(SoundDataRequest, 0x38);

extern guest::ClassTable SoundDataRequestTable;

}  // namespace game
