// The game flow's notice: one program-wide object of three elements of layout slot 3 that screens
// open with Begin and close with Finish. Opening and closing each play the animation of one element
// of the chosen row, after which a third element is held; with its sound flag set, opening and
// closing sound. A close ends in a cool-down of four frames.
#pragma once

#include "game/core/registered_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The sounds of opening and closing while the sound flag is set.
inline constexpr u32 kRequestBeginCue = 10015;
inline constexpr u32 kRequestFinishCue = 10016;

// The notice's states.
enum RequestRecordState : u32 {
  kRequestRecordIdle = 0,
  kRequestRecordWaitingForLayout = 1,
  kRequestRecordReady = 2,
  kRequestRecordOpening = 3,
  kRequestRecordShown = 4,
  kRequestRecordClosing = 5,
  kRequestRecordCoolDown = 6,
};

// The row a record holds when no notice is up; it is never drawn.
inline constexpr u32 kRequestRecordNoRow = 2;
inline constexpr u32 kRequestRowCount = 3;
inline constexpr u32 kRequestTextRecordCount = 3;
inline constexpr u32 kRequestTextSize = 248;

struct RequestRecord {
  /*0x00*/ RegisteredObject primary;
  /*0x10*/ RegisteredObjectSecondary secondary;  // active: the notice is shown
  /*0x20*/ be<u32> row;                          // of RequestRowTable
  /*0x24*/ be<u32> heapIndex;
  /*0x28*/ be<u32> state;
  /*0x2C*/ be<u32> phase;  // 0 opening, 1 closing, 2 held; 3 none yet
  /*0x30*/ be<s32> coolDown;
  /*0x34*/ be<u32> soundFlag;  // opening and closing play their sounds

  static u32 Construct(u32 record, u32 category1, u32 category2, u32 heapIndex);
  static void Destruct(u32 record);
  static void DeletingDestructor(u32 record, u32 flags);
  // Builds layout slot 3 unless it has its pair and waits for it.
  static void Setup(u32 record);
  // Opens the notice in draw category `category` with row `row`; nothing while it is shown.
  static void Begin(u32 record, u32 category, u32 row);
  // Closes it: animated from the shown state, at once from any other; nothing when idle.
  static void Finish(u32 record);
  // Shows phase `phase`'s element of the row and restarts its animation.
  static void SetPhase(u32 record, u32 phase);
  // 1 once the current phase's animation has reached its end.
  static u32 IsPhaseDone(u32 record);
  static void Update(u32 record);
  // The secondary part's draw.
  static void Draw(u32 secondary);
  static u32 IsBusy(u32 record);
  static u32 IsShown(u32 record);
};
GUEST_OFFSET(RequestRecord, secondary, 0x10);
GUEST_OFFSET(RequestRecord, row, 0x20);
GUEST_OFFSET(RequestRecord, state, 0x28);
GUEST_OFFSET(RequestRecord, soundFlag, 0x34);
GUEST_SIZE(RequestRecord, 0x38);

// One of the notice's texts: the slot record that shows it, its string and the text itself.
struct RequestTextRecord {
  /*0x00*/ be<s32> slotRecord;
  /*0x04*/ be<u32> stringId;
  /*0x08*/ char text[kRequestTextSize];
};
GUEST_SIZE(RequestTextRecord, 0x100);

extern guest::ClassTable RequestRecordTable;
extern guest::ClassTable RequestRecordSecondaryTable;


// The notice, 0 while there is none.
extern guest::Global<be<u32>> RequestRecordInstance;

// Makes the notice in heap `heapIndex` unless it exists (0 without room).
void CreateRequestRecord(u32 category1, u32 category2, u32 heapIndex);
void DestroyRequestRecord();
// 1 when layout slot 3 is ready.
u32 IsRequestLayoutReady();
// The float value of slot record 4, the mark of slot record 4, the float values of slot records 5
// and 6 of layout slot 3; nothing without it.
void SetRequestElementValue(f32 value);
void SetRequestElementMark(u32 value);
void SetRequestElementPairValue(f32 value);

}  // namespace game
