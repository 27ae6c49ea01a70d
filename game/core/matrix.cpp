#include "game/core/matrix.h"

#include <cmath>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/fma_clones.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace maths {

// The host address is found once for all sixteen floats: every drawn node loads and stores
// several matrices.
Float44 LoadMatrix(u32 address) {
  const u8* p = guest::HostAddress(address);
  Float44 out;
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) out.m[r][c] = guest::LoadBigEndian<f32>(p + 16 * r + 4 * c);
  }
  return out;
}

void StoreMatrix(u32 address, const Float44& matrix) {
  u8* p = guest::HostAddress(address);
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) guest::StoreBigEndian(p + 16 * r + 4 * c, matrix.m[r][c]);
  }
}

Float44 Identity() {
  Float44 out{};
  for (int i = 0; i < 4; ++i) out.m[i][i] = 1.0f;
  return out;
}

QUORLAN_FMA_CLONES Float4 Transform(const Float4& v, const Float44& m) {
  Float4 out;
  for (int j = 0; j < 4; ++j) {
    float sum = v[0] * m.m[0][j];
    sum = std::fma(v[1], m.m[1][j], sum);
    sum = std::fma(v[2], m.m[2][j], sum);
    out[j] = std::fma(v[3], m.m[3][j], sum);
  }
  return out;
}

Float44 InverseRigid(const Float44& source) {
  Float44 out;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.m[r][c] = source.m[c][r];
    out.m[r][3] = 0.0f;
  }
  const float* t = source.m[3];
  for (int j = 0; j < 3; ++j) {
    // Translation times column j of the transposed rotation, which is row j of the source.
    float sum = t[0] * source.m[j][0];
    sum = std::fma(t[1], source.m[j][1], sum);
    sum = std::fma(t[2], source.m[j][2], sum);
    out.m[3][j] = -sum;
  }
  out.m[3][3] = 1.0f;
  return out;
}

}  // namespace maths

void Matrix44::SetIdentity(u32 matrix) { maths::StoreMatrix(matrix, maths::Identity()); }
GUEST_FUNCTION(0x820804F8, Matrix44::SetIdentity);

void Matrix44::MultiplyInPlace(u32 a, u32 b) { console::gfxutil::MatrixMultiply(a, a, b); }

// Words are moved unchanged, so a transpose never alters a value's bits.
void Matrix44::Transpose(u32 destination, u32 source) {
  u32 words[4][4];
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) words[r][c] = guest::Load32(source + 16 * c + 4 * r);
  }
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) guest::Store32(destination + 16 * r + 4 * c, words[r][c]);
  }
}

void Matrix44::TransposeInPlace(u32 matrix) { Transpose(matrix, matrix); }

void Matrix44::InverseRigid(u32 destination, u32 source) {
  maths::StoreMatrix(destination, maths::InverseRigid(maths::LoadMatrix(source)));
}
GUEST_FUNCTION(0x8209E090, Matrix44::InverseRigid);

void TransformVector4InPlace(u32 vector, u32 matrix) {
  maths::StoreFloat4(vector, maths::Transform(maths::LoadFloat4(vector), maths::LoadMatrix(matrix)));
}
GUEST_FUNCTION(0x821F1C00, TransformVector4InPlace);

void TransformVector4(u32 out, u32 matrix, u32 vector) {
  maths::StoreFloat4(out, maths::Transform(maths::LoadFloat4(vector), maths::LoadMatrix(matrix)));
}
GUEST_FUNCTION(0x821F1CF0, TransformVector4);

}  // namespace game
