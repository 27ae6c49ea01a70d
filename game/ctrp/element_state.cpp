#include "game/ctrp/element_state.h"

#include <cmath>
#include <cstring>

#include "console/crt/math.h"
#include "console/gfxutil/matrix_multiply.h"
#include "game/core/angle.h"
#include "game/core/heap.h"
#include "game/ctrp/ctrp_constants.h"
#include "game/ctrp/emitter.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kStoreArrayKind = 2;  // new[]
constexpr u16 kStoreFreshAge = 0xFFFF;
constexpr u8 kStoreFreshByte = 255;
constexpr u8 kStoreAllOnes = 0xFF;

CtrpElementState* StoreStateAt(u32 state) { return guest::View<CtrpElementState>(state); }
CtrpElement* StoreElementAt(u32 element) { return guest::View<CtrpElement>(element); }

u32 StoreCapacityOf(const CtrpElementState* state) {
  const u32 emitter = state->owner;
  if (emitter == 0) return 0;
  const u32 record = guest::View<CtrpEmitter>(emitter)->record;
  return record == 0 ? 0 : static_cast<u32>(guest::View<CtrpEmitterRecord>(record)->header.elementCapacity);
}

u32 StoreElementAddress(const CtrpElementState* state, u32 index) {
  return state->elements + index * sizeof(CtrpElement);
}

void SetStoreOrigin(Vector4& v) {
  v.x = 0.0f;
  v.y = 0.0f;
  v.z = 0.0f;
  v.w = 1.0f;
}

// A fresh slot: zeros, then the values that a free slot starts from.
void ResetStoreSlot(u32 element) {
  std::memset(guest::HostAddress(element), 0, sizeof(CtrpElement));
  CtrpElement* e = StoreElementAt(element);
  Matrix44::SetIdentity(element);
  SetStoreOrigin(e->position);
  SetStoreOrigin(e->velocity);
  SetStoreOrigin(e->previousPosition);
  e->age = kStoreFreshAge;
  e->liveByte = kStoreFreshByte;
  e->secondByte = kStoreFreshByte;
  e->scaleX = 1.0f;
  e->scaleY = 1.0f;
}

// The first three floats at `source`, and w = 1.0.
void SetStorePointFrom(Vector4& v, u32 source) {
  v.x = guest::LoadF32(source);
  v.y = guest::LoadF32(source + 4);
  v.z = guest::LoadF32(source + 8);
  v.w = 1.0f;
}

u8 SideArrayFillOf(u32 array) { return array == kCtrpAllOnesSideArray ? kStoreAllOnes : 0; }

}  // namespace

void CtrpElement::SetPosition(u32 element, u32 source) { SetStorePointFrom(StoreElementAt(element)->position, source); }

void CtrpElement::SetVelocity(u32 element, u32 source) { SetStorePointFrom(StoreElementAt(element)->velocity, source); }

void CtrpElementState::ResetAll(u32 holder) {
  const u32 state = guest::Load32(holder);
  if (state == 0) return;
  const CtrpElementState* s = StoreStateAt(state);
  const u32 capacity = StoreCapacityOf(s);
  if (s->elements != 0) {
    for (u32 i = 0; i < capacity; ++i) ResetStoreSlot(StoreElementAddress(s, i));
  }
  ClearArrays(state, capacity);
}

void CtrpElementState::ResetElement(u32 holder, u32 index) {
  const u32 state = guest::Load32(holder);
  if (state == 0) return;
  const CtrpElementState* s = StoreStateAt(state);
  if (s->elements != 0) ResetStoreSlot(StoreElementAddress(s, index));
  ClearArraysAt(state, index);
}

void CtrpElementState::ClearArrays(u32 state, u32 count) {
  const CtrpElementState* s = StoreStateAt(state);
  for (u32 k = 0; k < ctrp_format::kSideArrayCount; ++k) {
    const u32 array = s->sideArrays[k];
    const u64 bytes = u64{ctrp_format::kSideArrayEntrySizes[k]} * count;
    if (CtrpSideArrayPresent(array) && bytes != 0) std::memset(guest::HostAddress(array), SideArrayFillOf(k), bytes);
  }
}

void CtrpElementState::ClearArraysAt(u32 state, u32 index) {
  const CtrpElementState* s = StoreStateAt(state);
  for (u32 k = 0; k < ctrp_format::kSideArrayCount; ++k) {
    const u32 array = s->sideArrays[k];
    const u32 size = ctrp_format::kSideArrayEntrySizes[k];
    if (CtrpSideArrayPresent(array)) std::memset(guest::HostAddress(array + index * size), SideArrayFillOf(k), size);
  }
}

void CtrpElementState::FreeArrays(u32 state) {
  CtrpElementState* s = StoreStateAt(state);
  for (u32 k = 0; k < ctrp_format::kSideArrayCount; ++k) {
    if (CtrpSideArrayPresent(s->sideArrays[k])) {
      FreeHeapBlock(s->sideArrays[k], kStoreArrayKind);
      s->sideArrays[k] = 0;
    }
  }
  // The seven words and the reserved one; an array marked kept is forgotten here too.
  std::memset(guest::HostAddress(state), 0, offsetof(CtrpElementState, elements));
}

void CtrpElementState::Release(u32 holder, u32 owns) {
  if (owns == 0) return;
  const u32 state = guest::Load32(holder);
  if (state != 0) {
    FreeArrays(state);
    FreeHeapBlock(state, kStoreArrayKind);
  }
  guest::Store32(holder, 0);
}

void CtrpElementState::Integrate(u32 holder) {
  const u32 state = guest::Load32(holder);
  if (state == 0) return;
  const CtrpElementState* s = StoreStateAt(state);
  if (s->elements == 0 || s->owner == 0) return;
  const u32 emitter = s->owner;
  const CtrpEmitterRecord* record = guest::View<CtrpEmitterRecord>(guest::View<CtrpEmitter>(emitter)->record);
  const u32 capacity = record->header.elementCapacity;
  const bool oriented = record->header.renderType == ctrp_format::kOrientedRenderType;
  const u32 flags = CtrpLoadFlags(guest::View<CtrpEmitterView>(CtrpEmitter::WriteView(emitter))->flags);
  const bool orientAlongMotion = oriented && (flags & kCtrpFlagOrientAlongMotion) != 0;
  const u32 orientations = s->sideArrays[0];
  // The angle range, read once for the whole pass.
  const f32 low = *AngleRangeLow;
  const f32 high = *AngleHalfTurn;
  const f32 turn = *AngleFullTurn;
  guest::StackFrame frame;
  const u32 rotation = frame.Alloc(sizeof(Matrix44));
  const u32 scaling = frame.Alloc(sizeof(Matrix44));
  const u32 scales = frame.Alloc(sizeof(Vector4));
  for (u32 i = 0; i < capacity; ++i) {
    const u32 element = StoreElementAddress(s, i);
    CtrpElement* e = StoreElementAt(element);
    if (e->lifetime == 0) continue;
    e->position.x = e->position.x + e->velocity.x;
    e->position.y = e->position.y + e->velocity.y;
    e->position.z = e->position.z + e->velocity.z;
    f32 angle = e->spin + e->angle;
    if (angle > high) {
      angle = angle - turn;
    } else if (angle < low) {
      angle = angle + turn;
    }
    e->angle = angle;
    e->age = static_cast<u16>(e->age + 1);
    if (orientAlongMotion) OrientAlongMotion(holder, i);

    guest::StoreF32(scales, e->scaleX);
    guest::StoreF32(scales + 4, e->scaleY);
    guest::StoreF32(scales + 8, 1.0f);
    Matrix44::SetScale(scaling, scales);
    if (oriented) {
      if (CtrpSideArrayPresent(orientations)) {
        std::memmove(guest::HostAddress(element), guest::HostAddress(orientations + i * sizeof(Matrix44)),
                     sizeof(Matrix44));
      } else {
        Matrix44::SetIdentity(element);
      }
      Matrix44::SetRotationZ(rotation, angle);
      console::gfxutil::MatrixMultiply(element, rotation, element);
    } else {
      Matrix44::SetRotationZ(element, angle);
    }
    console::gfxutil::MatrixMultiply(element, scaling, element);
    be<f32>* row3 = e->world.m[3];
    row3[0] = e->position.x;
    row3[1] = e->position.y;
    row3[2] = e->position.z;
    row3[3] = e->position.w;
    // An oriented element's matrix stays affine whatever w its position holds.
    if (oriented && !(static_cast<f32>(row3[3]) == 1.0f)) row3[3] = 1.0f;
  }
}

void CtrpElementState::OrientAlongMotion(u32 holder, u32 index) {
  const u32 state = guest::Load32(holder);
  if (state == 0) return;
  const CtrpElementState* s = StoreStateAt(state);
  const u32 orientations = s->sideArrays[0];
  // Emitters of the oriented render type always have the array; without it there is nothing to turn.
  if (!CtrpSideArrayPresent(orientations) || s->elements == 0) return;
  const CtrpElement* e = StoreElementAt(StoreElementAddress(s, index));
  const f32 dx = e->position.x - e->previousPosition.x;
  const f32 dy = e->position.y - e->previousPosition.y;
  const f32 dz = e->position.z - e->previousPosition.z;
  const f32 yaw = console::crt::atan2f(-dz, dx);
  const f32 h = console::crt::sqrtf(std::fma(dz, dz, dx * dx));
  const f32 pitch = console::crt::atan2f(-dy, h);
  const u32 target = orientations + index * sizeof(Matrix44);
  guest::StackFrame frame;
  const u32 tilt = frame.Alloc(sizeof(Matrix44));
  Matrix44::SetRotationY(target, yaw);
  Matrix44::SetRotationZ(tilt, *CtrpFlipFactor * pitch);
  console::gfxutil::MatrixMultiply(target, target, tilt);
}

}  // namespace game
