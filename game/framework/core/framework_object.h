// Framework objects: every 2-D screen object is a StagedObject (its life-cycle stage and one stage
// handler per frame), followed by a FrameworkElement (input and cursors) and a
// RegisteredObjectSecondary (the draw table), then the class's own members. Each base keeps its own
// class table; the later bases' tables reach the class's whole-object operations through
// adjustors (BASE_ADJUSTOR).
#pragma once

#include "game/core/registered_object.h"
#include "game/framework/core/adjustor.h"
#include "game/framework/core/framework_element.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kStageCount = 6;
// Framework sound table entries that the stage setters pass on.
inline constexpr u32 kOpeningSoundEntry = 5;
inline constexpr u32 kClosingSoundEntry = 6;

struct StagedObject {
  /*0x00*/ RegisteredObject base;
  /*0x10*/ be<u32> stage;      // 0..5
  /*0x14*/ be<u32> closeFlag;  // 1 after SetStage3, 0 after SetStage4
  /*0x18*/ be<u32> reserved;   // 1 from construction on

  // Class-table slots. Slots 4 to 8, 12 and 13 belong to the classes.
  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kDispatchSlot = 1;
  static constexpr u32 kSetStage1Slot = 2;
  static constexpr u32 kSetStage2Slot = 3;
  static constexpr u32 kIsFinishedSlot = 9;
  static constexpr u32 kSetStage3Slot = 10;
  static constexpr u32 kSetStage4Slot = 11;
  static constexpr u32 kFirstOnStageSlot = 14;  // OnStage0 .. OnStage5: 14 + stage
  static constexpr u32 kOnStageChangeSlot = 20;
  static constexpr u32 kSlotCount = 21;

  static void Construct(u32 object, u32 category);
  static void Destruct(u32 object);
  static u32 DeletingDestructor(u32 object, u32 flags);

  static void SetStage0(u32 object);
  static void SetStage1(u32 object);
  static void SetStage2(u32 object);
  static void SetStage3(u32 object);
  static void SetStage4(u32 object);
  static void SetStage5(u32 object);
  static u32 IsFinished(u32 object);
  static u32 IsCloseFlagClear(u32 object);
  // Runs the handler of the current stage; nothing for a stage above 5.
  static void DispatchStateMethod(u32 object);
  // The base stage handlers do nothing; the base notification plays the sound id it is given.
  static void OnStage(u32 object);
  static void OnStageChange(u32 object, u32 soundId);
};
GUEST_OFFSET(StagedObject, stage, 0x10);
GUEST_SIZE(StagedObject, 28);

extern guest::ClassTable StagedObjectTable;

// The three-base layout.
inline constexpr u32 kElementOffset = sizeof(StagedObject);
inline constexpr u32 kSecondaryOffset = kElementOffset + sizeof(FrameworkElement);
inline constexpr u32 kFrameworkObjectSize = kSecondaryOffset + sizeof(RegisteredObjectSecondary);

struct FrameworkObject {
  /*0x000*/ StagedObject staged;
  /*0x01C*/ FrameworkElement element;
  /*0x100*/ RegisteredObjectSecondary secondary;

  // Steps 2 to 4 of construction: the staged part, the element (with its ticker) and the draw
  // registration, in this order. The caller then installs its tables and builds its members.
  static void ConstructBases(u32 object, u32 stagedCategory, u32 elementCategory, s32 playerIndex,
                             u32 secondaryCategory);
  static void InstallTables(u32 object, u32 primary, u32 element, u32 secondary);
  // The reverse, after the caller re-installed its tables and destroyed its members.
  static void DestructBases(u32 object);
  // The base Draw of the third table: nothing.
  static void Draw(u32 secondary);
};
GUEST_OFFSET(FrameworkObject, element, 0x1C);
GUEST_OFFSET(FrameworkObject, secondary, 0x100);
GUEST_SIZE(FrameworkObject, 0x110);

}  // namespace game
