#include "game/entity/stage/object_sequencer.h"

#include "game/core/heap.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, ActiveObjectSequencer, guest::kDataSegment);

namespace {
ObjectSequencer* SequencerAt(u32 sequencer) { return guest::View<ObjectSequencer>(sequencer); }
}  // namespace

u32 ObjectSequencerParams::Construct(u32 params) {
  ObjectSequencerParams* p = guest::View<ObjectSequencerParams>(params);
  p->creatorArgument = 0;
  p->reserved = -1;
  p->targetId = -1;
  p->trackTarget = 1;
  return params;
}

u32 ObjectSequencer::Construct(u32 sequencer, u32 params) {
  ObjectSequencer* s = SequencerAt(sequencer);
  s->classTable = ObjectSequencerTable.address();
  s->current = 0;
  s->next = 0;
  s->params = *guest::View<ObjectSequencerParams>(params);
  s->creatorArgument = s->params.creatorArgument;
  s->started = 0;
  s->targetReached = 0;
  *ActiveObjectSequencer = sequencer;
  return sequencer;
}

void ObjectSequencer::Destruct(u32 sequencer) {
  SequencerAt(sequencer)->classTable = ObjectSequencerTable.address();
  if (*ActiveObjectSequencer == sequencer) *ActiveObjectSequencer = 0;
}

void ObjectSequencer::DeletingDestructor(u32 sequencer, u32 flags) {
  Destruct(sequencer);
  if ((flags & 1) != 0) FreeHeapBlock(sequencer, 1);
}

void ObjectSequencer::Update(u32 sequencer) {
  if (const u32 current = SequencerAt(sequencer)->current) {
    if (guest::CallVirtual<u32>(current, kSequencedGetStateSlot) != kSequencedFinished) return;
    SequencerAt(sequencer)->current = 0;
    guest::CallVirtual<void>(current, 0, 1u);
  }
  if (SequencerAt(sequencer)->next != 0) guest::CallVirtual<void>(sequencer, kAdvanceSlot);
}

void ObjectSequencer::Advance(u32 sequencer) {
  PromoteNext(sequencer);
  ObjectSequencer* s = SequencerAt(sequencer);
  if (s->params.trackTarget == 0) return;
  if (s->started == 0) {
    s->started = 1;
  } else if (GetCurrentId(sequencer) == s->params.targetId) {
    SequencerAt(sequencer)->targetReached = 1;
  }
}

void ObjectSequencer::PromoteNext(u32 sequencer) {
  const u32 creator = SequencerAt(sequencer)->next;
  if (creator == 0) return;
  const u32 object =
      guest::CallVirtual<u32>(creator, kSequencedCreatorBuildSlot, static_cast<u32>(SequencerAt(sequencer)->creatorArgument));
  SequencerAt(sequencer)->current = object;
  FreeHeapBlock(creator, 1);
  SequencerAt(sequencer)->next = 0;
}

u32 ObjectSequencer::IsIdle(u32 sequencer) {
  return SequencerAt(sequencer)->current == 0 && SequencerAt(sequencer)->next == 0 ? 1 : 0;
}

void ObjectSequencer::ForwardToCurrent(u32 sequencer) {
  if (const u32 current = SequencerAt(sequencer)->current) guest::CallVirtual<void>(current, kSequencedStepSlot);
}

u32 ObjectSequencer::DrawCurrent(u32 sequencer) {
  const u32 current = SequencerAt(sequencer)->current;
  return current != 0 ? guest::CallVirtual<u32>(current, kSequencedDrawSlot) : 0;
}

s32 ObjectSequencer::GetCurrentId(u32 sequencer) {
  const u32 current = SequencerAt(sequencer)->current;
  return current != 0 ? guest::CallVirtual<s32>(current, kSequencedGetIdSlot) : -1;
}

void StoreThirdWord(u32 sequencer, u32 creator) { SequencerAt(sequencer)->next = creator; }

GUEST_FUNCTION_AUTO(ObjectSequencer::DeletingDestructor);
GUEST_FUNCTION_AUTO(ObjectSequencer::Advance);
GUEST_CLASS_TABLE(ObjectSequencerTable, {ObjectSequencer::DeletingDestructor, ObjectSequencer::Advance});

}  // namespace game
