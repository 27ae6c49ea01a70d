// Registered animations that advance themselves once a frame by the frame time scale: a Tween moves
// one value linearly to its target after an optional delay; a TweenTable is ten of them used as a
// group; a TweenArray holds oscillators that swing between two bounds and count their cycles.
#pragma once

#include "game/core/registered_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The six values a start copies over a tween, in field order.
struct TweenParameters {
  be<f32> from;
  be<f32> value;
  be<f32> to;
  be<f32> duration;
  be<f32> delay;
  be<f32> elapsed;
};
GUEST_SIZE(TweenParameters, 24);

struct Tween {
  /*0x00*/ RegisteredObject base;
  /*0x10*/ TweenParameters parameters;
  /*0x28*/ be<u32> finished;
  /*0x2C*/ be<u32> running;

  static void Construct(u32 tween, u32 category);
  static void Destruct(u32 tween);
  // Flag bit 1: `tween` is the first of an array of tweens (NewObjectArray), destroyed whole.
  static u32 DeletingDestructor(u32 tween, u32 flags);
  static void StartFromBlock(u32 tween, u32 parameters);
  static void InitPresetA(u32 tween);
  static void InitPresetB(u32 tween);
  static void Reset(u32 tween, u32 keepTarget);
  static void Update(u32 tween);
};
GUEST_OFFSET(Tween, finished, 0x28);
GUEST_SIZE(Tween, 48);

inline constexpr u32 kTweenTableSize = 10;

struct TweenTable {
  /*0x000*/ Tween tweens[kTweenTableSize];
  /*0x1E0*/ be<s32> count;  // entries the owner uses

  static void Construct(u32 table, s32 count, u32 category);
  static void Destruct(u32 table);
  static void StartEntry(u32 table, u32 index, u32 parameters);
  static void Reset(u32 table, u32 index, u32 keepTarget);
  static u32 AllFinished(u32 table);
};
GUEST_SIZE(TweenTable, 0x1E4);

struct OscillatorRecord {
  /*0x00*/ be<f32> start;
  /*0x04*/ be<f32> end;
  /*0x08*/ be<f32> current;
  /*0x0C*/ be<f32> delta;
  /*0x10*/ be<s32> steps;
  /*0x14*/ be<s32> cycles;
  /*0x18*/ be<u32> falling;
};
GUEST_SIZE(OscillatorRecord, 28);

// A RegisteredObject, `count`, then `count` records.
struct TweenArray {
  /*0x00*/ RegisteredObject base;
  /*0x10*/ be<s32> count;
  /*0x14*/ OscillatorRecord records[1];

  static constexpr u32 SizeFor(s32 count) {
    return 0x14 + sizeof(OscillatorRecord) * static_cast<u32>(count > 0 ? count : 0);
  }
  static void Construct(u32 array, s32 count, u32 category);
  static void Destruct(u32 array);
  static u32 DeletingDestructor(u32 array, u32 flags);
  static f32 Start(u32 array, s32 index, f32 start, f32 end, s32 steps);
  static void StartAt(u32 array, s32 index, f32 start, f32 end, s32 steps, f32 initial);
  static void ResetNearEnd(u32 array, s32 index);
  // One frame of record `index` (Update does this for every record).
  static void Step(u32 array, s32 index);
  static f32 GetValue(u32 array, s32 index);
  static s32 GetValueAsInt(u32 array, s32 index);
  static s32 GetCycles(u32 array, s32 index);
  static void Update(u32 array);
};
GUEST_OFFSET(TweenArray, records, 0x14);

extern guest::ClassTable TweenClassTable;
extern guest::ClassTable TweenArrayTable;
// The opening and closing parameters of the screens.
extern guest::Constant<TweenParameters> TweenPresetA;
extern guest::Constant<TweenParameters> TweenPresetB;
extern guest::Constant<be<f32>> OscillatorDefaultEnd;
extern guest::Constant<be<f32>> OscillatorDefaultDelta;
extern guest::Constant<be<f32>> OscillatorNearEndSteps;

// The frame time scale: 1.0 at 60 frames a second.
f32 FrameTimeScale();

}  // namespace game
