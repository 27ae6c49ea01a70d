// Small routines of the motion code: the one-step angle wrap, the 50/25 Hz display test and the
// advance of a motion time by a playback rate, which on 50 and 25 Hz displays snaps the time back
// onto the grid of display steps.
//
// Motion time counts 60 Hz frames on every display: one display frame advances it by the display
// record's frame factor (1.0 at 60 Hz, 1.2 at 50 Hz) times the play-state time scale.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The snap on 50/25 Hz displays: t = MotionSnapStep x trunc(t x MotionSnapRate + MotionSnapStep).
extern guest::Constant<be<f32>> MotionSnapRate;
extern guest::Constant<be<f32>> MotionSnapStep;

// One step only: above AngleHalfTurn the angle loses a turn, below AngleRangeLow it gains one; an
// angle more than a turn outside stays outside.
void WrapAngleInPlace(u32 angle);

// 1 when the display's refresh rate is 50 or 25 Hz, else 0.
u32 IsFiftyHertzDisplay();

// *time += time scale x frame factor x rate (one fused multiply-add), then the 50/25 Hz snap.
void AdvanceMotionTime(u32 time, f32 rate);

}  // namespace game
