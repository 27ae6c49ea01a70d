#include "game/core/angle.h"

#include <cmath>

#include "console/crt/math.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// One turn is 2π rounded to single precision, so a wrap never changes a sine or cosine; the half
// turn is exactly half of it and the lower bound its negative.
GUEST_CONST(be<f32>, AngleRangeLow, 0x82000854, -3.14159265358979f);
GUEST_CONST(be<f32>, AngleFullTurn, 0x82000858, 6.28318530717959f);
GUEST_CONST(be<f32>, AngleHalfTurn, 0x8200085C, 3.14159265358979f);
// Minus a quarter turn: the heading is then the angle of Ry that turns the +z axis, which a model
// faces along, toward the other point.
GUEST_CONST(be<f32>, HeadingOffset, guest::kDataSegment, -1.57079632679490f);

namespace maths {

AngleRange LoadAngleRange() { return {AngleFullTurn.value(), AngleHalfTurn.value(), AngleRangeLow.value()}; }

float AngleBetween(const Float4& a, const Float4& b) { return console::crt::atan2f(a[2] - b[2], b[0] - a[0]); }

}  // namespace maths

namespace {

// Up to this many turns away the angle is stepped one turn at a time, as the game always did.
// Beyond, stepping takes too long, and from about 1.34e8 on x − 2π rounds back to x and the loop
// would never end: such angles are first reduced in double precision.
constexpr float kSteppedTurns = 64.0f;

}  // namespace

float WrapAngle(float angle) {
  if (!std::isfinite(angle)) return angle;
  const maths::AngleRange range = maths::LoadAngleRange();
  if (std::fabs(angle) > kSteppedTurns * range.full_turn) {
    angle = static_cast<float>(std::fmod(static_cast<double>(angle), static_cast<double>(range.full_turn)));
  }
  while (angle > range.half_turn) angle -= range.full_turn;
  while (range.range_low > angle) angle += range.full_turn;
  return angle;
}

s32 StepAngleTowards(u32 angle, float target, float step) {
  const maths::AngleRange range = maths::LoadAngleRange();
  // One correction of each kind into [0, one turn], no loop.
  const auto into_turn = [&](float a) {
    if (a < 0.0f) a += range.full_turn;
    if (a > range.full_turn) a -= range.full_turn;
    return a;
  };
  const float current = into_turn(guest::LoadF32(angle));
  target = into_turn(target);
  const float d = target - current;

  if ((-step < d && d < step) || d > range.full_turn - step || d < step - range.full_turn) {
    guest::StoreF32(angle, target > range.half_turn ? target - range.full_turn : target);
    return 0;
  }
  // A difference of exactly a half turn steps up, one of exactly minus a half turn steps down.
  const s32 direction = ((0.0f <= d && d <= range.half_turn) || d < -range.half_turn) ? 1 : -1;
  float next = direction > 0 ? current + step : current - step;
  if (next > range.half_turn) next -= range.full_turn;
  guest::StoreF32(angle, next);
  return direction;
}

float AngleBetweenPoints(u32 a, u32 b) { return maths::AngleBetween(maths::LoadFloat3(a), maths::LoadFloat3(b)); }

float HeadingBetweenPoints(u32 a, u32 b) { return AngleBetweenPoints(a, b) - HeadingOffset.value(); }

}  // namespace game
