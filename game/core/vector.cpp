#include "game/core/vector.h"

#include <cmath>

#include "console/crt/math.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace maths {

Float4 LoadFloat4(u32 address) {
  const u8* p = guest::HostAddress(address);
  return {guest::LoadBigEndian<f32>(p), guest::LoadBigEndian<f32>(p + 4), guest::LoadBigEndian<f32>(p + 8),
          guest::LoadBigEndian<f32>(p + 12)};
}

void StoreFloat4(u32 address, const Float4& v) {
  u8* p = guest::HostAddress(address);
  for (u32 i = 0; i < 4; ++i) guest::StoreBigEndian(p + 4 * i, v[i]);
}

Float4 LoadFloat3(u32 address) {
  return {guest::LoadF32(address), guest::LoadF32(address + 4), guest::LoadF32(address + 8), 0.0f};
}

void StoreFloat3(u32 address, const Float4& v) {
  for (u32 i = 0; i < 3; ++i) guest::StoreF32(address + 4 * i, v[i]);
}

float SumOfSquares(float x, float y, float z) {
  float sum = y * y;
  sum = std::fma(x, x, sum);
  return std::fma(z, z, sum);
}

float Length(const Float4& v) { return std::sqrt(SumOfSquares(v[0], v[1], v[2])); }

float Normalize(Float4& v) {
  const float length = Length(v);
  const float scale = length > 0.0f ? 1.0f / length : 0.0f;
  v[0] *= scale;
  v[1] *= scale;
  v[2] *= scale;
  v[3] = 0.0f;
  return length;
}

Float4 Lerp(const Float4& a, const Float4& b, float t) {
  const float u = 1.0f - t;
  Float4 out;
  for (int i = 0; i < 4; ++i) out[i] = std::fma(b[i], u, a[i] * t);
  return out;
}

}  // namespace maths

namespace {

maths::Float4 Difference(u32 a, u32 b) {
  const maths::Float4 pa = maths::LoadFloat3(a);
  const maths::Float4 pb = maths::LoadFloat3(b);
  return {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2], 0.0f};
}

}  // namespace

float Vector3::Length(u32 v) { return maths::Length(maths::LoadFloat3(v)); }

float Vector3::DistanceSquared(u32 a, u32 b) {
  const maths::Float4 d = Difference(a, b);
  return maths::SumOfSquares(d[0], d[1], d[2]);
}

float Vector3::Distance(u32 a, u32 b) { return std::sqrt(DistanceSquared(a, b)); }

float Vector3::DistanceXZ(u32 a, u32 b) {
  const maths::Float4 d = Difference(a, b);
  return std::sqrt(std::fma(d[2], d[2], d[0] * d[0]));
}
GUEST_FUNCTION(0x821F19D8, Vector3::DistanceXZ);

namespace {

// Turns components i and j of v by `angle` (i toward j): i' = i·c − j·s, j' = j·c + i·s, each one
// product plus one fused multiply-add of the old components; the cosine is taken first.
void RotatePair(u32 v, float angle, int i, int j) {
  const float c = console::crt::cosf(angle);
  const float s = console::crt::sinf(angle);
  maths::Float4 p = maths::LoadFloat3(v);
  const float new_i = std::fma(p[i], c, -(p[j] * s));
  const float new_j = std::fma(p[j], c, p[i] * s);
  p[i] = new_i;
  p[j] = new_j;
  maths::StoreFloat3(v, p);
}

}  // namespace

void Vector3::RotateX(u32 v, float angle) { RotatePair(v, angle, 1, 2); }
void Vector3::RotateY(u32 v, float angle) { RotatePair(v, angle, 2, 0); }
void Vector3::RotateZ(u32 v, float angle) { RotatePair(v, angle, 0, 1); }

float Vector3::Normalize(u32 v) {
  maths::Float4 p = maths::LoadFloat3(v);
  const float length = maths::Normalize(p);
  maths::StoreFloat4(v, p);
  return length;
}

void LerpVector4(u32 out, u32 a, u32 b, float t) {
  maths::StoreFloat4(out, maths::Lerp(maths::LoadFloat4(a), maths::LoadFloat4(b), t));
}

}  // namespace game
