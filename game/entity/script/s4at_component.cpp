#include "game/entity/script/s4at_component.h"

#include "game/core/heap.h"
#include "game/entity/character/character_entity.h"
#include "game/entity/component_lookup.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/play_state.h"
#include "game/entity/script/record_stream.h"
#include "game/entity/state_object.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {

namespace {

// The opcodes a component in the motion-control filter mode lets through.
bool IsMotionControlOpcode(u32 opcode) {
  return (opcode >= 1 && opcode <= 4) || opcode == 10 || (opcode >= 48 && opcode <= 55) || opcode == 71 ||
         opcode == 89 || opcode == 90 || opcode == 110 || opcode == 192 || opcode == 193;
}

constexpr u32 kS4atNoFilter = 0;
constexpr u32 kS4atFilterAll = 2;

}  // namespace

u32 S4atLeftoverLinkBody(u32, u32, u32) { return 1; }
u32 S4atLeftoverBytesBody(u32, u32, u32, u32, u32) { return 1; }
u32 S4atLeftoverRecordBody(u32, u32) { return 1; }

// The subject's state check comes with the script component's small entity routines; until then
// the record is simply accepted.
u32 S4atRunEntityRecord(u32, u32, u32, u32) { return 1; }

u32 S4atComponent::Construct(u32 object, u32 listNode) {
  TaggedNode::Construct(object, MakeTag("S4AT"), 0);
  S4atComponent* s = S4atAt(object);
  s->node.payload = object;
  s->node.classTable = S4atComponentTable.address();
  const u32 mctl = FindComponent(listNode, MakeTag("MCTL"));
  s->mctl = mctl;
  s->entity = FindComponent(listNode, MakeTag("CHAR"));
  s->target = mctl != 0 ? static_cast<u32>(MctlAt(mctl)->entity) : 0;
  s->runWord = 0;
  s->spareByte = 0;
  s->stateChanged = 0;
  s->opcodeFilterMode = kS4atNoFilter;
  return object;
}

u32 S4atComponent::DeletingDestructor(u32 object, u32 flags) {
  S4atAt(object)->node.classTable = S4atComponentTable.address();
  TaggedNode::Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

u32 S4atComponent::AcceptsOpcode(u32 object, u32 opcode) {
  const u32 mode = S4atAt(object)->opcodeFilterMode;
  if (mode == kS4atNoFilter) return 1;
  if (mode == kS4atFilterAll) return 0;
  return IsMotionControlOpcode(opcode) ? 1 : 0;
}

void S4atComponent::OnRecord(u32, u32) {}

void S4atComponent::OnStateClassReset(u32, u32, u32, u32) {}

void S4atComponent::ClearFilterMode(u32 object) { S4atAt(object)->opcodeFilterMode = kS4atNoFilter; }

void S4atComponent::ClearStateChanged(u32 object) { S4atAt(object)->stateChanged = 0; }

u32 S4atComponent::ForwardToEntity(u32 object, u32 record) {
  return guest::CallVirtual<u32>(object, S4atSlot::kRunEntityRecord, record, static_cast<u32>(S4atAt(object)->entity),
                                 0u);
}

u32 S4atComponent::ForwardToLinkedEntity(u32 object, u32 record) {
  const u32 e = S4atAt(object)->entity;
  if (e == 0) return 0;
  u32 subject = guest::View<StateObject>(e)->partnerEntity;
  if (subject == 0) subject = GetEntitySlotTableEntry(static_cast<s32>(guest::View<CharacterEntity>(e)->linkTableIndex));
  if (subject == 0) subject = guest::View<CharacterEntity>(e)->opponentEntity;
  if (subject == 0) return 0;
  return guest::CallVirtual<u32>(object, S4atSlot::kRunEntityRecord, record, subject, e);
}

GUEST_FUNCTION_AUTO(S4atLeftoverLinkBody);
GUEST_FUNCTION_AUTO(S4atLeftoverBytesBody);
GUEST_FUNCTION_AUTO(S4atLeftoverRecordBody);
GUEST_FUNCTION_AUTO(S4atRunEntityRecord);
GUEST_FUNCTION_AUTO(S4atComponent::DeletingDestructor);
GUEST_FUNCTION_AUTO(S4atComponent::AcceptsOpcode);
GUEST_FUNCTION_AUTO(S4atComponent::OnRecord);
GUEST_FUNCTION_AUTO(S4atComponent::OnStateClassReset);
GUEST_FUNCTION_AUTO(RunRecordStream);

// Each opcode operation's slot holds the body s4at_operations.h places there.
#define S4AT_SLOT_BODY(name, form, after, body, ...) {S4atSlot::k##name, body},
GUEST_CLASS_TABLE_EXTENDED(S4atComponentTable, TaggedNodeTable, TaggedNode::kSlotCount, S4atComponent::kSlotCount,
                           {{TaggedNode::kDeletingDestructorSlot, S4atComponent::DeletingDestructor},
                            {S4atSlot::kRunRecordStream, RunRecordStream},
                            {S4atSlot::kOnStateClassReset, S4atComponent::OnStateClassReset},
                            S4AT_OPCODE_OPERATIONS(S4AT_SLOT_BODY)
                            {S4atSlot::kOnRecord, S4atComponent::OnRecord},
                            {S4atSlot::kAcceptsOpcode, S4atComponent::AcceptsOpcode}});
#undef S4AT_SLOT_BODY

}  // namespace game
