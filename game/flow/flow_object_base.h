// The base of the game's mode objects. A DualRegisteredObject lists itself in both registry tables
// and carries the activation words that the mode objects and their screens use; a FlowObjectBase
// adds the save-data task a mode object posts (type, step and arguments) and the game request it
// hands on. The task machines that run a posted task belong to the save data; until a task ends
// (activated 1 again) the object reads as unfinished, and its result is the task's result flag.
#pragma once

#include "game/core/registered_object.h"
#include "game/flow/game_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct DualRegisteredObject {
  /*0x00*/ RegisteredObject primary;
  /*0x10*/ RegisteredObjectSecondary secondary;
  /*0x20*/ be<u32> activated;      // 1 once activated (a task's end activates it)
  /*0x24*/ be<u32> step;           // a save task's result flag
  /*0x28*/ be<u32> subStep;
  /*0x2C*/ be<u32> progress;
  /*0x30*/ be<u32> instanceReady;  // 1 while saved progress may be used
  /*0x34*/ be<u32> notifyPending;
  /*0x38*/ be<u32> restartValue;

  // Table-1 slots shared by every mode object.
  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kUpdateSlot = 1;
  static constexpr u32 kIsFinishedSlot = 2;
  static constexpr u32 kGetResultSlot = 3;
  static constexpr u32 kRestartSlot = 4;
  static constexpr u32 kStartUnsavedSlot = 5;
  static constexpr u32 kStartSavingSlot = 6;
  static constexpr u32 kStartPreparedSlot = 7;

  // Lists the object in table 1 under `category1` and table 2 under `category2`, both at once.
  static void Construct(u32 object, u32 category1, u32 category2);
  static void Destruct(u32 object);

  // How an object is started (the screens' activation, game/screens/flow_object_activation.cpp).
  // activated := 1; instanceReady := 1 when the id table is ready; notifyPending := 0; the
  // request dialog hears of it (kind 0).
  static void Activate(u32 object);
  // Block A's save-pending word from the save-permitted constant; the current save entry's marker
  // cleared; block B's save-pending word and the restart value cleared.
  static void PrepareForSave(u32 object);
  // The save path (save present and a save pending, id table ready) prepares and calls
  // StartSaving (or StartUnsaved); otherwise the object is activated.
  static void ActivateFromSaveState(u32 object);
};
GUEST_OFFSET(DualRegisteredObject, secondary, 0x10);
GUEST_OFFSET(DualRegisteredObject, activated, 0x20);
GUEST_OFFSET(DualRegisteredObject, restartValue, 0x38);
GUEST_SIZE(DualRegisteredObject, 0x3C);

inline constexpr u32 kFlowTaskDataBytes = 32200;
inline constexpr u32 kFlowTaskNameBytes = 128;
inline constexpr u32 kFlowSaveSlotCount = 7;

struct FlowObjectBase {
  /*0x0000*/ DualRegisteredObject base;
  /*0x003C*/ be<u32> taskType;  // 0: no task
  /*0x0040*/ be<u32> taskStep;
  /*0x0044*/ be<u32> word44;
  /*0x0048*/ be<u32> heapIndex;
  /*0x004C*/ be<u32> words4C[4];
  /*0x005C*/ u8 flag5C;
  /*0x005D*/ u8 pad_005D[3];
  /*0x0060*/ be<u32> word60;
  /*0x0064*/ be<u32> taskWords[10];
  /*0x008C*/ u8 taskData[kFlowTaskDataBytes];
  /*0x7E54*/ be<s32> taskArg;
  /*0x7E58*/ be<u32> taskWordsB[4];
  /*0x7E68*/ char taskName[kFlowTaskNameBytes];
  /*0x7EE8*/ be<u32> taskExtra[4];
  /*0x7EF8*/ be<u32> wordPairA[2];
  /*0x7F00*/ be<u32> taskArg4;
  /*0x7F04*/ be<u32> wordPairB[2];
  /*0x7F0C*/ GameRequest request;
  /*0x7F3C*/ be<u32> wordAfterRequest;
  /*0x7F40*/ be<u32> slotChange[kFlowSaveSlotCount];
  /*0x7F5C*/ be<u32> slotSerial[kFlowSaveSlotCount];
  /*0x7F78*/ be<u32> taskWordsC[43];
  /*0x8024*/ be<u32> lastWord;

  static u32 Construct(u32 flow);
  static void Destruct(u32 flow);
  static u32 DeletingDestructor(u32 flow, u32 flags);
  // The per-frame update: the save data's task machine runs the posted task here once it exists.
  static void Update(u32 flow);
  // The table-2 operation: nothing to draw.
  static void Draw(u32 secondary);
  // Non-zero once the posted task has ended (the object is activated again).
  static u32 IsFinished(u32 flow);
  // The task's result flag: 0 when the task gave no usable result.
  static u32 GetResult(u32 flow);
  // Runs the posted task again from its first step.
  static void Restart(u32 flow);
  // The base's start operations: they leave the posted task to the task machine.
  static void StartUnsaved(u32 flow);
  static void StartSaving(u32 flow);
  static void StartPrepared(u32 flow);
  // Stores `heap` as the object's heap index; returns the previous one.
  static u32 SwapHeapIndex(u32 flow, u32 heap);
};
GUEST_OFFSET(FlowObjectBase, taskType, 0x3C);
GUEST_OFFSET(FlowObjectBase, heapIndex, 0x48);
GUEST_OFFSET(FlowObjectBase, taskData, 0x8C);
GUEST_OFFSET(FlowObjectBase, request, 0x7F0C);
GUEST_SIZE(FlowObjectBase, 32808);

extern guest::ClassTable FlowObjectBaseTable;
extern guest::ClassTable FlowObjectBaseSecondaryTable;

}  // namespace game
