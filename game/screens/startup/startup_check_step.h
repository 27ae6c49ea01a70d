// The start-up check step: after a ten-frame pause it runs the platform's pad check as a deferred
// job, starts the platform, content and data services and asks for the start-up sound bank, then
// waits until the bank, the platform job, the CMIF worker, the locked registry and the file
// requests are all ready; it ends the one way after a plain launch and the other after a
// relaunch. Its constructor waits for the render side's ready word, at most five seconds: a
// start-up that made the check before the bring-up would otherwise never go on.
#pragma once

#include "game/framework/core/framework_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct StartupCheckStep {
  /*0x00*/ StagedObject base;
  /*0x1C*/ be<u32> word1C;
  /*0x20*/ be<u32> waitCounter;
  /*0x24*/ be<u32> checkState;  // 0..7

  // Frames of the pause in check state 0.
  static constexpr u32 kPauseFrames = 10;
  // How long the constructor waits for the render side, and the stop code when it never came up.
  static constexpr u32 kRenderReadyWaitMs = 5000;
  static constexpr u32 kRenderNeverReadyStopCode = 0x000000FA;

  static u32 Create();
  static u32 Construct(u32 step);
  static u32 DeletingDestructor(u32 step, u32 flags);
  static void Update(u32 step);
  static void StartPadCheckJob();
  static void RunStartServices();
  // The deferred job: the platform's pad check, then the completion word becomes 1.
  static u32 RunPadCheck(u32 word);
};
GUEST_SIZE(StartupCheckStep, 40);

// The pad check's completion word, 0 while none was posted.
extern guest::Global<be<u32>> PadCheckCompletionWord;
// The start-up sound bank's name.
extern guest::Constant<char[10]> StartupSoundBankName;
extern guest::ClassTable StartupCheckStepTable;

// The sound bank the start-up waits for: asked for once; ready when loaded, and with no sound
// manager to load one there is nothing to wait for.
void RequestStartupSoundBank();
u32 IsStartupSoundBankReady();

}  // namespace game
