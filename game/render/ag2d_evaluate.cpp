// The element evaluators of the AG2D reader: binding's initial pose, static, two-key tween and
// keyed elements of tagged blocks, the channels of untagged blocks, and the entry-object update.
// All arithmetic is single precision; interpolations are fused multiply-adds.
#include <cmath>
#include <cstring>

#include "game/core/angle.h"
#include "game/core/matrix.h"
#include "game/core/rotation.h"
#include "game/render/ag2d.h"
#include "game/render/render_node.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

using maths::Float44;


// The product of the graphics utility library, written out on host floats: the same sums in the
// same order, without contraction.
Float44 Mul(const Float44& a, const Float44& b) {
  Float44 out;
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) {
      f32 sum = a.m[r][0] * b.m[0][c];
      sum += a.m[r][1] * b.m[1][c];
      sum += a.m[r][2] * b.m[2][c];
      sum += a.m[r][3] * b.m[3][c];
      out.m[r][c] = sum;
    }
  }
  return out;
}

Float44 RootMatrix(u32 reader) {
  const Ag2dReader* r = guest::View<Ag2dReader>(reader);
  Float44 m = maths::Identity();
  m.m[0][0] = r->rootScale[0];
  m.m[1][1] = r->rootScale[1];
  m.m[2][2] = r->rootScale[2];
  m.m[3][0] += r->rootPosition[0];
  m.m[3][1] += r->rootPosition[1];
  m.m[3][2] += r->rootPosition[2];
  return m;
}

// The parent's state, or 0 for a root element and for a parent index outside the array (which
// is then treated as a root element: root matrix, full colour).
u32 ParentState(u32 reader, s32 parent) { return parent == -1 ? 0 : Ag2dReader::StateAt(reader, parent); }

Float44 BaseMatrix(u32 reader, u32 parentState) {
  return parentState == 0 ? RootMatrix(reader) : maths::LoadMatrix(parentState + 0x40);
}

f32 Interp(f32 a, f32 b, f32 t) { return std::fma(b - a, t, a); }

u8 TruncU8(f32 v) { return static_cast<u8>(guest::SaturatingCast<s64>(v) & 0xFF); }
s8 TruncS8(f32 v) { return static_cast<s8>(static_cast<u8>(guest::SaturatingCast<s32>(v) & 0xFF)); }

// Block data are read by loads, never through structure views: offsets from a file need not be
// aligned.
f32 F(u32 address) { return guest::LoadF32(address); }
s32 TrackParent(u32 track) { return static_cast<s16>(guest::Load16(track + 10)); }
u8 B(u32 address) { return guest::Load8(address); }
s8 S(u32 address) { return static_cast<s8>(guest::Load8(address)); }

// Progress between two key frames; equal frames with the time on them count as arrived.
f32 Progress(f32 time, s32 startFrame, s32 endFrame) {
  const f32 end = static_cast<f32>(endFrame);
  if (time > end) return 1.0f;
  const f32 start = static_cast<f32>(startFrame);
  if (start > time) return 0.0f;
  if (end == start) return 1.0f;
  return (time - start) / (end - start);
}

Float44 Translation(f32 x, f32 y) {
  Float44 m = maths::Identity();
  m.m[3][0] = x;
  m.m[3][1] = y;
  return m;
}

Float44 RotationOf(f32 rotation) { return maths::RotationZ(-static_cast<f32>(rotation * *Ag2dRotationScale)); }

// S x R x T of the evaluators: rotation and scale only where they differ from 0 and 1.
Float44 AnimatedLocal(f32 x, f32 y, f32 rotation, f32 sx, f32 sy) {
  Float44 l = Translation(x, y);
  if (rotation != 0.0f) l = Mul(RotationOf(rotation), l);
  if (sx != 1.0f || sy != 1.0f) {
    Float44 s = maths::Identity();
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    s.m[2][2] = 0.0f;
    l = Mul(s, l);
  }
  return l;
}

void CopyCorner0(Ag2dElementState* e, u32 first) {
  for (u32 c = first; c < 4; ++c) std::memcpy(&e->corners[c], &e->corners[0], sizeof(Ag2dCorner));
}

struct Factors {
  f32 f[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

Factors ParentFactors(u32 parentState) {
  Factors out;
  if (parentState != 0) {
    const Ag2dElementState* p = guest::View<Ag2dElementState>(parentState);
    for (u32 k = 0; k < 4; ++k) out.f[k] = *Ag2dColourScale * static_cast<f32>(p->corners[0].colour[k]);
  }
  return out;
}

// The tween's curve point of one coordinate: W s t^2 C1 plus W s^2 t C0, then s^3 P, then t^3 Q.
f32 TweenCurve(f32 t, f32 p, f32 c0, f32 c1, f32 q) {
  const f32 s = 1.0f - t;
  const f32 t2 = t * t;
  const f32 s2 = s * s;
  const f32 w = *Ag2dCurveWeight;
  const f32 inner = std::fma(w, t2 * (s * c1), w * (t * (s2 * c0)));
  const f32 withP = std::fma(s2 * s, p, inner);
  return std::fma(t2 * t, q, withP);
}

}  // namespace

// ---- binding ----

void Ag2dReader::BindTagged(u32 reader, u32 holder) {
  const u32 block = guest::View<Ag2dResource>(holder)->block;
  const s32 count = static_cast<s32>(guest::Load32(block + 32));
  Ag2dReallocateStates(reader, count);
  if (guest::View<Ag2dReader>(reader)->elementStates == 0) return;
  const u32 version = guest::Load16(block + 8);
  for (s32 i = 0; i < guest::View<Ag2dReader>(reader)->elementCount; ++i) {
    const u32 s = StateAt(reader, i);
    Ag2dElementState* e = guest::View<Ag2dElementState>(s);
    const u32 track = Ag2dData::GetTrackRecord(block, i);
    e->track = track;
    if (track == 0) continue;
    // Every element with a track gets its cursor, so the keyed evaluator never follows an
    // uninitialised word, whatever the layout.
    e->keyCursor = guest::Load32(track + 12);
    const Float44 base = BaseMatrix(reader, ParentState(reader, TrackParent(track)));
    u32 key;
    bool quad = false;
    if (version == 0) {
      key = track + 16;
    } else if (version == 1 && guest::Load8(track + 16) <= 1) {
      key = guest::Load32(track + 20);
      quad = guest::Load8(track + 16) == 1;
    } else {
      continue;
    }
    Float44 l = maths::Identity();
    l.m[0][0] = F(key + 16);
    l.m[1][1] = F(key + 20);
    l.m[2][2] = 0.0f;
    l = Mul(l, Translation(F(key + 4), F(key + 8)));
    const f32 rotation = F(key + 12);
    if (rotation != 0.0f) l = Mul(RotationOf(rotation), l);
    maths::StoreMatrix(s, l);
    maths::StoreMatrix(s + 0x40, Mul(l, base));
    e->x = F(key + 4);
    e->y = F(key + 8);
    e->rotation = rotation;
    e->scaleX = F(key + 16);
    e->scaleY = F(key + 20);
    if (!quad) {
      for (u32 c = 0; c < 4; ++c) {
        for (u32 k = 0; k < 4; ++k) e->corners[c].colour[k] = B(key + 24 + k);
        e->corners[c].signedValues[0] = S(key + 30);
        e->corners[c].signedValues[1] = S(key + 31);
      }
      for (u32 k = 0; k < 4; ++k) e->extraBytes[k] = B(key + 32 + k);
      e->extraFloat = F(key + 36);
      for (u32 k = 0; k < 4; ++k) e->rect[k] = F(key + 40 + 4 * k);
      e->keyFlags = 0;
      e->keyWord = 0;
      e->pair[0] = *Ag2dPairDefault;
      e->pair[1] = *Ag2dPairDefault;
    } else {
      for (u32 c = 0; c < 4; ++c) {
        for (u32 k = 0; k < 4; ++k) e->corners[c].colour[k] = B(key + 24 + 4 * c + k);
      }
      e->corners[0].signedValues[0] = S(key + 42);
      e->corners[0].signedValues[1] = S(key + 43);
      for (u32 k = 0; k < 4; ++k) e->extraBytes[k] = B(key + 44 + k);
      e->extraFloat = F(key + 48);
      for (u32 k = 0; k < 4; ++k) e->rect[k] = F(key + 52 + 4 * k);
      e->pair[0] = F(key + 68);
      e->pair[1] = F(key + 72);
      e->keyFlags = guest::Load32(key + 100);
      e->keyWord = guest::Load32(key + 104);
    }
  }
  Ag2dReader* r = guest::View<Ag2dReader>(reader);
  r->time = 0.0f;
  r->holder = holder;
  r->finished = 0;
  r->frameCount = static_cast<s32>(guest::Load32(block + 12));
}

// ---- static elements ----

void Ag2dReader::EvaluateStaticElement(u32 reader, s32 i) {
  const u32 s = StateAt(reader, i);
  if (s == 0) return;
  Ag2dElementState* e = guest::View<Ag2dElementState>(s);
  const u32 track = e->track;
  if (track == 0) return;
  const u32 parent = ParentState(reader, TrackParent(track));
  maths::StoreMatrix(s + 0x40, Mul(maths::LoadMatrix(s), BaseMatrix(reader, parent)));
  const u32 block = guest::View<Ag2dResource>(guest::View<Ag2dReader>(reader)->holder)->block;
  if (guest::Load16(block + 8) != 1) return;
  const Factors f = ParentFactors(parent);
  const u32 key = guest::Load32(track + 20);
  const u8 kind = guest::Load8(track + 16);
  if (kind == 0) {
    for (u32 k = 0; k < 4; ++k) e->corners[0].colour[k] = TruncU8(static_cast<f32>(B(key + 24 + k)) * f.f[k]);
    e->corners[0].signedValues[0] = S(key + 30);
    e->corners[0].signedValues[1] = S(key + 31);
    for (u32 k = 0; k < 4; ++k) e->extraBytes[k] = B(key + 32 + k);
    e->extraFloat = F(key + 36);
    CopyCorner0(e, 1);
  } else if (kind == 1) {
    for (u32 k = 0; k < 4; ++k) e->corners[0].colour[k] = TruncU8(static_cast<f32>(B(key + 24 + k)) * f.f[k]);
    e->corners[0].signedValues[0] = S(key + 42);
    e->corners[0].signedValues[1] = S(key + 43);
    for (u32 k = 0; k < 4; ++k) e->extraBytes[k] = B(key + 44 + k);
    e->extraFloat = F(key + 48);
    if ((guest::Load32(key + 100) & kAg2dKeyCorners) == 0) {
      CopyCorner0(e, 1);
    } else {
      const u32 flags = guest::Load32(track);
      for (u32 c = 1; c < 4; ++c) {
        if ((flags & (kAg2dCorner1 << (c - 1))) == 0) continue;
        for (u32 k = 0; k < 4; ++k) {
          e->corners[c].colour[k] = TruncU8(static_cast<f32>(B(key + 24 + 4 * c + k)) * f.f[k]);
        }
      }
    }
  }
}

// ---- two-key tween ----

void Ag2dReader::EvaluateTweenElement(u32 reader, s32 i) {
  const u32 s = StateAt(reader, i);
  if (s == 0) return;
  Ag2dElementState* e = guest::View<Ag2dElementState>(s);
  const u32 track = e->track;
  if (track == 0) return;
  const Ag2dReader* r = guest::View<Ag2dReader>(reader);
  const u32 parent = ParentState(reader, TrackParent(track));
  const Float44 base = BaseMatrix(reader, parent);
  const u32 version = guest::Load16(guest::View<Ag2dResource>(r->holder)->block + 8);
  const u32 flags = guest::Load32(track);
  f32 x = 0.0f, y = 0.0f, rotation = 0.0f, sx = 1.0f, sy = 1.0f;
  u32 a = 0, b = 0;
  bool quad = false;
  if (version == 0) {
    a = track + 16;
    b = track + 72;
  } else if (version == 1 && guest::Load8(track + 16) <= 1) {
    quad = guest::Load8(track + 16) == 1;
    a = guest::Load32(track + 20);
    b = a + (quad ? 108 : 56);
  }
  if (a != 0) {
    const f32 t = Progress(r->time, static_cast<s32>(guest::Load32(a)), static_cast<s32>(guest::Load32(b)));
    auto lerp = [&](u32 offset) { return Interp(F(a + offset), F(b + offset), t); };
    auto lerpU8 = [&](u32 offsetA, u32 offsetB) {
      return Interp(static_cast<f32>(B(a + offsetA)), static_cast<f32>(B(b + offsetB)), t);
    };
    auto lerpS8 = [&](u32 offset) {
      return TruncS8(Interp(static_cast<f32>(S(a + offset)), static_cast<f32>(S(b + offset)), t));
    };
    if (!quad) {
      if (flags & kAg2dPosition) {
        x = lerp(4);
        y = lerp(8);
        e->x = x;
        e->y = y;
      } else {
        x = F(a + 4);
        y = F(a + 8);
      }
      if (flags & kAg2dRotation) {
        rotation = lerp(12);
        e->rotation = rotation;
      } else {
        rotation = e->rotation;
      }
      if (flags & kAg2dScale) {
        sx = lerp(16);
        sy = lerp(20);
        e->scaleX = sx;
        e->scaleY = sy;
      } else {
        sx = e->scaleX;
        sy = e->scaleY;
      }
      if (flags & kAg2dColour) {
        for (u32 k = 0; k < 4; ++k) e->corners[0].colour[k] = TruncU8(lerpU8(24 + k, 24 + k));
        e->corners[0].signedValues[0] = lerpS8(30);
        e->corners[0].signedValues[1] = lerpS8(31);
        if (version == 1 && parent != 0) {
          const Factors f = ParentFactors(parent);
          for (u32 k = 0; k < 4; ++k) {
            e->corners[0].colour[k] = TruncU8(static_cast<f32>(e->corners[0].colour[k]) * f.f[k]);
          }
        }
        CopyCorner0(e, 1);
      }
      if (flags & kAg2dExtra) {
        e->extraBytes[0] = B(a + 32);
        for (u32 k = 1; k < 4; ++k) e->extraBytes[k] = TruncU8(lerpU8(32 + k, 32 + k));
        e->extraFloat = lerp(36);
      }
      if (version == 0) {
        if (flags & (kAg2dRectFirst | kAg2dRectSecond)) {
          for (u32 k = 0; k < 4; ++k) e->rect[k] = lerp(40 + 4 * k);
        }
      } else {
        if (flags & kAg2dRectFirst) {
          e->rect[0] = lerp(40);
          e->rect[1] = lerp(44);
        }
        if (flags & kAg2dRectSecond) {
          e->rect[2] = lerp(48);
          e->rect[3] = lerp(52);
        }
      }
    } else {
      const u32 flagsA = guest::Load32(a + 100);
      const u32 flagsB = guest::Load32(b + 100);
      e->keyFlags = flagsA;
      e->keyWord = guest::Load32(a + 104);
      if (flagsA & kAg2dKeyCurve) {
        const bool toB = (flags & kAg2dCurveAnchor) != 0;
        for (u32 c = 0; c < 2; ++c) {
          const f32 p = F(a + 76 + 4 * c);
          const f32 q = toB ? F(b + 76 + 4 * c) : p;
          const f32 c0 = p + F(a + 84 + 4 * c);
          const f32 c1 = q + F(b + 92 + 4 * c);
          (c == 0 ? x : y) = TweenCurve(t, p, c0, c1, q);
        }
      } else if (flags & kAg2dPosition) {
        x = lerp(4);
        y = lerp(8);
      } else {
        x = F(a + 4);
        y = F(a + 8);
      }
      e->x = x;
      e->y = y;
      if (flags & kAg2dRotation) {
        rotation = lerp(12);
        e->rotation = rotation;
      } else {
        rotation = e->rotation;
      }
      if (flags & kAg2dScale) {
        sx = lerp(16);
        sy = lerp(20);
        e->scaleX = sx;
        e->scaleY = sy;
      } else {
        sx = e->scaleX;
        sy = e->scaleY;
      }
      if (flags & kAg2dColour) {
        const Factors f = ParentFactors(parent);
        for (u32 k = 0; k < 4; ++k) e->corners[0].colour[k] = TruncU8(lerpU8(24 + k, 24 + k) * f.f[k]);
        e->corners[0].signedValues[0] = lerpS8(42);
        e->corners[0].signedValues[1] = lerpS8(43);
        if (flagsA & kAg2dKeyCorners) {
          for (u32 c = 1; c < 4; ++c) {
            if ((flags & (kAg2dCorner1 << (c - 1))) == 0) continue;
            const u32 other = (flagsB & kAg2dKeyCorners) ? 24 + 4 * c : 24;
            for (u32 k = 0; k < 4; ++k) {
              e->corners[c].colour[k] = TruncU8(lerpU8(24 + 4 * c + k, other + k) * f.f[k]);
            }
          }
        } else {
          CopyCorner0(e, 1);
        }
      }
      if (flags & kAg2dExtra) {
        e->extraBytes[0] = B(a + 44);
        for (u32 k = 1; k < 4; ++k) e->extraBytes[k] = TruncU8(lerpU8(44 + k, 44 + k));
        e->extraFloat = lerp(48);
      }
      if (flags & kAg2dRectFirst) {
        e->rect[0] = lerp(52);
        e->rect[1] = lerp(56);
      }
      if (flags & kAg2dRectSecond) {
        e->rect[2] = lerp(60);
        e->rect[3] = lerp(64);
      }
      if (flags & kAg2dPair) {
        e->pair[0] = lerp(68);
        e->pair[1] = lerp(72);
      }
    }
  }
  maths::StoreMatrix(s + 0x40, Mul(AnimatedLocal(x, y, rotation, sx, sy), base));
}

// ---- keyed elements ----

void Ag2dReader::EvaluateKeyedElement(u32 reader, s32 i) {
  const u32 s = StateAt(reader, i);
  if (s == 0) return;
  Ag2dElementState* e = guest::View<Ag2dElementState>(s);
  const u32 track = e->track;
  if (track == 0) return;
  const Ag2dReader* r = guest::View<Ag2dReader>(reader);
  const f32 time = r->time;
  f32 x = 0.0f, y = 0.0f, rotation = 0.0f, sx = 1.0f, sy = 1.0f;
  const u32 parent = ParentState(reader, TrackParent(track));
  const Float44 base = BaseMatrix(reader, parent);
  const u32 keyBase = guest::Load32(track + 12);
  auto linked = [&](u32 key) { return keyBase + 4 * (guest::Load32(key + 8) & 0x3FFFFFFFu); };

  u32 a = e->keyCursor;
  if (static_cast<s32>(guest::Load32(a + 8)) > 0) {
    const u32 next = linked(a);
    if (guest::SaturatingCast<s32>(time) >= static_cast<s32>(guest::Load32(next))) {
      e->keyCursor = next;
      a = next;
    }
  }
  u32 b = a;
  f32 t = 1.0f;
  const u32 link = guest::Load32(a + 8);
  if (link != 0 && (link & 0x80000000u) == 0) {
    b = linked(a);
    t = Progress(time, static_cast<s32>(guest::Load32(a)), static_cast<s32>(guest::Load32(b)));
  }
  auto slot = [](u32 key, u32 n) { return key + 12 + 4 * n; };
  auto lerp = [&](u32 n) { return Interp(F(slot(a, n)), F(slot(b, n)), t); };
  auto lerpByte = [&](u32 n, u32 byte) {
    return Interp(static_cast<f32>(B(slot(a, n) + byte)), static_cast<f32>(B(slot(b, n) + byte)), t);
  };
  auto lerpSigned = [&](u32 n, u32 byte) {
    return TruncS8(Interp(static_cast<f32>(S(slot(a, n) + byte)), static_cast<f32>(S(slot(b, n) + byte)), t));
  };
  const u32 version = guest::Load16(guest::View<Ag2dResource>(r->holder)->block + 8);
  const u32 flags = guest::Load32(track);
  u32 n = 0;
  if (version == 0) {
    if (flags & kAg2dPosition) {
      x = lerp(n);
      y = lerp(n + 1);
      n += 2;
      e->x = x;
      e->y = y;
    } else {
      x = F(track + 20);
      y = F(track + 24);
    }
    if (flags & kAg2dRotation) {
      rotation = lerp(n);
      n += 1;
      e->rotation = rotation;
    }
    if (flags & kAg2dScale) {
      sx = lerp(n);
      sy = lerp(n + 1);
      n += 2;
      e->scaleX = sx;
      e->scaleY = sy;
    }
    if (flags & kAg2dColour) {
      for (u32 k = 0; k < 4; ++k) e->corners[0].colour[k] = TruncU8(lerpByte(n, k));
      e->corners[0].signedValues[0] = lerpSigned(n + 1, 2);
      e->corners[0].signedValues[1] = lerpSigned(n + 1, 3);
      n += 2;
      CopyCorner0(e, 1);
    }
    if (flags & kAg2dExtra) {
      e->extraBytes[0] = B(slot(a, n));
      for (u32 k = 1; k < 4; ++k) e->extraBytes[k] = TruncU8(lerpByte(n, k));
      e->extraFloat = lerp(n + 1);
      n += 2;
    }
    if (flags & (kAg2dRectFirst | kAg2dRectSecond)) {
      for (u32 k = 0; k < 4; ++k) e->rect[k] = lerp(n + k);
    }
  } else if (version == 1) {
    const u32 k0 = guest::Load32(track + 20);
    const u8 keyKind = guest::Load8(track + 16);
    u32 flagsA, flagsB;
    if (flags & kAg2dKeyFlagsKeyed) {
      e->keyFlags = guest::Load32(slot(a, 0));
      e->keyWord = guest::Load32(slot(a, 1));
      flagsA = guest::Load32(slot(a, 0));
      flagsB = guest::Load32(slot(b, 0));
      n = 2;
    } else {
      flagsA = flagsB = e->keyFlags;
    }
    if (flagsA & kAg2dKeyCurve) {
      if (flags & kAg2dPosition) n += 2;
      f32 p[2], q[2], o[2], in[2];
      if (flags & kAg2dCurveAnchor) {
        p[0] = F(slot(a, n));
        p[1] = F(slot(a, n + 1));
        q[0] = F(slot(b, n));
        q[1] = F(slot(b, n + 1));
        n += 2;
      } else {
        p[0] = q[0] = F(k0 + 76);
        p[1] = q[1] = F(k0 + 80);
      }
      if (flags & kAg2dCurveOut) {
        o[0] = F(slot(a, n));
        o[1] = F(slot(a, n + 1));
        n += 2;
      } else {
        o[0] = F(k0 + 84);
        o[1] = F(k0 + 88);
      }
      if (flags & kAg2dCurveIn) {
        in[0] = F(slot(b, n));
        in[1] = F(slot(b, n + 1));
        n += 2;
      } else {
        in[0] = F(k0 + 92);
        in[1] = F(k0 + 96);
      }
      const f32 s1 = 1.0f - t;
      const f32 t2 = t * t, t3 = t2 * t, s2 = s1 * s1, s3 = s2 * s1;
      const f32 w = *Ag2dCurveWeight;
      f32 inner[2];
      for (u32 c = 0; c < 2; ++c) {
        const f32 c0 = p[c] + o[c];
        const f32 c1 = q[c] + in[c];
        inner[c] = std::fma(w, t2 * (s1 * c1), w * (t * (s2 * c0)));
      }
      x = std::fma(t3, q[0], std::fma(s3, p[0], inner[0]));
      y = std::fma(s3, p[1], std::fma(t3, q[1], inner[1]));
    } else if (flags & kAg2dPosition) {
      x = lerp(n);
      y = lerp(n + 1);
      n += 2;
      for (u32 bit : {kAg2dCurveAnchor, kAg2dCurveOut, kAg2dCurveIn}) {
        if (flags & bit) n += 2;
      }
    } else if (keyKind <= 1) {
      x = F(k0 + 4);
      y = F(k0 + 8);
    }
    e->x = x;
    e->y = y;
    if (flags & kAg2dRotation) {
      rotation = lerp(n);
      n += 1;
      e->rotation = rotation;
    } else {
      rotation = e->rotation;
    }
    if (flags & kAg2dScale) {
      sx = lerp(n);
      sy = lerp(n + 1);
      n += 2;
      e->scaleX = sx;
      e->scaleY = sy;
    } else {
      sx = e->scaleX;
      sy = e->scaleY;
    }
    const f32 alpha = parent != 0
                          ? *Ag2dColourScale * static_cast<f32>(guest::View<Ag2dElementState>(parent)->corners[0].colour[3])
                          : 1.0f;
    if (flags & kAg2dColour) {
      const u32 c = n;
      for (u32 k = 0; k < 3; ++k) e->corners[0].colour[k] = TruncU8(lerpByte(c, k));
      e->corners[0].colour[3] = TruncU8(lerpByte(c, 3) * alpha);
      e->corners[0].signedValues[0] = lerpSigned(c + 1, 2);
      e->corners[0].signedValues[1] = lerpSigned(c + 1, 3);
      n += 2;
      if (flagsA & kAg2dKeyCorners) {
        for (u32 corner = 1; corner < 4; ++corner) {
          if ((flags & (kAg2dCorner1 << (corner - 1))) == 0) continue;
          const u32 slotA = slot(a, n);
          const u32 slotB = (flagsB & kAg2dKeyCorners) ? slot(b, n) : slot(b, c);
          for (u32 k = 0; k < 4; ++k) {
            const f32 v = Interp(static_cast<f32>(B(slotA + k)), static_cast<f32>(B(slotB + k)), t);
            e->corners[corner].colour[k] = TruncU8(k == 3 ? v * alpha : v);
          }
          n += 1;
        }
      } else {
        CopyCorner0(e, 1);
      }
    } else {
      for (u32 k = 0; k < 3; ++k) e->corners[0].colour[k] = 255;
      e->corners[0].colour[3] = TruncU8(alpha * *Ag2dColourFull);
      CopyCorner0(e, 1);
    }
    if (flags & kAg2dExtra) {
      e->extraBytes[0] = B(slot(a, n));
      for (u32 k = 1; k < 4; ++k) e->extraBytes[k] = TruncU8(lerpByte(n, k));
      e->extraFloat = lerp(n + 1);
      n += 2;
    }
    if (flags & kAg2dRectFirst) {
      e->rect[0] = lerp(n);
      e->rect[1] = lerp(n + 1);
      n += 2;
    }
    if (flags & kAg2dRectSecond) {
      e->rect[2] = lerp(n);
      e->rect[3] = lerp(n + 1);
      n += 2;
    }
    if (flags & kAg2dPair) {
      e->pair[0] = lerp(n);
      e->pair[1] = lerp(n + 1);
    }
  }
  maths::StoreMatrix(s + 0x40, Mul(AnimatedLocal(x, y, rotation, sx, sy), base));
}

// ---- channels of untagged blocks ----

u32 Ag2dTrackHeader::FindKeyAtOrAfter(u32 header, s32 kind, f32 time) {
  const s32 channels = static_cast<s32>(guest::Load32(header));
  for (s32 c = 0; c < channels; ++c) {
    const u32 ch = guest::Load32(header + 8) + 16 * static_cast<u32>(c);
    if (static_cast<s32>(guest::Load32(ch + 8)) != kind) continue;
    for (u32 key = guest::Load32(ch); key < guest::Load32(ch + 4); key += 16) {
      if (!(static_cast<f32>(static_cast<f64>(static_cast<s32>(guest::Load32(key + 8)))) < time)) return key;
    }
  }
  return 0;
}

u32 Ag2dTrackHeader::FindKeyBefore(u32 header, s32 kind, f32 time) {
  const s32 channels = static_cast<s32>(guest::Load32(header));
  for (s32 c = 0; c < channels; ++c) {
    const u32 ch = guest::Load32(header + 8) + 16 * static_cast<u32>(c);
    if (static_cast<s32>(guest::Load32(ch + 8)) != kind) continue;
    const u32 first = guest::Load32(ch);
    for (u32 key = guest::Load32(ch + 4); key >= first + 16; key -= 16) {
      if (static_cast<f32>(static_cast<f64>(static_cast<s32>(guest::Load32(key - 16 + 8)))) < time) return key - 16;
    }
  }
  return 0;
}

namespace {

f32 KeyFrame(u32 key) { return static_cast<f32>(static_cast<s32>(guest::Load32(key + 8))); }

f32 ChannelProgress(f32 time, u32 a, u32 b) {
  if (KeyFrame(b) < time) return 1.0f;
  if (time < KeyFrame(a)) return 0.0f;
  // The 32-bit difference wraps as the console's did, without overflowing here.
  const s32 span = static_cast<s32>(guest::Load32(b + 8) - guest::Load32(a + 8));
  if (span == 0) return 1.0f;
  return static_cast<f32>(time - KeyFrame(a)) / static_cast<f32>(span);
}

void Put8(u32 out, u32 key) { std::memcpy(guest::HostAddress(out), guest::HostAddress(key), 8); }
void Zero8(u32 out) { std::memset(guest::HostAddress(out), 0, 8); }
void PutFloats(u32 out, f32 a, f32 b) {
  guest::StoreF32(out, a);
  guest::StoreF32(out + 4, b);
}

void ChannelFloatPair(u32 header, u32 out, s32 kind, f32 time) {
  const u32 a = Ag2dTrackHeader::FindKeyBefore(header, kind, time);
  const u32 b = Ag2dTrackHeader::FindKeyAtOrAfter(header, kind, time);
  if (a != 0 && b != 0) {
    const f32 t = ChannelProgress(time, a, b);
    PutFloats(out, Interp(F(a), F(b), t), Interp(F(a + 4), F(b + 4), t));
  } else if (a != 0) {
    Put8(out, a);
  } else if (b != 0) {
    Put8(out, b);
  } else if (kind == 9) {
    PutFloats(out, *Ag2dPairDefault, *Ag2dPairDefault);
  } else {
    Zero8(out);
  }
}

u8 LerpByte(u32 a, u32 b, u32 offset, f32 t) {
  const f32 d = static_cast<f32>(static_cast<s32>(B(b + offset)) - static_cast<s32>(B(a + offset)));
  return TruncU8(std::fma(d, t, static_cast<f32>(B(a + offset))));
}

}  // namespace

void Ag2dReader::EvaluateChannel(u32, u32 header, u32 out, s32 kind, f32 time) {
  if (kind < 0 || kind > 16) {
    Zero8(out);
    return;
  }
  if (kind == 13) {
    const u32 a = Ag2dTrackHeader::FindKeyBefore(header, 13, time);
    const u32 b = Ag2dTrackHeader::FindKeyAtOrAfter(header, 13, time);
    const u32 t1 = Ag2dTrackHeader::FindKeyBefore(header, 14, time);
    const u32 t2 = Ag2dTrackHeader::FindKeyAtOrAfter(header, 15, time);
    if (a == 0 || b == 0 || t1 == 0 || t2 == 0) {
      ChannelFloatPair(header, out, 0, time);
      return;
    }
    const f32 t = ChannelProgress(time, a, b);
    const f32 s = 1.0f - t;
    const f32 w = *Ag2dCurveWeight;
    for (u32 c = 0; c < 2; ++c) {
      const f32 p0 = F(a + 4 * c);
      const f32 p1 = p0 + F(t1 + 4 * c);
      const f32 p3 = F(b + 4 * c);
      const f32 p2 = p3 + F(t2 + 4 * c);
      const f32 inner = std::fma(t * (p1 * (s * s)), w, w * ((t * t) * (s * p2)));
      const f32 withP0 = std::fma(p0, s * s * s, inner);
      guest::StoreF32(out + 4 * c, std::fma(p3, t * t * t, withP0));
    }
    return;
  }
  if (kind <= 9 && kind != 2 && kind != 4) {
    ChannelFloatPair(header, out, kind, time);
    return;
  }
  const u32 a = Ag2dTrackHeader::FindKeyBefore(header, kind, time);
  const u32 b = Ag2dTrackHeader::FindKeyAtOrAfter(header, kind, time);
  const bool bOnTime = b != 0 && KeyFrame(b) == time;
  switch (kind) {
    case 16:
    case 14:
    case 15:
      if (b != 0 && (bOnTime || a == 0)) {
        if (bOnTime) {
          Put8(out, b);
        } else {
          Zero8(out);
        }
      } else if (a != 0) {
        Put8(out, a);
      } else {
        Zero8(out);
      }
      return;
    case 4:
      if (a != 0 && b != 0) {
        if (bOnTime) {
          Put8(out, b);
        } else if (B(a) == B(b)) {
          const f32 t = ChannelProgress(time, a, b);
          u8 bytes[4] = {B(a), LerpByte(a, b, 1, t), LerpByte(a, b, 2, t), LerpByte(a, b, 3, t)};
          const f32 v = Interp(F(a + 4), F(b + 4), t);
          std::memcpy(guest::HostAddress(out), bytes, 4);
          guest::StoreF32(out + 4, v);
        } else {
          Put8(out, a);
        }
      } else if (a != 0) {
        Put8(out, a);
      } else if (bOnTime) {
        Put8(out, b);
      } else {
        Zero8(out);
      }
      return;
    default:  // 2, 10, 11, 12: colour records
      if (a != 0 && b != 0) {
        const f32 t = ChannelProgress(time, a, b);
        u8 bytes[8];
        for (u32 k = 0; k < 4; ++k) bytes[k] = LerpByte(a, b, k, t);
        const f32 d16 = static_cast<f32>(static_cast<s32>(guest::Load16(b + 4)) - static_cast<s32>(guest::Load16(a + 4)));
        const u16 word = static_cast<u16>(
            guest::SaturatingCast<s64>(std::fma(d16, t, static_cast<f32>(guest::Load16(a + 4)))) & 0xFFFF);
        bytes[4] = static_cast<u8>(word >> 8);
        bytes[5] = static_cast<u8>(word);
        for (u32 k = 6; k < 8; ++k) {
          const f32 d = static_cast<f32>(static_cast<s32>(S(b + k)) - static_cast<s32>(S(a + k)));
          bytes[k] = static_cast<u8>(TruncS8(std::fma(d, t, static_cast<f32>(S(a + k)))));
        }
        std::memcpy(guest::HostAddress(out), bytes, 8);
      } else if (a != 0) {
        Put8(out, a);
      } else if (b != 0) {
        Put8(out, b);
      } else {
        Zero8(out);
      }
      return;
  }
}

// ---- untagged elements ----

void Ag2dReader::EvaluateUntaggedElements(u32 reader) {
  guest::StackFrame frame;
  const u32 results = frame.Alloc(8 * 17);
  const u32 rotationMatrix = frame.Alloc(64);
  const u32 angles = frame.Alloc(16);
  auto result = [&](s32 kind) { return results + 8 * static_cast<u32>(kind); };
  for (s32 i = 0; i < guest::View<Ag2dReader>(reader)->elementCount; ++i) {
    const u32 s = StateAt(reader, i);
    if (s == 0) return;
    Ag2dElementState* e = guest::View<Ag2dElementState>(s);
    const u32 h = e->track;
    if (h == 0) continue;
    const f32 time = guest::View<Ag2dReader>(reader)->time;
    EvaluateChannel(reader, h, result(16), 16, time);
    const u32 mode = guest::Load32(result(16));
    EvaluateChannel(reader, h, result(0), (mode & kAg2dKeyCurve) ? 13 : 0, time);
    for (s32 kind : {1, 3, 4, 2}) EvaluateChannel(reader, h, result(kind), kind, time);
    if (mode & kAg2dKeyCorners) {
      for (s32 kind : {10, 11, 12}) EvaluateChannel(reader, h, result(kind), kind, time);
    }
    for (s32 kind : {5, 6, 9}) EvaluateChannel(reader, h, result(kind), kind, time);

    const u32 parent = ParentState(reader, static_cast<s32>(guest::Load32(h + 4)));
    const Float44 base = BaseMatrix(reader, parent);
    const f32 rotation = F(result(3));
    const f32 angle = WrapAngle(-static_cast<f32>(rotation * *Ag2dRotationScale));
    Float44 scale = maths::Identity();
    scale.m[0][0] = F(result(1));
    scale.m[1][1] = F(result(1) + 4);
    scale.m[2][2] = 0.0f;
    guest::StoreF32(angles, 0.0f);
    guest::StoreF32(angles + 4, 0.0f);
    guest::StoreF32(angles + 8, angle);
    Matrix44::SetRotationEuler(rotationMatrix, angles);
    const Float44 local =
        Mul(scale, Mul(maths::LoadMatrix(rotationMatrix), Translation(F(result(0)), F(result(0) + 4))));
    maths::StoreMatrix(s + 0x40, Mul(local, base));
    e->keyFlags = mode;
    e->keyWord = guest::Load32(result(16) + 4);

    const u32 w = parent == 0 ? 255u : guest::View<Ag2dElementState>(parent)->corners[0].colour[3];
    const u16 parentWord = parent == 0 ? 0 : static_cast<u16>(guest::View<Ag2dElementState>(parent)->corners[0].word);
    auto build = [&](u32 corner, u32 from) {
      Ag2dCorner& c = e->corners[corner];
      for (u32 k = 0; k < 3; ++k) c.colour[k] = B(from + k);
      const f32 first = static_cast<f32>(B(from + 3)) * *Ag2dColourScale;
      const f32 second = *Ag2dColourScale * static_cast<f32>(w);
      c.colour[3] = TruncU8(static_cast<f32>(first * second) * *Ag2dColourFull);
      c.word = parentWord;
      c.signedValues[0] = S(from + 6);
      c.signedValues[1] = S(from + 7);
    };
    if (mode & kAg2dKeyCorners) {
      build(0, result(2));
      build(1, result(10));
      build(2, result(11));
      build(3, result(12));
    } else {
      build(0, result(2));
      CopyCorner0(e, 1);
    }
    e->x = F(result(0));
    e->y = F(result(0) + 4);
    e->rotation = rotation;
    e->rotationExtra = F(result(3) + 4);
    e->scaleX = F(result(1));
    e->scaleY = F(result(1) + 4);
    e->rect[0] = F(result(5));
    e->rect[1] = F(result(5) + 4);
    e->rect[2] = F(result(6));
    e->rect[3] = F(result(6) + 4);
    e->pair[0] = F(result(9));
    e->pair[1] = F(result(9) + 4);
    for (u32 k = 0; k < 4; ++k) e->extraBytes[k] = B(result(4) + k);
    e->extraFloat = F(result(4) + 4);
  }
}

// ---- entry objects ----

void Ag2dReader::UpdateEntryObjects(u32 reader) {
  const u32 holder = guest::View<Ag2dReader>(reader)->holder;
  if (holder == 0) return;
  const u32 block = guest::View<Ag2dResource>(holder)->block;
  if (block == 0) return;
  const bool tagged = Ag2dData::IsTagged(block);
  const u32 table = guest::Load32(block + (tagged ? 28 : 20));
  const s32 blockEntries = static_cast<s32>(guest::Load32(block + (tagged ? 24 : 16)));
  guest::StackFrame frame;
  const u32 colour = frame.Alloc(16);
  for (s32 i = 0; i < guest::View<Ag2dReader>(reader)->entryCount; ++i) {
    const Ag2dReader* r = guest::View<Ag2dReader>(reader);
    if (r->entryObjects == 0) return;
    const u32 object = guest::Load32(r->entryObjects + 4 * static_cast<u32>(i));
    if (object == 0 || i >= blockEntries) continue;
    const u32 entry = table + 32 * static_cast<u32>(i);
    const u32 s = StateAt(reader, static_cast<s32>(guest::Load32(entry + 12)));
    if (s == 0) continue;
    const Ag2dElementState* e = guest::View<Ag2dElementState>(s);
    u32 root[4];
    for (u32 k = 0; k < 4; ++k) root[k] = r->rootColour[k];
    auto modulate = [&](u32 corner) {
      for (u32 k = 0; k < 4; ++k) {
        const u64 product = static_cast<u64>(e->corners[corner].colour[k]) * root[k];
        guest::Store32(colour + 4 * k, static_cast<u32>(guest::SaturatingCast<s32>(
                                           static_cast<f32>(static_cast<f32>(product) * *Ag2dColourScale))));
      }
    };
    auto white = [&]() {
      for (u32 k = 0; k < 4; ++k) guest::Store32(colour + 4 * k, 255);
    };
    RenderStateBase* o = guest::View<RenderStateBase>(object);
    static constexpr u32 kOrder[4] = {0, 2, 3, 1};
    if ((e->keyFlags & kAg2dKeyCorners) == 0) {
      modulate(0);
      for (u32 k = 0; k < 4; ++k) o->colour[k] = static_cast<s32>(guest::Load32(colour + 4 * k));
      for (u32 corner : kOrder) {
        white();
        guest::CallVirtual<void>(object, kNodeSlotSetCornerColour, corner, colour);
      }
    } else {
      for (u32 k = 0; k < 4; ++k) o->colour[k] = 255;
      for (u32 n = 0; n < 4; ++n) {
        modulate(n);
        guest::CallVirtual<void>(object, kNodeSlotSetCornerColour, kOrder[n], colour);
      }
    }
    // The object may have been changed by its own operations; take the pointers again.
    e = guest::View<Ag2dElementState>(s);
    o = guest::View<RenderStateBase>(object);
    const s8 a = e->corners[0].signedValues[0];
    const s8 b = e->corners[0].signedValues[1];
    o->tintA = static_cast<u8>(a < -100 || a > 100 ? 0 : a);
    o->tintB = static_cast<u8>(b < -100 || b > 100 ? 0 : b);
    static constexpr u8 kLimits[4] = {2, 100, 100, 179};
    u8* extra = &o->blurMode;
    for (u32 k = 0; k < 4; ++k) extra[k] = e->extraBytes[k] <= kLimits[k] ? e->extraBytes[k] : 0;
    const f32 extraFloat = e->extraFloat;
    o->stepLength = extraFloat > *Ag2dExtraFloatLimit ? 1.0f : extraFloat;
    const f32 p0 = e->pair[0];
    const f32 p1 = e->pair[1];
    o->pivot[0] = p0;
    o->pivot[1] = p1;
    o->size[0] = static_cast<f32>(static_cast<s32>(guest::Load32(entry)));
    o->size[1] = static_cast<f32>(static_cast<s32>(guest::Load32(entry + 4)));
    guest::CallVirtual<void>(object, kNodeSlotSetExtraValues, p0, p1,
                             static_cast<f32>(guest::View<Ag2dReader>(reader)->rootPosition[2]));
    e = guest::View<Ag2dElementState>(s);
    o = guest::View<RenderStateBase>(object);
    std::memcpy(&o->matrix, &e->world, sizeof(Matrix44));
    for (u32 k = 0; k < 4; ++k) o->textureRect[k] = e->rect[k];
  }
}

}  // namespace game
