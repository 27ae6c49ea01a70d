// The game flow's shared request record as screens reach it: the on-screen notice that screens
// open with Begin and close with Finish. Its elements, animations and drawing come with the game
// flow's component host, which makes it; without it Begin and Finish do nothing.
#pragma once

#include "game/core/registered_object.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The sound a finish asks for while the record's sound flag is set.
inline constexpr u32 kRequestFinishCue = 10016;

struct RequestRecord {
  /*0x00*/ RegisteredObject primary;
  /*0x10*/ RegisteredObjectSecondary secondary;  // active: the notice is shown
  /*0x20*/ be<u32> state;                        // 3 opening, 4 shown, 5 closing, 0 idle
  /*0x24*/ be<u32> row;
  /*0x28*/ be<u32> phase;
  /*0x2C*/ be<u32> coolDown;
  /*0x30*/ be<u32> finishCueFlag;  // the sound flag: opening and closing play their sounds

  // Opens the notice in draw category `category` with row `row`.
  static void Begin(u32 record, u32 category, u32 row);
  // Closes it; with the sound flag set the finish cue sounds.
  static void Finish(u32 record);
};
GUEST_OFFSET(RequestRecord, state, 0x20);
GUEST_OFFSET(RequestRecord, finishCueFlag, 0x30);

extern guest::Global<be<u32>> RequestRecordInstance;

}  // namespace game
