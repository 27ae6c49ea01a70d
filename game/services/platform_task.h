// Platform tasks that screens embed: a registered pair bound to a user that runs one piece of
// platform-side work and reports when it has finished. PlatformTask carries a kind and a flag;
// PlatformFlowTask carries a start kind (0 to 3), a result code and a flow object of its own. The
// work of each kind belongs to the platform clients; until they arrive a started task finishes on
// its next frame with no result.
#pragma once

#include "game/core/registered_object.h"
#include "game/flow/flow_object_base.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct PlatformTaskBase {
  /*0x00*/ RegisteredObject primary;
  /*0x10*/ RegisteredObjectSecondary secondary;
  /*0x20*/ be<u32> idle;  // 1 at rest and once a run has finished
  /*0x24*/ be<s32> user;  // -1: none

  static constexpr u32 kCategory1 = 3;
  static constexpr u32 kCategory2 = 51;
  static constexpr u32 kPollSlot = 2;

  static void Construct(u32 task);
  static void Destruct(u32 task);
};
GUEST_SIZE(PlatformTaskBase, 0x28);

struct PlatformTask {
  /*0x00*/ PlatformTaskBase base;
  /*0x28*/ be<u32> kind;
  /*0x2C*/ be<u32> flag;
  /*0x30*/ be<u32> kindWord;  // cleared for kinds below 2
  /*0x34*/ be<u32> running;
  /*0x38*/ u8 subObject[32];

  static u32 Construct(u32 task);
  static void Destruct(u32 task);
  static u32 DeletingDestructor(u32 task, u32 flags);
  static void Update(u32 task);
  static void Draw(u32 secondary);
  // Clears the platform task result, records kind and flag and starts for the playing user.
  static void Start(u32 task, u32 kind, u32 flag);
  // Non-zero once the task has finished.
  static u32 Poll(u32 task);
};
GUEST_SIZE(PlatformTask, 88);

struct PlatformFlowTask {
  /*0x00*/ PlatformTaskBase base;
  /*0x28*/ be<u32> kind;
  /*0x2C*/ be<u32> running;
  /*0x30*/ be<u32> word30;
  /*0x34*/ be<u32> resultCode;  // 2: no progress may be used
  /*0x38*/ be<u32> word38;
  /*0x3C*/ FlowObjectBase flow;

  static u32 Construct(u32 task);
  static void Destruct(u32 task);
  static u32 DeletingDestructor(u32 task, u32 flags);
  static void Update(u32 task);
  // Records the kind (0..3), clears the result, binds the playing user (also the service
  // manager's active user) and starts.
  static void Start(u32 task, u32 kind);
  static u32 Poll(u32 task);
};
GUEST_OFFSET(PlatformFlowTask, resultCode, 52);
GUEST_OFFSET(PlatformFlowTask, flow, 0x3C);
GUEST_SIZE(PlatformFlowTask, 0x3C + sizeof(FlowObjectBase));

extern guest::ClassTable PlatformTaskTable;
extern guest::ClassTable PlatformTaskSecondaryTable;
extern guest::ClassTable PlatformFlowTaskTable;
extern guest::ClassTable PlatformFlowTaskSecondaryTable;

// The result word a platform task leaves; non-zero abandons the title's check sequence.
extern guest::Global<be<u32>> PlatformTaskResult;
void ClearPlatformTaskResult();
u32 GetPlatformTaskResult();

}  // namespace game
