// The S4AT component, which runs an entity's motion scripts: the record-stream interpreter is one
// of its virtual operations and every opcode is dispatched to another (s4at_operations.h), whose
// bodies act on the links it takes once at construction: the motion controller, the owner
// character entity and the target state object (the motion controller's entity).
#pragma once

#include "game/core/tagged_node.h"
#include "game/entity/script/s4at_operations.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

struct S4atComponent {
  /*0x00*/ TaggedNode node;  // tag 'S4AT', payload the component
  /*0x20*/ be<u32> mctl;     // MctlComponent of the list, or 0
  /*0x24*/ be<u32> entity;   // the owner character entity ('CHAR'), or 0
  /*0x28*/ be<u32> target;   // the motion controller's entity, or 0
  /*0x2C*/ be<u32> runWord;  // cleared at the start of every stream run
  /*0x30*/ u8 spareByte;
  /*0x31*/ u8 pad_31[3];
  /*0x34*/ be<u32> stateChanged;      // set by operations that write the target's script state
  /*0x38*/ be<u32> opcodeFilterMode;  // 0: every opcode; 2: none; else the motion-control set

  static constexpr u32 kSlotCount = S4atSlot::kCount;

  static u32 Construct(u32 object, u32 listNode);
  static u32 DeletingDestructor(u32 object, u32 flags);
  // Slot kAcceptsOpcode.
  static u32 AcceptsOpcode(u32 object, u32 opcode);
  // Slot kOnRecord: sees every accepted record; the base component does nothing with it.
  static void OnRecord(u32 object, u32 record);
  // Slot kOnStateClassReset (entity, runWord, record): nothing in the base component.
  static void OnStateClassReset(u32 object, u32 entity, u32 runWord, u32 record);
  static void ClearFilterMode(u32 object);
  static void ClearStateChanged(u32 object);
  // RunEntityRecord(record, entity, 0) through the class table.
  static u32 ForwardToEntity(u32 object, u32 record);
  // RunEntityRecord(record, subject, entity) for the entity's partner, else the EntitySlotTable
  // entry of its linkTableIndex (0..8), else its opponent; 0 without any, running nothing.
  static u32 ForwardToLinkedEntity(u32 object, u32 record);
};
GUEST_OFFSET(S4atComponent, mctl, 0x20);
GUEST_OFFSET(S4atComponent, runWord, 0x2C);
GUEST_OFFSET(S4atComponent, opcodeFilterMode, 0x38);
GUEST_SIZE(S4atComponent, 0x3C);

inline S4atComponent* S4atAt(u32 address) { return guest::View<S4atComponent>(address); }

extern guest::ClassTable S4atComponentTable;

}  // namespace game
