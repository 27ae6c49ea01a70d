// The save-record controller every menu screen embeds: it moves one saved record between the save
// data and the family's working copy and drives the save task. Its behaviour comes with the
// family's mode object; until then the screens carry it laid out and zero-filled, so the one field
// the screens read (the task's state word) says "no save task is running".
#pragma once

#include "game/core/registered_object.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kSavedRecordSize = 1748;
inline constexpr u32 kSaveTaskDataSize = 32200;
inline constexpr u32 kSaveSlotWords = 7;

// The game flow's task object that performs the save-data work, as the controller embeds it.
struct SaveTaskBlock {
  /*0x0000*/ u8 registration[0x3C];  // the two registry bases and the seven activation words
  /*0x003C*/ be<u32> taskState;      // 5: a save dialog runs; the screens do not draw then
  /*0x0040*/ be<u32> taskStep;
  /*0x0044*/ u8 pad_0044[0x7F7C - 0x44];  // task words, its 32,200-byte work area, its request
};
GUEST_SIZE(SaveTaskBlock, 0x7F7C);

inline constexpr u32 kSaveTaskStateDialog = 5;

struct SaveRecordController {
  /*0x000*/ RegisteredObject registration;
  /*0x010*/ RegisteredObjectSecondary drawRegistration;
  /*0x020*/ be<u32> mode;  // 0 idle, 1 load, 2 save, 3 restore
  /*0x024*/ be<u32> saveStage;
  /*0x028*/ be<u32> restoreStage;
  /*0x02C*/ be<u32> loadStage;
  /*0x030*/ u8 record[kSavedRecordSize];
  /*0x704*/ SaveTaskBlock task;
  /*0x8680*/ be<u32> saveArgument;
  /*0x8684*/ be<u32> slotUsed[kSaveSlotWords];
  /*0x86A0*/ be<u32> slotMarks[kSaveSlotWords];
  /*0x86BC*/ be<u32> slotPresent[kSaveSlotWords];
};
GUEST_OFFSET(SaveRecordController, record, 0x30);
GUEST_OFFSET(SaveRecordController, task, 0x704);
GUEST_OFFSET(SaveRecordController, slotPresent, 0x86BC);
GUEST_SIZE(SaveRecordController, 0x86D8);

}  // namespace game
