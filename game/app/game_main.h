// The game's own main and the main game thread. Main starts the main game thread and sleeps until
// it reports the end of the game; the main game thread brings up every service in a fixed order,
// runs the frame loop until the mode list is empty or the title is asked to exit, then stops and
// joins every thread it started and tears the services down.
#pragma once

#include "game/system/thread.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct MainGameThread {
  /*0x00*/ Thread thread;
  /*0x10*/ be<u32> completionEvent;  // signalled by the main game thread as its last act

  // The thread's start routine: start-up, frame loop, shutdown; ends the thread.
  static u32 Run(u32 self);
  static void Destruct(u32 self);
  static void DeletingDestructor(u32 self, u32 flags);
};
GUEST_SIZE(MainGameThread, 0x14);

extern guest::ClassTable MainGameThreadTable;

// The game's main (the C runtime's argument count and vector are not used). Always 0.
s32 GameMain(s32 argc, u32 argv);

// The main game thread's empty per-frame hook of the job workers.
void DoNothing(u32 argument);

}  // namespace game
