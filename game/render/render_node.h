// Render nodes: the flat quads most of the game's 2-D drawing is made of (menu and HUD elements,
// overlays, text boxes). A node keeps a position, scale, colour, pivot, rotation angles, its own
// matrix, an optional parent, a size and a texture rectangle; RenderItemBase adds a bounding box
// and the drawing settings. The passes here turn a node into four screen-space corners: the corner
// pass, the scale adjustment and the transform pass, which applies the ScreenTransform last.
//
// Every node class has one class-table layout (RenderNodeSlot); the leaf classes are in
// render_node_classes.h, the entry points and draw routines in render_item_quads.h.
#pragma once

#include "game/core/matrix.h"
#include "game/render/handle_table.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Class-table slots shared by every render node class. Slots no class of the render services
// fills (8, 14, 15, 18) are traps; a class without an operation of the list keeps a trap there
// too, except slots 20 and 21, which do nothing where a class has no use for them.
enum RenderNodeSlot : u32 {
  kNodeSlotDeletingDestructor = 0,  // (node, flags): bit 0 frees the node
  kNodeSlotDraw = 1,                // (node): the class's draw entry point
  kNodeSlotPlaceCentred = 2,        // (node, position): SetPosition
  kNodeSlotPlaceTopLeft = 3,        // (node, position): SetPositionTopLeft
  kNodeSlotPlaceTopRight = 4,       // (node, position): SetPositionTopRight
  kNodeSlotSetPosition = 5,         // (node, position)
  kNodeSlotSetPositionXYZ = 6,      // (node, x, y, z)
  kNodeSlotSetColourFromArray = 7,  // (node, rgb)
  kNodeSlotGetBoundsCentre = 9,     // (result, node)
  kNodeSlotSetSecondPrepare = 10,   // (node, value)
  kNodeSlotBeginEffectPass = 11,    // (node) -> 1 begun, 0 stale handles (RenderObjectC)
  kNodeSlotEndEffectPass = 12,      // (node) (RenderObjectC)
  kNodeSlotDrawRotated = 13,        // (node, a, b, c): drawn turned by its rotation (TextItemLabel)
  kNodeSlotGetScaledSize = 16,      // (result, node)
  kNodeSlotGetHalfExtent = 17,      // (result, node)
  kNodeSlotTransformCorners = 19,   // (node, corners)
  kNodeSlotSetExtraValues = 20,     // (node, a, b, c)
  kNodeSlotSetCornerColour = 21,    // (node, corner index, colour)
  kNodeSlotCount = 22,
};

// The 32-byte record that maps the game's 2-D coordinates to the screen: (point + offset) x scale,
// each part only while its flag is 1.
struct ScreenTransform {
  /*0x00*/ be<f32> scaleX;
  /*0x04*/ be<f32> scaleY;
  /*0x08*/ be<f32> offsetX;
  /*0x0C*/ be<f32> offsetY;
  /*0x10*/ be<u32> scaleFlag;
  /*0x14*/ be<u32> halvingFlag;  // 1: texture sizes are halved for texture rectangles
  /*0x18*/ be<u32> offsetFlag;
  /*0x1C*/ be<u32> spare;

  // Defaults, and the record becomes the current one.
  static u32 Construct(u32 record);
  // Clears the current-record word.
  static void Destruct(u32 record);
  static void EnableAll(u32 record);
};
GUEST_OFFSET(ScreenTransform, scaleFlag, 0x10);
GUEST_OFFSET(ScreenTransform, halvingFlag, 0x14);
GUEST_SIZE(ScreenTransform, 32);

extern guest::Global<be<u32>> CurrentScreenTransform;

// Defaults only: scales 1.0, everything else 0.
void InitFloatRecord32(u32 record);
void CopyMemory32(u32 destination, u32 source);
// 1 when the current record exists and its halving flag is 1.
bool ScreenTransformHalves();

struct RenderStateBase {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> pad_04[3];
  /*0x10*/ be<f32> position[4];
  /*0x20*/ be<f32> scale[4];
  /*0x30*/ be<s32> colour[4];  // red, green, blue, alpha, 0..255
  /*0x40*/ be<f32> pivot[4];
  /*0x50*/ be<f32> angles[4];
  /*0x60*/ Matrix44 matrix;   // rotation from angles, row 3 = position
  /*0xA0*/ be<u32> parent;    // a RenderStateBase whose matrix follows this one's, 0 = none
  /*0xA4*/ be<s32> layer;     // position z truncated
  /*0xA8*/ be<u32> drawFlags;
  /*0xAC*/ u8 tintA;
  /*0xAD*/ u8 tintB;
  /*0xAE*/ u8 blurMode;  // 0 none, 1 axis, 2 directional
  /*0xAF*/ u8 axisRadius;
  /*0xB0*/ u8 directionalRadius;
  /*0xB1*/ u8 blurAngle;
  /*0xB2*/ u8 pad_B2[2];
  /*0xB4*/ be<f32> stepLength;
  /*0xB8*/ be<u32> pad_B8[2];
  /*0xC0*/ be<f32> textureRect[4];  // left u, top v, right u, bottom v
  /*0xD0*/ be<f32> size[4];         // unscaled width, height, depth

  static u32 Construct(u32 node);
  static void Destruct(u32 node);
  static void DeletingDestructor(u32 node, u32 flags);
  static void SetRotation(u32 node, f32 x, f32 y, f32 z);
};
GUEST_OFFSET(RenderStateBase, position, 0x10);
GUEST_OFFSET(RenderStateBase, colour, 0x30);
GUEST_OFFSET(RenderStateBase, matrix, 0x60);
GUEST_OFFSET(RenderStateBase, parent, 0xA0);
GUEST_OFFSET(RenderStateBase, tintA, 0xAC);
GUEST_OFFSET(RenderStateBase, stepLength, 0xB4);
GUEST_OFFSET(RenderStateBase, textureRect, 0xC0);
GUEST_SIZE(RenderStateBase, 0xE0);

struct RenderItemBase {
  /*0x000*/ RenderStateBase base;
  /*0x0E0*/ be<f32> boundsMin[4];
  /*0x0F0*/ be<f32> boundsMax[4];
  /*0x100*/ be<u32> blendMode;
  /*0x104*/ be<u32> addressMode;
  /*0x108*/ be<s32> drawOption;
  /*0x10C*/ be<u32> blendEnable;
  /*0x110*/ be<u32> anchorMode;  // 0 centred on the pivot, 1 top-left, 2 top-right at the position
  /*0x114*/ be<u32> secondPrepare;
  /*0x118*/ be<u32> pad_118[2];

  static u32 Construct(u32 node);
  // Slots 2 (and 5), 3 and 4: the position, then the box from the half extent and the anchor.
  static void SetPosition(u32 node, u32 position);
  static void SetPositionTopLeft(u32 node, u32 position);
  static void SetPositionTopRight(u32 node, u32 position);
};
GUEST_OFFSET(RenderItemBase, boundsMin, 0x0E0);
GUEST_OFFSET(RenderItemBase, blendMode, 0x100);
GUEST_OFFSET(RenderItemBase, secondPrepare, 0x114);
GUEST_SIZE(RenderItemBase, 0x120);

// Four corners {x, y, z, w}: top-left, bottom-left, top-right, bottom-right.
struct CornerRecord {
  /*0x00*/ be<f32> corners[4][4];
};
GUEST_SIZE(CornerRecord, 64);
enum CornerIndex : u32 { kCornerTopLeft = 0, kCornerBottomLeft = 1, kCornerTopRight = 2, kCornerBottomRight = 3 };

// The base SetPosition: position and the matrix's translation row, layer = truncated z.
void StoreFourWordsAt16And144(u32 node, u32 position);
// Position (x, y, z, 1.0) and translation row; the box and anchor are left alone.
void SetPositionXYZ(u32 node, f32 x, f32 y, f32 z);
// (x, y, z, 1.0) through slot 5, so that a derived class's box follows.
void InvokeSlot5WithVector3(u32 node, f32 x, f32 y, f32 z);

// Operations of every render node class through its class table.
struct RenderNode {
  // (x, y, z, 1.0) through the first vector setter (slot 2, the centred placement) and the second
  // (slot 3, the top-left placement).
  static void SetVectorA(u32 node, f32 x, f32 y, f32 z);
  static void SetVectorB(u32 node, f32 x, f32 y, f32 z);
};
void SetColourRGB(u32 node, s32 red, s32 green, s32 blue);
void SetColourFromArray(u32 node, u32 rgb);
void GetScaledSize(u32 result, u32 node);
void GetHalfExtent(u32 result, u32 node);
void GetBoundsCentre(u32 result, u32 node);
void SetSecondPrepare(u32 node, u32 value);
// Slot 20 where a class has no extra values to take.
void IgnoreExtraValues(u32 node, f32 a, f32 b, f32 c);
// Slot 21 where a class has no corner colours.
void IgnoreCornerColour(u32 node, u32 corner, u32 colour);

// The passes the draw entry points run.
void ComputeItemCorners(u32 node, u32 corners);
void ComputePivotCorners(u32 node, u32 corners);
void AdjustCornersForScale(u32 node, u32 corners);
void TransformCorners(u32 node, u32 corners);

// Slots that return a vector take the result record first, then the node.
void CallNodeVectorSlot(u32 node, u32 slot, u32 result);

extern guest::ClassTable RenderStateBaseTable;
extern guest::ClassTable RenderItemBaseTable;

// The half factor H (pivot default, x factor of the half extent, box-centre factor), the y and z
// factors of the half extent, and the extent factor T of the corner-anchored setters.
extern guest::Constant<be<f32>> NodeHalfFactor;
extern guest::Constant<be<f32>> NodeHalfFactorY;
extern guest::Constant<be<f32>> NodeHalfFactorZ;
extern guest::Constant<be<f32>> NodeExtentFactor;

// Views of console memory as these objects.
inline RenderItemBase* RenderItemBaseAt(u32 address) { return guest::View<RenderItemBase>(address); }
inline RenderStateBase* RenderStateBaseAt(u32 address) { return guest::View<RenderStateBase>(address); }

}  // namespace game
