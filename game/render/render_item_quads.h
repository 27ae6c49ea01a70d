// Drawing render nodes as screen-space quads. Six entry points prepare a node's corners (corner
// pass, the class's transform slot, optional scale adjustment) and hand the node, its corners and
// the address of its colour to the draw routine of their kind, which records the render commands
// on the calling thread's list: plain and corner-colour quads, three- and four-texture quads, and
// the tinted and blurred quads (filtered: without vertex colours). Everything is recorded; the
// render thread replays it a frame later.
#pragma once

#include "game/render/handle_table.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Entry points (node).
void DrawRenderItem(u32 node);
void DrawRenderItemAlt(u32 node);
void DrawRenderItemVirtual(u32 node);
void DrawBlurredItem(u32 node);
void DrawThreeTextureItem(u32 node);
void DrawFourTextureItem(u32 node);

// Draw routines (node, prepared corners, address of the node's colour).
void RecordPlainQuad(u32 node, u32 corners, u32 colour);
void RecordCornerColourQuad(u32 node, u32 corners, u32 colour);
void RecordThreeTextureQuad(u32 node, u32 corners, u32 colour);
void RecordFourTextureQuad(u32 node, u32 corners, u32 colour);
void RecordFilteredQuad(u32 node, u32 corners, u32 colour);
void RecordBlurredQuad(u32 node, u32 corners, u32 colour);

// The off-screen target of the axis blur's first pass.
struct IntermediateTarget {
  /*0x00*/ be<s32> width;
  /*0x04*/ be<s32> height;
  /*0x08*/ be<u32> surface;       // its colour surface
  /*0x0C*/ be<u32> savedSurface;  // the replay keeps the earlier colour target here
  /*0x10*/ Handle texture;        // the texture the resolve fills
};
GUEST_OFFSET(IntermediateTarget, savedSurface, 0x0C);
GUEST_SIZE(IntermediateTarget, 24);
extern guest::Global<be<u32>> IntermediateTargetInstance;

// The clear rectangle and resolve point of one two-pass draw; they must hold until the replay.
struct BlurResolveRecord {
  /*0x00*/ be<s32> rect[4];  // left, top, right, bottom
  /*0x10*/ be<s32> point[2];
};
GUEST_SIZE(BlurResolveRecord, 24);
// Per thread slot, one bank per frame parity: records recorded in frame F are replayed during
// frame F + 1 and reused in frame F + 2.
inline constexpr u32 kBlurResolveRecordsPerFrame = 32;
struct BlurResolveBank {
  /*0x000*/ be<u32> frame;
  /*0x004*/ be<u32> used;
  /*0x008*/ BlurResolveRecord records[kBlurResolveRecordsPerFrame];
};
struct BlurResolveRing {
  /*0x000*/ BlurResolveBank banks[2][2];  // [slot][frame parity]
};
extern guest::Global<BlurResolveRing> BlurResolveRecords;

// The technique names of the quad family, one after another: plain, corner colour, blurred 1-6,
// three-texture (7), four-texture (8), filtered 1-6.
inline constexpr u32 kTechniquePlain = 0, kTechniqueCornerColour = 1, kTechniqueBlurred = 2, kTechniqueThree = 8,
                     kTechniqueFour = 9, kTechniqueFiltered = 10, kTechniqueCount = 16;
struct TechniqueNameTable {
  /*0x00*/ char names[kTechniqueCount][16];
};
GUEST_SIZE(TechniqueNameTable, 256);
extern guest::Constant<TechniqueNameTable> QuadTechniqueNames;
u32 QuadTechniqueName(u32 index);
// The technique name number (1-6) of a variant (bit 0 tint, bit 1 axis blur, bit 2 directional).
u32 TechniqueNumberOfVariant(u32 variant);

// S, C, D, B, R, E and A of the draw routines.
extern guest::Constant<be<f32>> QuadScreenScale;
extern guest::Constant<be<f32>> QuadColourScale;
extern guest::Constant<be<f32>> QuadDepthScale;
extern guest::Constant<be<f32>> QuadByteScale;
extern guest::Constant<be<f32>> QuadSigmaScale;
extern guest::Constant<be<f32>> QuadExponentFactor;
extern guest::Constant<be<f32>> QuadAngleScale;

// Helpers the draw routines share.
// (C x colour[0..3]) into the 16 bytes at `out`.
void WriteColourConstant(u32 out, u32 colour);
// 1 - D x corner0.z, clamped to 0..1.
f32 QuadDepth(u32 corners);
// Four vertices TL, TR, BR, BL of `stride` bytes: x, y from the corners, z, then u, v from the
// rectangle {uMin, vMin, uMax, vMax}; with `cornerColours`, C x that corner's colour follows.
void WriteTexturedVertices(u32 out, u32 corners, f32 z, u32 rect, u32 stride, u32 cornerColours);

}  // namespace game
