// The start-up sequence: the staged object that carries the game from the point where the
// services exist to the point where the title sequence runs. It waits for the component host,
// lets the platform provider check the signed-in user, runs the platform service manager's
// initial check, shows a notice when the content service asks for one, loads the player's
// progress through a flow object, hands the outcome to the platform provider and starts the title
// sequence on a fresh object sequencer. A relaunch whose user has signed out skips it whole.
#pragma once

#include "game/flow/flow_object_base.h"
#include "game/framework/core/framework_object.h"
#include "game/services/platform_task.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct StartupSequence {
  /*0x00000*/ StagedObject base;
  /*0x0001C*/ PlatformFlowTask userTask;
  /*0x08080*/ FlowObjectBase flow;
  /*0x100A8*/ be<u32> subState;  // 0..15 in stage 2
  /*0x100AC*/ be<u32> phase;     // 0..2 in stage 0

  static constexpr u32 kCategory = 14;

  // Makes heap 0 current (it stays so), allocates and constructs; 0 without room.
  static u32 Create();
  static u32 Construct(u32 sequence);
  static void Destruct(u32 sequence);
  static u32 DeletingDestructor(u32 sequence, u32 flags);
  // Stage 0: the wait for the host, a platform job and the global task owner.
  static void UpdateWaiting(u32 sequence);
  // Stage 2: one sub-state a frame.
  static void UpdateSubStates(u32 sequence);
  static void StartTitleSequence(u32 sequence);
  static void PollTitleSequence(u32 sequence);
};
GUEST_OFFSET(StartupSequence, userTask, 0x1C);
GUEST_OFFSET(StartupSequence, flow, 0x8080);
GUEST_OFFSET(StartupSequence, subState, 0x100A8);
GUEST_SIZE(StartupSequence, 0x100B0);

// 1 when the last start-up sequence was skipped at construction, else 0.
extern guest::Global<be<u32>> StartupSkipped;
extern guest::ClassTable StartupSequenceTable;

// Message ids and request codes of the sequence.
inline constexpr u32 kContentNoticeMessage = 30211;
inline constexpr u32 kTitleRequestCategory = 89;
inline constexpr u32 kTitleSceneMode = 7;
inline constexpr u32 kTitleSceneEnded = 12;

// 1 when the component host exists and is ready: its lifecycle (and, with its service machine, the
// service too) in phase 3.
u32 IsComponentHostReady();

}  // namespace game
