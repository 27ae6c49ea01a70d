#include "game/render/render_item_quads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "console/graphics/formats.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/render/render_slots.h"
#include "game/render/render_state_block.h"
#include "game/render/renderer.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, IntermediateTargetInstance, guest::kDataSegment);
GUEST_GLOBAL(BlurResolveRing, BlurResolveRecords, guest::kDataSegment);

// The effect bundle's quad effects carry techniques of these names.
GUEST_CONST(TechniqueNameTable, QuadTechniqueNames, guest::kDataSegment,
            {{"PlainQuad", "GradientQuad", "BlurAxis", "BlurAxisTint", "BlurDirTint", "BlurDir", "BlurTint",
             "BlurPlain", "ThreeTexture", "FourTexture", "FilterAxis", "FilterAxisTint", "FilterDirTint", "FilterDir",
             "FilterTint", "FilterPlain"}});

// 2.0 over the back-buffer size maps pixels onto -1..1; as the tap spacing it puts every
// off-centre tap between two texels, and as the weight of an off-centre tap it counts its mirror
// tap, which the effect samples at the negated offset.
GUEST_CONST(be<f32>, QuadScreenScale, guest::kDataSegment, 2.0f);
// Colour components and tint or radius bytes are 0..255.
GUEST_CONST(be<f32>, QuadColourScale, guest::kDataSegment, 1.0f / 255.0f);
GUEST_CONST(be<f32>, QuadByteScale, guest::kDataSegment, 1.0f / 255.0f);
// Layers 0 to 256 spread over the whole depth range in exactly representable steps; deeper layers
// all sit at the far end.
GUEST_CONST(be<f32>, QuadDepthScale, guest::kDataSegment, 1.0f / 256.0f);
// A full radius gives a sigma of three taps: the eighth tap still weighs about 7 % of the centre,
// so the eight taps hold nearly the whole bell without cutting it off hard.
GUEST_CONST(be<f32>, QuadSigmaScale, guest::kDataSegment, 3.0f);
// exp(-x² / 2σ²): a Gaussian.
GUEST_CONST(be<f32>, QuadExponentFactor, guest::kDataSegment, -0.5f);
// A byte angle: 256 steps make a full turn.
GUEST_CONST(be<f32>, QuadAngleScale, guest::kDataSegment, 2.0f * std::numbers::pi_v<float> / 256.0f);

namespace {

constexpr u32 kTintBit = 1, kAxisBit = 2, kDirectionalBit = 4;
constexpr u32 kColourVertexStride = 36, kPlainVertexStride = 20;

u32 Block() { return *RenderStateBlockInstance; }
Handle* HandleAt(u32 handle) { return guest::View<Handle>(handle); }

void Set4(u32 out, f32 a, f32 b, f32 c, f32 d) {
  guest::StoreF32(out, a);
  guest::StoreF32(out + 4, b);
  guest::StoreF32(out + 8, c);
  guest::StoreF32(out + 12, d);
}

f32 CornerF(u32 corners, u32 corner, u32 component) { return guest::LoadF32(corners + 16 * corner + 4 * component); }

// Register 0: (S / width, S / height, 0, 0).
void PushScreenScale(guest::StackFrame& frame, s32 width, s32 height) {
  const u32 v = frame.Alloc(16);
  Set4(v, *QuadScreenScale / static_cast<f32>(width), *QuadScreenScale / static_cast<f32>(height), 0.0f, 0.0f);
  RenderCommandQueue::Push19(0, 0, v, 1);
}
void PushBackBufferScale(guest::StackFrame& frame, u32 renderer) {
  const Renderer* r = guest::View<Renderer>(renderer);
  PushScreenScale(frame, static_cast<s32>(static_cast<u32>(r->backBufferWidth)),
                  static_cast<s32>(static_cast<u32>(r->backBufferHeight)));
}
void PushColour(guest::StackFrame& frame, u32 colour) {
  const u32 v = frame.Alloc(16);
  WriteColourConstant(v, colour);
  RenderCommandQueue::Push19(0, 1, v, 1);
}

bool TargetsChanged(u32 renderer) { return RelaxedLoad(guest::View<Renderer>(renderer)->targetsChanged) != 0; }

// Blending with the alpha test (the textured routines) or without touching it (plain ones).
void SetBlending(u32 renderer, u32 node, bool alphaTest) {
  const u32 r = Block();
  if (RenderItemBaseAt(node)->blendEnable != 0 && !TargetsChanged(renderer)) {
    SetRenderState1(r, 1);
    if (alphaTest) SetRenderState2(r, 1);
    SetRenderState3(r, RenderItemBaseAt(node)->blendMode);
  } else {
    SetRenderState1(r, 0);
    if (alphaTest) SetRenderState2(r, 0);
  }
}

void SetQuadPosition(u32 vertex, u32 corners, u32 corner, f32 z) {
  guest::StoreF32(vertex, CornerF(corners, corner, 0));
  guest::StoreF32(vertex + 4, CornerF(corners, corner, 1));
  guest::StoreF32(vertex + 8, z);
}

// Vertex order TL, TR, BR, BL against the corner record's TL, BL, TR, BR.
constexpr u32 kVertexCorner[4] = {kCornerTopLeft, kCornerTopRight, kCornerBottomRight, kCornerBottomLeft};

// --- the preparation of the entry points ---

template <void (*Draw)(u32, u32, u32)>
void PrepareAndDraw(u32 node, bool skipInvisible) {
  if (skipInvisible && RenderStateBaseAt(node)->colour[3] == 0) return;
  guest::StackFrame frame;
  const u32 corners = frame.Alloc(sizeof(CornerRecord));
  ComputeItemCorners(node, corners);
  const u32 z = guest::Load32(corners + 8);
  guest::CallVirtual<void>(node, kNodeSlotTransformCorners, corners);
  if (RenderItemBaseAt(node)->secondPrepare != 0) AdjustCornersForScale(node, corners);
  guest::Store32(corners + 8, z);
  Draw(node, corners, node + offsetof(RenderStateBase, colour));
}

// --- plain and corner-colour quads ---

void RecordUntexturedQuad(u32 node, u32 corners, u32 colour, u32 effect, u32 declaration, u32 cornerColours,
                          u32 technique) {
  const u32 renderer = *RendererInstance;
  if (renderer == 0) return;
  const u32 r = Block();
  const u32 saved = GetRenderState8(r);
  SetBlending(renderer, node, false);
  if (saved != 0) SetRenderState8(r, 0);
  Handle::Refresh(effect);
  Handle::RefreshKeyed(declaration);
  if (HandleAt(effect)->object == 0 || HandleAt(declaration)->object == 0) {
    // Nothing is drawn; culling goes back to what the caller had.
    if (saved != 0) SetRenderState8(r, saved);
    return;
  }
  guest::StackFrame frame;
  RenderCommandQueue::Push8(0, effect, QuadTechniqueName(technique), 0, 0);
  PushBackBufferScale(frame, renderer);
  PushColour(frame, colour);
  const f32 z = QuadDepth(corners);
  RecordSetVertexDeclaration(declaration);
  const u32 stride = cornerColours != 0 ? 28 : 12;
  const u32 vertices = frame.Alloc(4 * 28);
  for (u32 k = 0; k < 4; ++k) {
    const u32 v = vertices + stride * k;
    SetQuadPosition(v, corners, kVertexCorner[k], z);
    if (cornerColours != 0) WriteColourConstant(v + 12, cornerColours + 16 * kVertexCorner[k]);
  }
  RenderCommandQueue::Push18(0, console::graphics::kPrimitiveQuadList, 4, stride, vertices);
  RenderCommandQueue::Push9(0, effect);
  SetRenderState8(r, saved);
}

// --- multi-texture quads ---

void RecordMultiTextureQuad(u32 node, u32 corners, u32 colour, u32 textures, u32 count, u32 effect, u32 declaration,
                            u32 technique) {
  const u32 renderer = *RendererInstance;
  if (renderer == 0) return;
  for (u32 i = 0; i < count; ++i) {
    const u32 handle = textures + sizeof(Handle) * i;
    HandleTable::Resolve(handle);
    if (HandleAt(handle)->object == 0) return;
  }
  Handle::Refresh(effect);
  if (HandleAt(effect)->object == 0) return;
  Handle::RefreshKeyed(declaration);
  if (HandleAt(declaration)->object == 0) return;
  const u32 r = Block();
  const u32 saved = GetRenderState8(r);
  SetBlending(renderer, node, true);
  for (u32 i = 0; i < count; ++i) SetRenderVectorState(r, i, RenderItemBaseAt(node)->addressMode);
  if (saved != 0) SetRenderState8(r, 0);
  guest::StackFrame frame;
  RenderCommandQueue::Push8(0, effect, QuadTechniqueName(technique), 0, 0);
  PushBackBufferScale(frame, renderer);
  PushColour(frame, colour);
  const f32 z = QuadDepth(corners);
  RecordSetVertexDeclaration(declaration);
  const u32 vertices = frame.Alloc(80);
  WriteTexturedVertices(vertices, corners, z, node + offsetof(RenderStateBase, textureRect), 20, 0);
  for (u32 i = 0; i < count; ++i) RenderCommandQueue::Push34(0, textures + sizeof(Handle) * i, i);
  RenderCommandQueue::Push18(0, console::graphics::kPrimitiveQuadList, 4, 20, vertices);
  RenderCommandQueue::Push9(0, effect);
  SetRenderState8(r, saved);
  for (u32 i = 0; i < count; ++i) RenderCommandQueue::Push35(0, 0, i);
}

// --- tinted and blurred quads ---

// Where the two shapes differ: the blurred node has corner colours and its vertices carry them,
// and its rectangle is checked against 1.0.
struct BlurShape {
  u32 source, effect, declaration, cornerColours;  // offsets in the node; cornerColours 0: none
  u32 firstTechnique;
  bool checkRectangle;
};

constexpr BlurShape kBlurred{offsetof(RenderStateE, source), offsetof(GradientTextureObject, effect),
                             offsetof(GradientTextureObject, vertexDeclaration), offsetof(RenderStateE, cornerColour),
                             kTechniqueBlurred, true};
constexpr BlurShape kFiltered{offsetof(RenderStateB, source), offsetof(RenderObjectC, effect),
                              offsetof(RenderObjectC, vertexDeclaration), 0, kTechniqueFiltered, false};

// Eight taps (offset x, offset y, 0, weight) at `out`, weights normalised with the off-centre taps
// counted S times.
void WriteKernel(u32 out, f32 sigma, f32 (*offset)(u32, f32, const void*), const void* context) {
  const f32 s = *QuadScreenScale;
  const f32 q = 1.0f / (sigma * sigma);
  f32 weights[8];
  f32 sum = 0.0f;
  for (u32 i = 0; i < 8; ++i) {
    weights[i] = std::exp(*QuadExponentFactor * (static_cast<f32>(i * i) * q));
    sum = i == 0 ? weights[0] : std::fma(weights[i], s, sum);
  }
  const f32 inverse = 1.0f / sum;
  for (u32 i = 0; i < 8; ++i) {
    const f32 t = static_cast<f32>(i) * s;
    Set4(out + 16 * i, offset(0, t, context), offset(1, t, context), 0.0f, weights[i] * inverse);
  }
}

struct AxisContext {
  f32 inverseWidth, inverseHeight;
};
f32 AxisOffset(u32 axis, f32 t, const void* c) {
  const AxisContext* a = static_cast<const AxisContext*>(c);
  return axis == 0 ? t * a->inverseWidth : t * a->inverseHeight;
}
struct DirectionalContext {
  f32 step, cosine, sine, inverseWidth, inverseHeight;
};
f32 DirectionalOffset(u32 axis, f32 t, const void* c) {
  const DirectionalContext* d = static_cast<const DirectionalContext*>(c);
  const f32 n = d->step * t;
  return axis == 0 ? (n * d->cosine) * d->inverseWidth : -(n * d->sine) * d->inverseHeight;
}

// The next record of the calling slot's bank for this frame, or 0 when the bank is used up.
u32 TakeResolveRecord() {
  const u32 slot = CurrentRenderSlot();
  if (slot >= 2) return 0;
  const u32 queue = *RenderCommandQueueInstance;
  const u32 frame = queue != 0 ? RelaxedLoad(guest::View<RenderCommandQueue>(queue)->frameCounter) : 0;
  BlurResolveBank& bank = BlurResolveRecords->banks[slot][frame & 1];
  if (bank.frame != frame) {
    bank.frame = frame;
    bank.used = 0;
  }
  if (bank.used >= kBlurResolveRecordsPerFrame) return 0;
  const u32 index = bank.used;
  bank.used = index + 1;
  return guest::AddressOf(&bank.records[index]);
}

s32 ClearEdge(f32 extent, s32 limit) {
  const s32 edge = ((guest::SaturatingCast<s32>(extent) + 16) + 7) & ~7;
  return std::min(edge, limit);
}

void RecordTintedQuad(u32 node, u32 corners, u32 colour, const BlurShape& shape) {
  const u32 renderer = *RendererInstance;
  if (renderer == 0) return;
  const u32 source = node + shape.source;
  HandleTable::Resolve(source);
  const u32 sourceObject = HandleAt(source)->object;
  if (sourceObject == 0) return;
  RenderStateBase* n = RenderStateBaseAt(node);
  const f32 byteScale = *QuadByteScale;

  guest::StackFrame frame;
  u32 variant = 0;
  u32 passes = 1;
  f32 sigma = 0.0f;
  if (n->tintA != 0 || n->tintB != 0) variant |= kTintBit;
  if (n->blurMode == 1 && n->axisRadius != 0) {
    variant |= kAxisBit;
    passes = 2;
    sigma = *QuadSigmaScale * (byteScale * static_cast<f32>(n->axisRadius));
  } else if (n->blurMode == 2 && n->directionalRadius != 0) {
    variant |= kDirectionalBit;
    sigma = *QuadSigmaScale * (byteScale * static_cast<f32>(n->directionalRadius));
  }
  const f32 uMin = n->textureRect[0], vMin = n->textureRect[1], uMax = n->textureRect[2], vMax = n->textureRect[3];
  const u32 target = *IntermediateTargetInstance;
  bool oneOnly = target == 0;
  if (shape.checkRectangle && (uMin > 1.0f || vMin > 1.0f || uMax > 1.0f || vMax > 1.0f)) oneOnly = true;
  // The two-pass draw also needs the target's texture alive and a record for its clear rectangle
  // and resolve point that lasts until the replay; without either it is drawn in one pass.
  const u32 targetTexture = frame.Alloc(sizeof(Handle));
  u32 resolve = 0;
  if ((variant & kAxisBit) != 0 && !oneOnly) {
    std::memcpy(guest::HostAddress(targetTexture),
                guest::HostAddress(target + offsetof(IntermediateTarget, texture)), sizeof(Handle));
    HandleTable::Resolve(targetTexture);
    if (HandleAt(targetTexture)->object == 0) {
      oneOnly = true;
    } else if ((resolve = TakeResolveRecord()) == 0) {
      zix::RenderLog().warn("Blurred quad: no clear-rectangle record left for this frame; drawn in one pass");
      oneOnly = true;
    }
  }
  if (oneOnly) {
    variant &= ~kAxisBit;
    passes = 1;
  }

  const u32 r = Block();
  const u32 saved = GetRenderState8(r);
  SetRenderVectorState(r, 0, RenderItemBaseAt(node)->addressMode);
  if (saved != 0) SetRenderState8(r, 0);
  PushColour(frame, colour);
  if (variant & kTintBit) {
    const u32 tint = frame.Alloc(16);
    Set4(tint, 0.0f, byteScale * static_cast<f32>(n->tintA), byteScale * static_cast<f32>(n->tintB), 0.0f);
    RenderCommandQueue::Push26(0, 2, tint, 1);
  }
  const TextureSizeWords* sourceSize = TextureSizes(sourceObject);
  const f32 sourceWidth = static_cast<f32>(static_cast<s32>(sourceSize->allocatedWidth));
  const f32 sourceHeight = static_cast<f32>(static_cast<s32>(sourceSize->allocatedHeight));
  if (variant & (kAxisBit | kDirectionalBit)) {
    const u32 kernel = frame.Alloc(8 * 16);
    if (variant & kAxisBit) {
      const AxisContext c{1.0f / sourceWidth,
                          1.0f / static_cast<f32>(static_cast<s32>(guest::View<IntermediateTarget>(target)->height))};
      WriteKernel(kernel, sigma, AxisOffset, &c);
    } else {
      const f32 angle = static_cast<f32>(n->blurAngle) * *QuadAngleScale;
      const DirectionalContext c{n->stepLength, std::cos(angle), std::sin(angle), 1.0f / sourceWidth,
                                 1.0f / sourceHeight};
      WriteKernel(kernel, sigma, DirectionalOffset, &c);
    }
    RenderCommandQueue::Push26(0, 3, kernel, 8);
  }
  const f32 z = QuadDepth(corners);
  const u32 stride = shape.cornerColours != 0 ? kColourVertexStride : kPlainVertexStride;
  const u32 vertices = frame.Alloc(4 * kColourVertexStride);
  WriteTexturedVertices(vertices, corners, z, node + offsetof(RenderStateBase, textureRect), stride,
                        shape.cornerColours != 0 ? node + shape.cornerColours : 0);
  RecordSetVertexDeclaration(node + shape.declaration);
  RenderCommandQueue::Push34(0, source, 0);
  const u32 effect = node + shape.effect;
  const u32 technique = QuadTechniqueName(shape.firstTechnique + TechniqueNumberOfVariant(variant) - 1);
  if (passes == 1) {
    PushBackBufferScale(frame, renderer);
    RenderCommandQueue::Push8(0, effect, technique, 0, 0);
  } else {
    const IntermediateTarget* t = guest::View<IntermediateTarget>(target);
    const u32 savedSurface = target + offsetof(IntermediateTarget, savedSurface);
    const s32 targetWidth = t->width, targetHeight = t->height;
    RenderCommandQueue::Push37(0, 0, savedSurface);
    RenderCommandQueue::Push36(0, 0, target + offsetof(IntermediateTarget, surface));
    PushScreenScale(frame, targetWidth, targetHeight);
    RenderCommandQueue::Push8(0, effect, technique, 0, 0);
    SetRenderState1(r, 0);
    SetRenderState2(r, 0);
    SetRenderState7(r, 0);
    SetRenderState6(r, 0);
    const f32 w = sourceWidth * (uMax - uMin);
    const f32 h = sourceHeight * (vMax - vMin);
    const u32 first = frame.Alloc(4 * kColourVertexStride);
    const f32 xs[4] = {0.0f, w, w, 0.0f}, ys[4] = {0.0f, 0.0f, h, h};
    const f32 us[4] = {uMin, uMax, uMax, uMin}, vs[4] = {vMin, vMin, vMax, vMax};
    for (u32 k = 0; k < 4; ++k) {
      const u32 v = first + stride * k;
      Set4(v, xs[k], ys[k], z, us[k]);
      guest::StoreF32(v + 16, vs[k]);
      if (stride == kColourVertexStride) Set4(v + 20, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    BlurResolveRecord* record = guest::View<BlurResolveRecord>(resolve);
    record->rect[0] = 0;
    record->rect[1] = 0;
    record->rect[2] = ClearEdge(w, targetWidth);
    record->rect[3] = ClearEdge(h, targetHeight);
    record->point[0] = 0;
    record->point[1] = 0;
    const u32 rect = resolve + offsetof(BlurResolveRecord, rect);
    RenderCommandQueue::Push52(0, 1, rect, 1, 0, 1.0f, 0);
    RenderCommandQueue::Push18(0, console::graphics::kPrimitiveQuadList, 4, stride, first);
    RenderCommandQueue::Push9(0, effect);
    const u32 destination = guest::CallVirtual<u32>(HandleAt(targetTexture)->object, 2);
    RenderCommandQueue::Push53(0, 0, rect, destination, resolve + offsetof(BlurResolveRecord, point), 0, 0, 0, 0.0f, 0,
                               0);
    RenderCommandQueue::Push36(0, 0, savedSurface);
    // The word is filled by the replay a frame from now, so it cannot be tested here; the release
    // skips an empty word.
    RenderCommandQueue::Push49(0, savedSurface);
    PushBackBufferScale(frame, renderer);
    RenderCommandQueue::Push8(0, effect, technique, 1, 0);
    RenderCommandQueue::Push34(0, targetTexture, 0);
    const f32 us2[4] = {0.0f, w / static_cast<f32>(targetWidth), w / static_cast<f32>(targetWidth), 0.0f};
    const f32 vs2[4] = {0.0f, 0.0f, h / static_cast<f32>(targetHeight), h / static_cast<f32>(targetHeight)};
    for (u32 k = 0; k < 4; ++k) {
      guest::StoreF32(vertices + stride * k + 12, us2[k]);
      guest::StoreF32(vertices + stride * k + 16, vs2[k]);
    }
  }
  SetBlending(renderer, node, true);
  RenderCommandQueue::Push18(0, console::graphics::kPrimitiveQuadList, 4, stride, vertices);
  RenderCommandQueue::Push9(0, effect);
  SetRenderState8(r, saved);
}

}  // namespace

// --- shared helpers ---

u32 QuadTechniqueName(u32 index) { return QuadTechniqueNames.address() + 16 * index; }

u32 TechniqueNumberOfVariant(u32 variant) {
  static constexpr u32 kNumbers[6] = {6, 5, 1, 2, 4, 3};
  return variant < 6 ? kNumbers[variant] : 6;
}

void WriteColourConstant(u32 out, u32 colour) {
  const f32 c = *QuadColourScale;
  for (u32 i = 0; i < 4; ++i) {
    guest::StoreF32(out + 4 * i, c * static_cast<f32>(static_cast<s32>(guest::Load32(colour + 4 * i))));
  }
}

f32 QuadDepth(u32 corners) {
  const f32 z = 1.0f - *QuadDepthScale * guest::LoadF32(corners + 8);
  if (z < 0.0f) return 0.0f;
  if (z > 1.0f) return 1.0f;
  return z;
}

void WriteTexturedVertices(u32 out, u32 corners, f32 z, u32 rect, u32 stride, u32 cornerColours) {
  const f32 uMin = guest::LoadF32(rect), vMin = guest::LoadF32(rect + 4);
  const f32 uMax = guest::LoadF32(rect + 8), vMax = guest::LoadF32(rect + 12);
  const f32 us[4] = {uMin, uMax, uMax, uMin}, vs[4] = {vMin, vMin, vMax, vMax};
  for (u32 k = 0; k < 4; ++k) {
    const u32 v = out + stride * k;
    SetQuadPosition(v, corners, kVertexCorner[k], z);
    guest::StoreF32(v + 12, us[k]);
    guest::StoreF32(v + 16, vs[k]);
    if (cornerColours != 0) WriteColourConstant(v + 20, cornerColours + 16 * kVertexCorner[k]);
  }
}

// --- draw routines ---

void RecordPlainQuad(u32 node, u32 corners, u32 colour) {
  RecordUntexturedQuad(node, corners, colour, node + offsetof(NamedRenderResource, effect),
                       node + offsetof(NamedRenderResource, vertexDeclaration), 0, kTechniquePlain);
}

void RecordCornerColourQuad(u32 node, u32 corners, u32 colour) {
  RecordUntexturedQuad(node, corners, colour, node + offsetof(GradientRenderResource, effect),
                       node + offsetof(GradientRenderResource, vertexDeclaration),
                       node + offsetof(GradientRenderResource, cornerColour), kTechniqueCornerColour);
}

void RecordThreeTextureQuad(u32 node, u32 corners, u32 colour) {
  RecordMultiTextureQuad(node, corners, colour, node + offsetof(RenderStateF, textures), 3,
                         node + offsetof(RenderStateF, effect), node + offsetof(RenderStateF, vertexDeclaration),
                         kTechniqueThree);
}

void RecordFourTextureQuad(u32 node, u32 corners, u32 colour) {
  RecordMultiTextureQuad(node, corners, colour, node + offsetof(RenderStateG, textures), 4,
                         node + offsetof(RenderStateG, effect), node + offsetof(RenderStateG, vertexDeclaration),
                         kTechniqueFour);
}

void RecordFilteredQuad(u32 node, u32 corners, u32 colour) { RecordTintedQuad(node, corners, colour, kFiltered); }

void RecordBlurredQuad(u32 node, u32 corners, u32 colour) { RecordTintedQuad(node, corners, colour, kBlurred); }

u32 RenderObjectC::BeginEffectPass(u32 node) {
  const u32 renderer = *RendererInstance;
  if (renderer == 0) return 0;
  const u32 r = Block();
  RenderStateB* b = guest::View<RenderStateB>(node);
  b->savedCulling = GetRenderState8(r);
  SetBlending(renderer, node, true);
  SetRenderVectorState(r, 0, RenderItemBaseAt(node)->addressMode);
  const u32 saved = guest::View<RenderStateB>(node)->savedCulling;
  if (saved != 0) SetRenderState8(r, 0);
  const u32 effect = node + offsetof(RenderObjectC, effect);
  const u32 declaration = node + offsetof(RenderObjectC, vertexDeclaration);
  Handle::Refresh(effect);
  Handle::RefreshKeyed(declaration);
  if (HandleAt(effect)->object == 0 || HandleAt(declaration)->object == 0) {
    // No pass is begun, so no EndEffectPass will put culling back: it goes back here.
    if (saved != 0) SetRenderState8(r, saved);
    return 0;
  }
  guest::StackFrame frame;
  const RenderStateBase* n = RenderStateBaseAt(node);
  if (n->tintA == 0 && n->tintB == 0) {
    RenderCommandQueue::Push8(0, effect, QuadTechniqueName(kTechniqueFiltered + 5), 0, 0);
  } else {
    RenderCommandQueue::Push8(0, effect, QuadTechniqueName(kTechniqueFiltered + 4), 0, 0);
    const u32 tint = frame.Alloc(16);
    const f32 byteScale = *QuadByteScale;
    Set4(tint, 0.0f, byteScale * static_cast<f32>(n->tintA), byteScale * static_cast<f32>(n->tintB), 0.0f);
    RenderCommandQueue::Push26(0, 2, tint, 1);
  }
  RecordSetVertexDeclaration(declaration);
  PushBackBufferScale(frame, renderer);
  return 1;
}

// --- entry points ---

void DrawRenderItem(u32 node) { PrepareAndDraw<RecordPlainQuad>(node, true); }
void DrawRenderItemAlt(u32 node) { PrepareAndDraw<RecordCornerColourQuad>(node, false); }
void DrawRenderItemVirtual(u32 node) { PrepareAndDraw<RecordFilteredQuad>(node, true); }
void DrawBlurredItem(u32 node) { PrepareAndDraw<RecordBlurredQuad>(node, false); }
void DrawThreeTextureItem(u32 node) { PrepareAndDraw<RecordThreeTextureQuad>(node, false); }
void DrawFourTextureItem(u32 node) { PrepareAndDraw<RecordFourTextureQuad>(node, false); }

GUEST_FUNCTION_AUTO(DrawRenderItem);
GUEST_FUNCTION_AUTO(DrawRenderItemAlt);
GUEST_FUNCTION_AUTO(DrawRenderItemVirtual);
GUEST_FUNCTION_AUTO(DrawBlurredItem);
GUEST_FUNCTION_AUTO(DrawThreeTextureItem);
GUEST_FUNCTION_AUTO(DrawFourTextureItem);

}  // namespace game
