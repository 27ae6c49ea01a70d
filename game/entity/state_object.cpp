#include "game/entity/state_object.h"

#include <cstring>

#include "game/core/heap.h"
#include "game/core/record_directory.h"
#include "game/entity/character/lmog_component.h"
#include "game/entity/component_lookup.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/motion/motion_timing.h"
#include "game/render/display_modes.h"
#include "game/render/relaxed_word.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// The state timer counts 60 Hz frames on every display (motion time advances by the display's
// frame factor), so a frame count needs no conversion: the factor is 1.
GUEST_CONST(be<f32>, StateTimerPalFactor, guest::kDataSegment, 1.0f);
// Half a step: a duration snaps to the nearest whole frame step.
GUEST_CONST(be<f32>, StateTimerSnapOffset, guest::kDataSegment, 0.5f);

namespace {

StateObject* StateObjectAt(u32 object) { return guest::View<StateObject>(object); }

void SetUnitVector(be<f32> (&v)[4]) {
  v[0] = 0.0f;
  v[1] = 0.0f;
  v[2] = 0.0f;
  v[3] = 1.0f;
}

template <typename T, size_t N>
void ClearField(T (&field)[N]) {
  std::memset(static_cast<void*>(field), 0, sizeof(field));
}

// Every field the constructor gives a value; the words marked "not written" keep what the
// allocation left.
void InitStateObjectFields(u32 object) {
  StateObject* s = StateObjectAt(object);
  s->motionMirrored = 0;
  s->motionControl = 0;
  s->lmogLink = 0;
  s->word2C = 0;
  s->scriptState = -1;
  s->word34 = -1;
  s->scriptValue = 0;
  for (be<f32>& axis : s->scale) axis = 1.0f;
  s->profileCode = 0;
  s->modelObject = 0;
  s->word58 = 0;
  s->stateLogMode = 3;
  s->partnerEntity = 0;
  ClearField(s->words64);
  ClearField(s->bodyNodes);
  ClearField(s->wordsC0);
  s->stateId = 0;
  s->subState = 0;
  s->stateParam = 0;
  s->stateAux = 0;
  s->prevStateId = 0;
  s->prevSubState = 0;
  s->prevStateParam = 0;
  s->sidesSwapped = 0;
  s->stateFlagA = 0;
  ClearField(s->stateCounters);
  s->stateCounterIndex = 0;
  s->stateTimer = 0.0f;
  s->stateTimerStart = 0.0f;
  s->locationRef = object + static_cast<u32>(offsetof(StateObject, location));
  for (be<f32>(*v)[4] : {&s->angles, &s->location, &s->vectorC, &s->vectorD, &s->vectorE, &s->vectorF, &s->vectorG}) {
    SetUnitVector(*v);
  }
  ClearField(s->words220);
  s->scaleMultiplier = 1.0f;
  s->scaleBase = 1.0f;
  s->word234 = 128;
  ClearField(s->bytes238);
  s->byte23C = 0;
  s->offCameraFlag = 0;
  ClearField(s->bytes23E);
  s->word24C = 0;
  s->word250 = 3;
  ClearField(s->params.words);
  ClearField(s->params2.words);
}

// A duration on a 50/25 Hz display: the nearest whole number of display frame steps.
f32 SnapStateDuration(f32 duration) {
  if (IsFiftyHertzDisplay() == 0) return duration;
  const f32 step = RelaxedLoad(DisplayRecordData->frameStep);
  const f32 steps = duration / step + static_cast<f32>(*StateTimerSnapOffset);
  return static_cast<f32>(guest::SaturatingCast<s32>(steps)) * step;
}

// With stateLogMode 0 the lMoG component plays the state's motion itself.
void HandStateChangeToLmog(u32 object, u32 packedState, u32 subState, u32 parameter, f32 duration) {
  const StateObject* s = StateObjectAt(object);
  if (s->stateLogMode != 0 || s->motionControl == 0) return;
  const u32 lmog = GetLmogComponent(s->motionControl);
  if (lmog == 0) return;
  LmogComponent::PlayMotion(lmog, packedState & 0xFFFF, subState & 0xFF, parameter & 0xFF, duration);
}

}  // namespace

u32 StateObject::Construct(u32 object) {
  SerialObject::Construct(object, 1);
  StateObject* s = StateObjectAt(object);
  s->base.classTable = StateObjectTable.address();
  s->stateLogMode = 3;
  SetUnitVector(s->angles);
  SetUnitVector(s->location);
  s->word250 = 3;
  InitStateObjectFields(object);
  return object;
}

void StateObject::Destruct(u32 object) {
  StateObjectAt(object)->base.classTable = StateObjectTable.address();
  SerialObject::Destruct(object);
}

u32 StateObject::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

void StateObject::OnStateEntered(u32) {}

void StateObject::SetState(u32 object, u32 packedState, u32 subState, u32 parameter, u32 notify, f32 duration) {
  StateObject* s = StateObjectAt(object);
  const u32 oldStateId = s->stateId;
  const u32 oldSubState = s->subState;
  const u32 oldParameter = s->stateParam;
  s->stateId = packedState & kPackedStateIdMask;
  s->stateFlagA = 0;
  s->prevStateId = oldStateId;
  s->prevSubState = oldSubState;
  s->prevStateParam = oldParameter;
  s->sidesSwapped = (packedState & kPackedStateMirrorBit) != 0 ? 1 : 0;
  s->subState = subState;
  s->stateParam = parameter;
  if (s->motionControl != 0) MctlAt(s->motionControl)->followPartnerScale = 0;
  ClearField(s->stateCounters);
  s->stateCounterIndex = 0;
  s->stateTimer = SnapStateDuration(duration);
  if (const u32 mctl = s->motionControl; mctl != 0) {
    const u32 record = LookupRecordCached(static_cast<u16>(s->stateId), static_cast<u8>(s->subState),
                                          static_cast<u8>(s->stateParam));
    MctlComponent::SetMotionRecord(mctl, record);
  }
  if (notify != 0) guest::CallVirtual<void>(object, kOnStateEnteredSlot);
  HandStateChangeToLmog(object, packedState, subState, parameter, duration);
  s = StateObjectAt(object);
  s->stateAux = 0;
  s->stateTimerStart = s->stateTimer.get();
}

void RunSetterWithFlag(u32 object, u32 packedState, u32 subState, u32 parameter, f32 duration) {
  StateObject::SetState(object, packedState, subState, parameter, 1, duration);
}

void RunSetterWithFlagZeroVector(u32 object, u32 packedState) {
  StateObject::SetState(object, packedState, 0, 0, 1, 0.0f);
}

void SetFrameTimer(u32 object, s32 frames) {
  f32 value = static_cast<f32>(frames);
  if (IsFiftyHertzDisplay() != 0) value = value * static_cast<f32>(*StateTimerPalFactor);
  SetEntityFrameTime(object, value);
}

void SetEntityFrameTime(u32 object, f32 value) {
  StateObject* s = StateObjectAt(object);
  s->stateTimer = value;
  s->stateTimerStart = value;
}

GUEST_FUNCTION_AUTO(StateObject::DeletingDestructor);
GUEST_FUNCTION_AUTO(StateObject::OnStateEntered);

// Slot 1, the update hook, belongs to the entity classes: a bare StateObject has none.
GUEST_CLASS_TABLE_EXTENDED(StateObjectTable, SerialObjectTable, SerialObject::kSlotCount, StateObject::kSlotCount,
                           {{StateObject::kDeletingDestructorSlot, StateObject::DeletingDestructor},
                            {StateObject::kUpdateHookSlot, nullptr},
                            {StateObject::kOnStateEnteredSlot, StateObject::OnStateEntered}});

u32 StateObject::IsState2000Or2002Or2004(u32 object) {
  const u32 id = guest::View<StateObject>(object)->stateId;
  return id == 2000 || id == 2002 || id == 2004 ? 1 : 0;
}

u32 StateObject::IsState2001Or2003Or2005(u32 object) {
  const u32 id = guest::View<StateObject>(object)->stateId;
  return id == 2001 || id == 2003 || id == 2005 ? 1 : 0;
}

}  // namespace game
