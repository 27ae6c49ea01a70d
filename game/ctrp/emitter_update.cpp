// The per-frame emitter update: a restart when the read side asks for one, then, while the emitter
// runs and has not finished, the ageing pass, the four evaluator phases over the tracks, the
// element step, the idle test and the frame count.
#include <cstring>

#include "game/ctrp/emitter.h"
#include "game/ctrp/evaluator_tables.h"
#include "game/ctrp/param_block.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kEvaluatorPhaseCount = 4;
// The phase an entry of 0 stands for.
constexpr u32 kEvaluatorDefaultPhase = 3;

struct UpdateSides {
  const CtrpEmitterView* read;
  const CtrpEmitterView* write;
};

UpdateSides UpdateSidesOf(u32 emitter) {
  return {guest::View<CtrpEmitterView>(CtrpEmitter::ReadView(emitter)),
          guest::View<CtrpEmitterView>(CtrpEmitter::WriteView(emitter))};
}

u32 UpdateTrackAt(const CtrpEmitterRecord* record, u32 index) {
  return record->tracks + index * sizeof(CtrpParamBlock);
}

u32 UpdateTrackCountOf(const CtrpEmitterRecord* record) {
  return record->tracks == 0 ? 0 : static_cast<u32>(record->header.trackCount);
}

void SetUpdateVector(Vector4& v, f32 x, f32 y, f32 z, f32 w) {
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = w;
}

// Restarts the emitter from its read side's request: frames from 0, every track started again,
// every element slot fresh; a stopped request leaves it stopped and finished.
void RestartEmitter(u32 emitter) {
  const CtrpEmitter* e = guest::View<CtrpEmitter>(emitter);
  CtrpEmitterRecord* r = guest::View<CtrpEmitterRecord>(e->record);
  const auto [read, write] = UpdateSidesOf(emitter);
  SetUpdateVector(r->position, 0.0f, 0.0f, 0.0f, 1.0f);
  Matrix44::SetIdentity(e->record + offsetof(CtrpEmitterRecord, local));
  r->uvRect[0] = 0.0f;  // the whole texture: u and v from 0.0 to 1.0
  r->uvRect[1] = 1.0f;
  r->uvRect[2] = 0.0f;
  r->uvRect[3] = 1.0f;
  guest::Store32(read->value, 0);
  guest::Store32(write->frameCounter, 0);
  guest::Store32(read->frameCounter, 0);
  CtrpClearFlags(write->flags, kCtrpFlagOrientAlongMotion);
  CtrpClearFlags(read->flags, kCtrpFlagOrientAlongMotion);
  for (u32 j = 0; j < UpdateTrackCountOf(r); ++j) CtrpParamBlock::Start(UpdateTrackAt(r, j));
  CtrpElementState::ResetAll(emitter + offsetof(CtrpEmitter, elementState));
  r->uvDirty = 1;
  guest::Store8(write->finished, 1);
  guest::Store8(read->finished, 1);
  if (guest::Load8(read->restart) == kCtrpRestartStopped) {
    for (const CtrpEmitterView* side : {write, read}) {
      CtrpSetFlags(side->flags, kCtrpFlagStop);
      CtrpSetFlags(side->flags, kCtrpFlagFinished);
    }
  } else {
    for (const CtrpEmitterView* side : {write, read}) CtrpClearFlags(side->flags, kCtrpFlagStop | kCtrpFlagFinished);
  }
  guest::Store8(read->restart, 0);
}

// Frees the elements whose age reached their lifetime, after keeping every position as the
// previous one. Whether any slot held an element (one freed here counts).
bool AgeElements(const CtrpEmitterRecord* record) {
  const u32 elements = record->elementState.elements;
  if (elements == 0) return false;
  bool alive = false;
  for (u32 i = 0; i < record->header.elementCapacity; ++i) {
    CtrpElement* e = guest::View<CtrpElement>(elements + i * sizeof(CtrpElement));
    if (e->lifetime == 0) continue;
    std::memmove(static_cast<void*>(&e->previousPosition), &e->position, sizeof(Vector4));
    alive = true;
    if (e->age >= e->lifetime) {
      e->lifetime = 0;
      e->liveByte = 0;
    }
  }
  return alive;
}

void RunPhases(const CtrpEmitterRecord* record, const CtrpEmitterView* write) {
  for (u32 phase = 1; phase <= kEvaluatorPhaseCount; ++phase) {
    for (u32 j = 0; j < UpdateTrackCountOf(record); ++j) {
      const u32 track = UpdateTrackAt(record, j);
      const CtrpParamBlock* t = guest::View<CtrpParamBlock>(track);
      const u32 evaluatorId = t->evaluatorId;
      if ((CtrpLoadFlags(write->flags) & kCtrpFlagStop) != 0 && evaluatorId == kCtrpEmittingEvaluator) continue;
      const u32 entry = CtrpEvaluatorPhase(evaluatorId);
      if (entry != phase && !(entry == 0 && phase == kEvaluatorDefaultPhase)) continue;
      const u32 frame = guest::Load32(write->frameCounter);
      if (t->firstFrame <= frame && frame < t->endFrame && t->enabled != 0) CtrpParamBlock::Dispatch(track);
    }
  }
}

// Whether an emitting track's window has yet to pass.
bool EmissionPending(const CtrpEmitterRecord* record, u32 frame) {
  for (u32 j = 0; j < UpdateTrackCountOf(record); ++j) {
    const CtrpParamBlock* t = guest::View<CtrpParamBlock>(UpdateTrackAt(record, j));
    if (t->evaluatorId == kCtrpEmittingEvaluator && frame < t->endFrame) return true;
  }
  return false;
}

}  // namespace

void CtrpEmitter::Update(u32 emitter) {
  const CtrpEmitter* e = guest::View<CtrpEmitter>(emitter);
  if (e->record == 0) return;
  const CtrpEmitterRecord* r = guest::View<CtrpEmitterRecord>(e->record);
  const auto [read, write] = UpdateSidesOf(emitter);
  if (guest::Load8(read->restart) != 0) RestartEmitter(emitter);
  const u32 flags = guest::Load32(read->flags);
  if ((flags & kCtrpFlagRunning) == 0 || (flags & kCtrpFlagFinished) != 0) return;
  const bool alive = AgeElements(r);
  RunPhases(r, write);
  CtrpElementState::Integrate(emitter + offsetof(CtrpEmitter, elementState));
  const bool pending = EmissionPending(r, guest::Load32(write->frameCounter));
  const u32 idle = write->finished;
  if (guest::Load8(idle) != 0) {
    if (alive || pending) guest::Store8(idle, 0);
  } else if (!alive && !pending) {
    guest::Store8(idle, 1);
    CtrpSetFlags(write->flags, kCtrpFlagFinished);
  }
  guest::Store32(write->frameCounter, guest::Load32(write->frameCounter) + 1);
}

}  // namespace game
