#include "game/framework/core/tween.h"

#include <cmath>

#include "game/core/heap.h"
#include "game/core/object_array.h"
#include "game/render/display_modes.h"
#include "game/render/relaxed_word.h"
#include "runtime/base/number.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
Tween* TweenAt(u32 tween) { return guest::View<Tween>(tween); }
TweenArray* TweenArrayAt(u32 array) { return guest::View<TweenArray>(array); }
OscillatorRecord& Record(u32 array, s32 index) { return TweenArrayAt(array)->records[index]; }
}  // namespace

// Opening: 0 to 1 over a quarter second; closing: 1 to 0 as fast.
GUEST_CONST(TweenParameters, TweenPresetA, guest::kDataSegment, {{0.0f}, {0.0f}, {1.0f}, {15.0f}, {0.0f}, {0.0f}});
GUEST_CONST(TweenParameters, TweenPresetB, guest::kDataSegment, {{1.0f}, {1.0f}, {0.0f}, {15.0f}, {0.0f}, {0.0f}});
// A unit swing of half a second each way until the owner starts its own.
GUEST_CONST(be<f32>, OscillatorDefaultEnd, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, OscillatorDefaultDelta, guest::kDataSegment, 1.0f / 30.0f);
// One step short of the upper bound: the pulse restarts from near its brightest.
GUEST_CONST(be<f32>, OscillatorNearEndSteps, guest::kDataSegment, 1.0f);

f32 FrameTimeScale() { return RelaxedLoad(DisplayRecordData->frameFactor); }

void Tween::Construct(u32 tween, u32 category) {
  RegisteredObject::Construct(tween, category, 1);
  TweenAt(tween)->base.classTable = TweenClassTable.address();
  TweenAt(tween)->parameters = TweenParameters{};
  TweenAt(tween)->finished = 0;
  TweenAt(tween)->running = 0;
}

void Tween::Destruct(u32 tween) {
  TweenAt(tween)->base.classTable = TweenClassTable.address();
  RegisteredObject::Destruct(tween);
}

u32 Tween::DeletingDestructor(u32 tween, u32 flags) {
  if ((flags & kObjectArrayFlag) != 0) {
    DeleteObjectArray(tween, sizeof(Tween), alignof(Tween), flags, &Tween::Destruct);
    return tween;
  }
  Destruct(tween);
  if ((flags & 1) != 0) FreeHeapBlock(tween, 1);
  return tween;
}

void Tween::StartFromBlock(u32 tween, u32 parameters) {
  Tween* t = TweenAt(tween);
  t->parameters = *guest::View<TweenParameters>(parameters);
  t->parameters.value = static_cast<f32>(t->parameters.from);
  t->finished = 0;
  t->running = 1;
}

void Tween::InitPresetA(u32 tween) { StartFromBlock(tween, TweenPresetA.address()); }
void Tween::InitPresetB(u32 tween) { StartFromBlock(tween, TweenPresetB.address()); }

void Tween::Reset(u32 tween, u32 keepTarget) {
  Tween* t = TweenAt(tween);
  const f32 target = t->parameters.to;
  t->parameters = TweenParameters{};
  if (keepTarget != 0) t->parameters.value = target;
  t->finished = 0;
  t->running = 0;
}

void Tween::Update(u32 tween) {
  Tween* t = TweenAt(tween);
  if (t->running == 0 || t->finished != 0) return;
  const f32 step = FrameTimeScale();
  TweenParameters& p = t->parameters;
  const f32 duration = p.duration;
  if (!(p.elapsed < p.delay) && duration != 0.0f) {
    const f32 rate = (static_cast<f32>(p.to) - static_cast<f32>(p.from)) / duration;
    p.value = static_cast<f32>(std::fma(static_cast<double>(rate), static_cast<double>(step),
                                        static_cast<double>(static_cast<f32>(p.value))));
  }
  p.elapsed = static_cast<f32>(p.elapsed) + step;
  if (!(p.elapsed < static_cast<f32>(p.delay) + duration)) {
    p.value = static_cast<f32>(p.to);
    t->finished = 1;
    t->running = 0;
  }
}

void TweenTable::Construct(u32 table, s32 count, u32 category) {
  TweenTable* t = guest::View<TweenTable>(table);
  for (u32 i = 0; i < kTweenTableSize; ++i) Tween::Construct(table + i * sizeof(Tween), 0);
  // The owner's count never exceeds the ten entries.
  const s32 used = count < 0 ? 0 : (count > static_cast<s32>(kTweenTableSize) ? kTweenTableSize : count);
  for (s32 i = 0; i < used; ++i) RegisteredObject::SetCategory(table + i * sizeof(Tween), category);
  t->count = count;
}

void TweenTable::Destruct(u32 table) {
  for (u32 i = kTweenTableSize; i-- > 0;) Tween::Destruct(table + i * sizeof(Tween));
}

void TweenTable::StartEntry(u32 table, u32 index, u32 parameters) {
  if (index >= kTweenTableSize) return;
  Tween::StartFromBlock(table + index * sizeof(Tween), parameters);
}

void TweenTable::Reset(u32 table, u32 index, u32 keepTarget) {
  if (index >= kTweenTableSize) return;
  Tween::Reset(table + index * sizeof(Tween), keepTarget);
}

u32 TweenTable::AllFinished(u32 table) {
  const TweenTable* t = guest::View<TweenTable>(table);
  const s32 count = t->count;
  for (s32 i = 0; i < count && i < static_cast<s32>(kTweenTableSize); ++i) {
    if (t->tweens[i].finished == 0) return 0;
  }
  return 1;
}

void TweenArray::Construct(u32 array, s32 count, u32 category) {
  RegisteredObject::Construct(array, category, 1);
  TweenArrayAt(array)->count = count;
  TweenArrayAt(array)->base.classTable = TweenArrayTable.address();
  for (s32 i = 0; i < count; ++i) {
    Record(array, i) = OscillatorRecord{{0.0f}, {static_cast<f32>(*OscillatorDefaultEnd)}, {0.0f},
                                        {static_cast<f32>(*OscillatorDefaultDelta)}, {32}, {0}, {0}};
  }
}

void TweenArray::Destruct(u32 array) {
  TweenArrayAt(array)->base.classTable = TweenArrayTable.address();
  RegisteredObject::Destruct(array);
}

u32 TweenArray::DeletingDestructor(u32 array, u32 flags) {
  Destruct(array);
  if ((flags & 1) != 0) FreeHeapBlock(array, 1);
  return array;
}

f32 TweenArray::Start(u32 array, s32 index, f32 start, f32 end, s32 steps) {
  const f32 delta = (end - start) / static_cast<f32>(steps);
  Record(array, index) = OscillatorRecord{{start}, {end}, {start}, {delta}, {steps}, {0}, {0}};
  return delta;
}

void TweenArray::StartAt(u32 array, s32 index, f32 start, f32 end, s32 steps, f32 initial) {
  Start(array, index, start, end, steps);
  Record(array, index).current = initial;
}

void TweenArray::ResetNearEnd(u32 array, s32 index) {
  OscillatorRecord& r = Record(array, index);
  f32 current = static_cast<f32>(r.end) - static_cast<f32>(r.delta) * static_cast<f32>(*OscillatorNearEndSteps);
  if (current < static_cast<f32>(r.start)) current = r.start;
  r.current = current;
  r.falling = 0;
  r.cycles = 0;
}

f32 TweenArray::GetValue(u32 array, s32 index) { return Record(array, index).current; }

s32 TweenArray::GetValueAsInt(u32 array, s32 index) {
  return guest::SaturatingCast<s32>(static_cast<f32>(Record(array, index).current));
}

s32 TweenArray::GetCycles(u32 array, s32 index) { return Record(array, index).cycles; }

void TweenArray::Step(u32 array, s32 index) {
  const f32 step = FrameTimeScale();
  OscillatorRecord& r = Record(array, index);
  if (r.falling == 0) {
    const f32 current = std::fma(static_cast<f32>(r.delta), step, static_cast<f32>(r.current));
    r.current = current;
    if (!(current < static_cast<f32>(r.end))) {
      r.current = static_cast<f32>(r.end);
      r.falling = 1;
    }
  } else {
    const f32 current = std::fma(-static_cast<f32>(r.delta), step, static_cast<f32>(r.current));
    r.current = current;
    if (!(current > static_cast<f32>(r.start))) {
      r.current = static_cast<f32>(r.start);
      r.falling = 0;
      r.cycles = r.cycles + 1;
    }
  }
}

void TweenArray::Update(u32 array) {
  const s32 count = TweenArrayAt(array)->count;
  for (s32 i = 0; i < count; ++i) Step(array, i);
}

GUEST_FUNCTION_AUTO(Tween::DeletingDestructor);
GUEST_FUNCTION_AUTO(Tween::Update);
GUEST_FUNCTION_AUTO(TweenArray::DeletingDestructor);
GUEST_FUNCTION_AUTO(TweenArray::Update);

GUEST_CLASS_TABLE(TweenClassTable, {Tween::DeletingDestructor, Tween::Update});
GUEST_CLASS_TABLE(TweenArrayTable, {TweenArray::DeletingDestructor, TweenArray::Update});

}  // namespace game
