// The render node leaf classes. What sets them apart is what they draw with: each binds, when it
// is made, its effect (found by the class's effect name in the shader library) and its vertex
// declaration (found by the class's key, the address of its vertex-element array). The first node
// of a class that finds no declaration makes it, but only on the thread holding the renderer's
// device lock; ResolveSharedRenderResources makes them all at start-up so that nodes made on other
// threads find them. The textured classes hold one to four texture handles of the render-object
// table.
#pragma once

#include "game/render/handle_table.h"
#include "game/render/render_node.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Four colours of four s32 (red, green, blue, alpha), in corner-record order.
struct CornerColours {
  /*0x00*/ be<s32> corners[4][4];
};
GUEST_SIZE(CornerColours, 64);

struct RenderStateA {
  /*0x000*/ RenderItemBase base;

  static void Destruct(u32 node);
  static u32 DeletingDestructor(u32 node, u32 flags);
};
GUEST_SIZE(RenderStateA, 0x120);

struct NamedRenderResource {
  /*0x000*/ RenderStateA base;
  /*0x120*/ Handle effect;
  /*0x128*/ Handle vertexDeclaration;

  static u32 Construct(u32 node);
};
GUEST_OFFSET(NamedRenderResource, effect, 0x120);
GUEST_SIZE(NamedRenderResource, 0x130);

struct GradientRenderResource {
  /*0x000*/ RenderItemBase base;
  /*0x120*/ CornerColours cornerColour;
  /*0x160*/ Handle effect;
  /*0x168*/ Handle vertexDeclaration;

  static u32 Construct(u32 node);
};
GUEST_OFFSET(GradientRenderResource, cornerColour, 0x120);
GUEST_OFFSET(GradientRenderResource, effect, 0x160);
GUEST_SIZE(GradientRenderResource, 0x170);

struct RenderStateB {
  /*0x000*/ RenderItemBase base;
  /*0x120*/ Handle source;  // the bound resource
  /*0x128*/ Handle secondHandle;
  /*0x130*/ be<u32> flag;          // 1 after construction
  /*0x134*/ be<u32> savedCulling;  // BeginEffectPass keeps the entry culling state here
  /*0x138*/ be<u32> pad_138[2];

  static u32 Construct(u32 node);
  static void Destruct(u32 node);
  static u32 DeletingDestructor(u32 node, u32 flags);
};
GUEST_OFFSET(RenderStateB, source, 0x120);
GUEST_OFFSET(RenderStateB, savedCulling, 0x134);
GUEST_SIZE(RenderStateB, 0x140);

struct RenderObjectC {
  /*0x000*/ RenderStateB base;
  /*0x140*/ Handle effect;
  /*0x148*/ Handle vertexDeclaration;

  static u32 Construct(u32 node);
  // The plain constructor, then BindRenderResource with the handle at `resource`.
  static u32 ConstructWithResource(u32 node, u32 resource);
  // Command 9 on a copy of the effect handle, then culling back to savedCulling.
  static void EndEffectPass(u32 node);
  // In render_item_quads.cpp.
  static u32 BeginEffectPass(u32 node);
};
GUEST_OFFSET(RenderObjectC, effect, 0x140);
GUEST_SIZE(RenderObjectC, 336);

struct RenderStateE {
  /*0x000*/ RenderItemBase base;
  /*0x120*/ CornerColours cornerColour;
  /*0x160*/ Handle source;
  /*0x168*/ be<u32> words[2];

  static void Destruct(u32 node);
  static u32 DeletingDestructor(u32 node, u32 flags);
};
GUEST_OFFSET(RenderStateE, source, 0x160);
GUEST_SIZE(RenderStateE, 0x170);

struct GradientTextureObject {
  /*0x000*/ RenderStateE base;
  /*0x170*/ Handle effect;
  /*0x178*/ Handle vertexDeclaration;

  static u32 Construct(u32 node);
};
GUEST_OFFSET(GradientTextureObject, effect, 0x170);
GUEST_SIZE(GradientTextureObject, 0x180);

struct RenderStateF {
  /*0x000*/ RenderItemBase base;
  /*0x120*/ Handle textures[3];
  /*0x138*/ Handle effect;
  /*0x140*/ Handle vertexDeclaration;

  static u32 Construct(u32 node);
  static void Destruct(u32 node);
  static u32 DeletingDestructor(u32 node, u32 flags);
};
GUEST_OFFSET(RenderStateF, effect, 0x138);
GUEST_SIZE(RenderStateF, 0x148);

struct RenderStateG {
  /*0x000*/ RenderItemBase base;
  /*0x120*/ Handle textures[4];
  /*0x140*/ Handle effect;
  /*0x148*/ Handle vertexDeclaration;

  static u32 Construct(u32 node);
  static void Destruct(u32 node);
  static u32 DeletingDestructor(u32 node, u32 flags);
};
GUEST_OFFSET(RenderStateG, effect, 0x140);
GUEST_SIZE(RenderStateG, 0x150);

// The size words of a texture object of the render-object table: allocated width and height, then
// the used width and height.
struct TextureSizeWords {
  /*0x00*/ be<s32> allocatedWidth;
  /*0x04*/ be<s32> allocatedHeight;
  /*0x08*/ be<s32> usedWidth;
  /*0x0C*/ be<s32> usedHeight;
};
GUEST_SIZE(TextureSizeWords, 16);
inline constexpr u32 kTextureSizeWordsOffset = 0x24;
const TextureSizeWords* TextureSizes(u32 object);

// Corner colour i (0..3) of a node with corner colours (GradientRenderResource, RenderStateE and
// GradientTextureObject, all at the same place); other indices change nothing.
void SetCornerColour(u32 node, u32 corner, u32 colour);
void SetCornerAlpha(u32 node, u32 corner, s32 alpha);
void SetCornerColourRGBA(u32 node, u32 corner, s32 red, s32 green, s32 blue, s32 alpha);

// Handles are passed as the address of a Handle and copied.
void SetNodeTexture(u32 node, u32 texture);
void SetNodeTexture2(u32 node, u32 texture);
void SetNodeTexture3(u32 node, u32 texture);
void SetNodeTexture4(u32 node, u32 texture);
void SetNodeTextureRect(u32 node, s32 left, s32 top, s32 right, s32 bottom);
void ForwardToOwnerSlot1(u32 object);

// Stores the handle at `handle` as the node's source; when it resolves, the right u and bottom v
// of textureRect become used / allocated size and size x, y the used size (halved while the
// current ScreenTransform's halving flag is 1). A size of 0 leaves the rectangle as it was.
void BindRenderResource(u32 node, u32 handle);
// The same for a node of the RenderStateE shape (GradientTextureObject), whose source lies further on.
void BindRenderResourceB(u32 node, u32 handle);

// Makes the vertex declarations of keys 1, 3, 2, 4, 5, 6 and 7; nothing without a shader library.
void ResolveSharedRenderResources();

// Records the textured quad of a node of the RenderStateF/G shape (first texture handle) without
// touching render states or starting a pass.
void DrawTexturedQuad(u32 node, u32 corners, u32 colour);

// Effect names 1 (untextured classes) and 2 (textured classes).
inline constexpr char kUntexturedEffectName[] = "quadcolour";
inline constexpr char kTexturedEffectName[] = "quadtexture";

// The per-class effect-name buffers, filled once from the names above; bit i of the guard word
// is set once buffer i is filled (i as in EffectNameBuffers' order).
struct EffectNameBuffers {
  /*0x00*/ char names[6][16];  // named, gradient, filtered, blurred, three-texture, four-texture
};
GUEST_SIZE(EffectNameBuffers, 96);
extern guest::Global<EffectNameBuffers> NodeEffectNames;
extern guest::Global<be<u32>> NodeEffectNameGuard;

// Keys 1 to 7: the vertex-element arrays of the classes.
u32 VertexElementsKey(u32 key);

extern guest::ClassTable RenderStateATable;
extern guest::ClassTable NamedRenderResourceTable;
extern guest::ClassTable GradientRenderResourceTable;
extern guest::ClassTable RenderStateBTable;
extern guest::ClassTable RenderObjectCTable;
extern guest::ClassTable RenderStateETable;
extern guest::ClassTable GradientTextureObjectTable;
extern guest::ClassTable RenderStateFTable;
extern guest::ClassTable RenderStateGTable;

}  // namespace game
