#include "game/render/render_node_classes.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "console/sysapi/threads.h"
#include "game/core/heap.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_state_block.h"
#include "game/render/renderer.h"
#include "game/render/shader_library.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace gfx = console::graphics;

GUEST_GLOBAL(EffectNameBuffers, NodeEffectNames, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, NodeEffectNameGuard, guest::kDataSegment);

// The two effect names as constant texts of the program; the effect bundle names its effects so.
GUEST_DATA(char[sizeof(kUntexturedEffectName)], UntexturedEffectNameText, guest::kDataSegment, "quadcolour");
GUEST_DATA(char[sizeof(kTexturedEffectName)], TexturedEffectNameText, guest::kDataSegment, "quadtexture");

namespace {

using Elements = gfx::GfxVertexElement;
constexpr u8 kUsagePosition = 0, kUsageTexcoord = 5, kUsageColour = 10;
constexpr Elements E(u16 offset, gfx::ElementType type, u8 usage) {
  return {be<u16>(u16{0}), be<u16>(offset), be<u32>(static_cast<u32>(type)), 0, usage, 0, 0};
}
constexpr Elements kEnd{be<u16>(gfx::kElementEndStream), be<u16>(u16{0}), be<u32>(0u), 0, 0, 0, 0};
constexpr Elements kPosition = E(0, gfx::ElementType::kFloat3, kUsagePosition);
constexpr Elements kTexcoord = E(12, gfx::ElementType::kFloat2, kUsageTexcoord);

}  // namespace

// The vertex layouts the draw routines write, one array per class (the array's address is the
// class's key): {x, y, z} for the plain quad, {x, y, z, r, g, b, a} for the corner-colour quad,
// {x, y, z, u, v} for the filtered and the multi-texture quads, {x, y, z, u, v, r, g, b, a} for the
// blurred quad; key 7, the render stages' textured screen quad, is {x, y, z, u, v} as
// DrawTexturedQuad writes it.
using Elements2 = gfx::GfxVertexElement[2];
using Elements3 = gfx::GfxVertexElement[3];
using Elements4 = gfx::GfxVertexElement[4];
GUEST_CONST(Elements2, PlainQuadElements, guest::kDataSegment, {kPosition, kEnd});
GUEST_CONST(Elements3, CornerColourQuadElements, guest::kDataSegment,
            {kPosition, E(12, gfx::ElementType::kFloat4, kUsageColour), kEnd});
GUEST_CONST(Elements3, FilteredQuadElements, guest::kDataSegment, {kPosition, kTexcoord, kEnd});
GUEST_CONST(Elements4, BlurredQuadElements, guest::kDataSegment,
            {kPosition, kTexcoord, E(20, gfx::ElementType::kFloat4, kUsageColour), kEnd});
GUEST_CONST(Elements3, ThreeTextureQuadElements, guest::kDataSegment, {kPosition, kTexcoord, kEnd});
GUEST_CONST(Elements3, FourTextureQuadElements, guest::kDataSegment, {kPosition, kTexcoord, kEnd});
GUEST_CONST(Elements3, StageTexturedQuadElements, guest::kDataSegment, {kPosition, kTexcoord, kEnd});

u32 VertexElementsKey(u32 key) {
  switch (key) {
    case 1: return PlainQuadElements.address();
    case 2: return CornerColourQuadElements.address();
    case 3: return FilteredQuadElements.address();
    case 4: return BlurredQuadElements.address();
    case 5: return ThreeTextureQuadElements.address();
    case 6: return FourTextureQuadElements.address();
    case 7: return StageTexturedQuadElements.address();
    default: return 0;
  }
}

namespace {

enum NameBuffer : u32 { kNamedBuffer, kGradientBuffer, kFilteredBuffer, kBlurredBuffer, kThreeBuffer, kFourBuffer };

// Nodes are made on several threads; the first of a class fills its buffer, under this lock.
std::mutex nameMutex;

u32 NameBufferAddress(u32 buffer) { return NodeEffectNames.address() + 16 * buffer; }

// The guard word, read and written whole: its bit is published (release) only after the name is
// in its buffer, so a node that sees the bit needs no lock (every node after a class's first).
std::atomic_ref<u32> GuardWord() { return std::atomic_ref<u32>(*reinterpret_cast<u32*>(NodeEffectNameGuard.ptr())); }

u32 FilledName(u32 buffer, u32 text) {
  const u32 bit = 1u << buffer;
  if ((__builtin_bswap32(GuardWord().load(std::memory_order_acquire)) & bit) != 0) return NameBufferAddress(buffer);
  std::lock_guard lock(nameMutex);
  const u32 guard = __builtin_bswap32(GuardWord().load(std::memory_order_relaxed));
  if ((guard & bit) == 0) {
    CopyName16(NameBufferAddress(buffer), text);
    GuardWord().store(__builtin_bswap32(guard | bit), std::memory_order_release);
  }
  return NameBufferAddress(buffer);
}

bool HoldsDeviceLock() {
  const u32 renderer = *RendererInstance;
  if (renderer == 0) return false;
  const u64 owner = RelaxedLoad(guest::View<Renderer>(renderer)->ownerThread);
  return owner != 0 && owner == u64{console::sysapi::GetCurrentThreadId()};
}

// Finds the class's effect by name and its vertex declaration by key, making the declaration when
// it is missing and this thread holds the device lock.
void BindClassHandles(u32 effect, u32 declaration, u32 buffer, u32 text, u32 key) {
  const u32 name = FilledName(buffer, text);
  const u32 library = *ShaderLibraryInstance;
  if (library == 0) return;
  HandleList::FindByName(effect, library + offsetof(ShaderLibrary, effects), name);
  const u32 elements = VertexElementsKey(key);
  HandleList::FindByKey(declaration, library, elements);
  Handle::RefreshKeyed(declaration);
  if (guest::View<Handle>(declaration)->object == 0 && HoldsDeviceLock()) {
    ShaderLibrary::AddVertexDeclaration(library, elements);
    HandleList::FindByKey(declaration, library, elements);
  }
}

void CopyColourToCorners(u32 node, u32 cornerColours) {
  for (u32 i = 0; i < 4; ++i) {
    std::memmove(guest::HostAddress(cornerColours + 16 * i), guest::HostAddress(node + offsetof(RenderStateBase, colour)),
                 16);
  }
}

u32 Free(u32 node, u32 flags) {
  if (flags & 1) FreeHeapBlock(node, 1);
  return node;
}

template <typename T>
T* V(u32 node) {
  return guest::View<T>(node);
}

// Texture sizes, halved while the current screen transform asks for it.
TextureSizeWords HalvedSizes(u32 object) {
  TextureSizeWords s = *TextureSizes(object);
  if (ScreenTransformHalves()) {
    s.allocatedWidth = static_cast<s32>(s.allocatedWidth) >> 1;
    s.allocatedHeight = static_cast<s32>(s.allocatedHeight) >> 1;
    s.usedWidth = static_cast<s32>(s.usedWidth) >> 1;
    s.usedHeight = static_cast<s32>(s.usedHeight) >> 1;
  }
  return s;
}

// A copy of the handle at `handle`, resolved through the render-object table.
u32 ResolvedCopy(guest::StackFrame& frame, u32 handle) {
  const u32 copy = frame.Alloc(sizeof(Handle));
  std::memmove(guest::HostAddress(copy), guest::HostAddress(handle), sizeof(Handle));
  HandleTable::Resolve(copy);
  return copy;
}

}  // namespace

void Handle::RefreshKeyed(u32 handle) {
  Handle* h = guest::View<Handle>(handle);
  h->object = *VertexDeclarationHandles != 0 ? HandleTable::Lookup(*VertexDeclarationHandles, h->id) : 0u;
}

const TextureSizeWords* TextureSizes(u32 object) {
  return guest::View<TextureSizeWords>(object + kTextureSizeWordsOffset);
}

// --- destructors ---

void RenderStateA::Destruct(u32 node) {
  V<RenderStateBase>(node)->classTable = RenderStateATable.address();
  RenderStateBase::Destruct(node);
}
u32 RenderStateA::DeletingDestructor(u32 node, u32 flags) {
  Destruct(node);
  return Free(node, flags);
}

void RenderStateB::Destruct(u32 node) {
  V<RenderStateBase>(node)->classTable = RenderStateBTable.address();
  RenderStateBase::Destruct(node);
}
u32 RenderStateB::DeletingDestructor(u32 node, u32 flags) {
  Destruct(node);
  return Free(node, flags);
}

void RenderStateE::Destruct(u32 node) {
  V<RenderStateBase>(node)->classTable = RenderStateETable.address();
  RenderStateBase::Destruct(node);
}
u32 RenderStateE::DeletingDestructor(u32 node, u32 flags) {
  Destruct(node);
  return Free(node, flags);
}

void RenderStateF::Destruct(u32 node) {
  V<RenderStateBase>(node)->classTable = RenderStateFTable.address();
  RenderStateBase::Destruct(node);
}
u32 RenderStateF::DeletingDestructor(u32 node, u32 flags) {
  Destruct(node);
  return Free(node, flags);
}

void RenderStateG::Destruct(u32 node) {
  V<RenderStateBase>(node)->classTable = RenderStateGTable.address();
  RenderStateBase::Destruct(node);
}
u32 RenderStateG::DeletingDestructor(u32 node, u32 flags) {
  Destruct(node);
  return Free(node, flags);
}

// --- constructors ---

u32 NamedRenderResource::Construct(u32 node) {
  RenderItemBase::Construct(node);
  V<RenderStateBase>(node)->classTable = NamedRenderResourceTable.address();
  Handle::Clear(node + offsetof(NamedRenderResource, effect));
  Handle::Clear(node + offsetof(NamedRenderResource, vertexDeclaration));
  BindClassHandles(node + offsetof(NamedRenderResource, effect), node + offsetof(NamedRenderResource, vertexDeclaration),
                   kNamedBuffer, UntexturedEffectNameText.address(), 1);
  return node;
}

u32 GradientRenderResource::Construct(u32 node) {
  RenderItemBase::Construct(node);
  V<RenderStateBase>(node)->classTable = GradientRenderResourceTable.address();
  Handle::Clear(node + offsetof(GradientRenderResource, effect));
  Handle::Clear(node + offsetof(GradientRenderResource, vertexDeclaration));
  BindClassHandles(node + offsetof(GradientRenderResource, effect),
                   node + offsetof(GradientRenderResource, vertexDeclaration), kGradientBuffer,
                   UntexturedEffectNameText.address(), 2);
  CopyColourToCorners(node, node + offsetof(GradientRenderResource, cornerColour));
  return node;
}

u32 RenderStateB::Construct(u32 node) {
  RenderItemBase::Construct(node);
  V<RenderStateBase>(node)->classTable = RenderStateBTable.address();
  Handle::Clear(node + offsetof(RenderStateB, source));
  Handle::Clear(node + offsetof(RenderStateB, secondHandle));
  V<RenderStateB>(node)->flag = 1;
  V<RenderStateB>(node)->savedCulling = 0;
  return node;
}

u32 RenderObjectC::Construct(u32 node) {
  RenderStateB::Construct(node);
  V<RenderStateBase>(node)->classTable = RenderObjectCTable.address();
  Handle::Clear(node + offsetof(RenderObjectC, effect));
  Handle::Clear(node + offsetof(RenderObjectC, vertexDeclaration));
  BindClassHandles(node + offsetof(RenderObjectC, effect), node + offsetof(RenderObjectC, vertexDeclaration),
                   kFilteredBuffer, TexturedEffectNameText.address(), 3);
  return node;
}

u32 RenderObjectC::ConstructWithResource(u32 node, u32 resource) {
  Construct(node);
  BindRenderResource(node, resource);
  return node;
}

u32 GradientTextureObject::Construct(u32 node) {
  RenderItemBase::Construct(node);
  V<RenderStateBase>(node)->classTable = RenderStateETable.address();
  Handle::Clear(node + offsetof(RenderStateE, source));
  V<RenderStateBase>(node)->classTable = GradientTextureObjectTable.address();
  Handle::Clear(node + offsetof(GradientTextureObject, effect));
  Handle::Clear(node + offsetof(GradientTextureObject, vertexDeclaration));
  BindClassHandles(node + offsetof(GradientTextureObject, effect),
                   node + offsetof(GradientTextureObject, vertexDeclaration), kBlurredBuffer,
                   TexturedEffectNameText.address(), 4);
  CopyColourToCorners(node, node + offsetof(RenderStateE, cornerColour));
  return node;
}

u32 RenderStateF::Construct(u32 node) {
  RenderItemBase::Construct(node);
  V<RenderStateBase>(node)->classTable = RenderStateFTable.address();
  Handle::Clear(node + offsetof(RenderStateF, effect));
  Handle::Clear(node + offsetof(RenderStateF, vertexDeclaration));
  BindClassHandles(node + offsetof(RenderStateF, effect), node + offsetof(RenderStateF, vertexDeclaration),
                   kThreeBuffer, TexturedEffectNameText.address(), 5);
  return node;
}

u32 RenderStateG::Construct(u32 node) {
  RenderItemBase::Construct(node);
  V<RenderStateBase>(node)->classTable = RenderStateGTable.address();
  Handle::Clear(node + offsetof(RenderStateG, textures));
  Handle::Clear(node + offsetof(RenderStateG, effect));
  Handle::Clear(node + offsetof(RenderStateG, vertexDeclaration));
  BindClassHandles(node + offsetof(RenderStateG, effect), node + offsetof(RenderStateG, vertexDeclaration),
                   kFourBuffer, TexturedEffectNameText.address(), 6);
  return node;
}

// --- setters ---

void SetCornerColour(u32 node, u32 corner, u32 colour) {
  if (corner >= 4) return;
  std::memmove(guest::HostAddress(node + offsetof(GradientRenderResource, cornerColour) + 16 * corner),
               guest::HostAddress(colour), 16);
}

void SetCornerAlpha(u32 node, u32 corner, s32 alpha) {
  if (corner >= 4) return;
  V<GradientRenderResource>(node)->cornerColour.corners[corner][3] = alpha;
}

void SetCornerColourRGBA(u32 node, u32 corner, s32 red, s32 green, s32 blue, s32 alpha) {
  if (corner >= 4) return;
  be<s32>* c = V<GradientRenderResource>(node)->cornerColour.corners[corner];
  c[0] = red;
  c[1] = green;
  c[2] = blue;
  c[3] = alpha;
}

namespace {
void StoreTextureHandle(u32 node, u32 index, u32 texture) {
  std::memmove(guest::HostAddress(node + offsetof(RenderStateG, textures) + sizeof(Handle) * index),
               guest::HostAddress(texture), sizeof(Handle));
}
}  // namespace

void SetNodeTexture2(u32 node, u32 texture) { StoreTextureHandle(node, 1, texture); }
void SetNodeTexture3(u32 node, u32 texture) { StoreTextureHandle(node, 2, texture); }
void SetNodeTexture4(u32 node, u32 texture) { StoreTextureHandle(node, 3, texture); }

void SetNodeTexture(u32 node, u32 texture) {
  StoreTextureHandle(node, 0, texture);
  guest::StackFrame frame;
  const u32 copy = ResolvedCopy(frame, node + offsetof(RenderStateG, textures));
  const u32 object = guest::View<Handle>(copy)->object;
  if (object == 0) return;
  const TextureSizeWords s = HalvedSizes(object);
  // A texture of no width or height gives no ratio; the rectangle stays.
  if (s.allocatedWidth == 0 || s.allocatedHeight == 0) return;
  RenderStateBase* n = V<RenderStateBase>(node);
  n->textureRect[2] = static_cast<f32>(static_cast<s32>(s.usedWidth)) / static_cast<f32>(static_cast<s32>(s.allocatedWidth));
  n->textureRect[3] =
      static_cast<f32>(static_cast<s32>(s.usedHeight)) / static_cast<f32>(static_cast<s32>(s.allocatedHeight));
}

void SetNodeTextureRect(u32 node, s32 left, s32 top, s32 right, s32 bottom) {
  guest::StackFrame frame;
  const u32 copy = ResolvedCopy(frame, node + offsetof(RenderStateG, textures));
  const u32 object = guest::View<Handle>(copy)->object;
  if (object == 0) return;
  const TextureSizeWords s = HalvedSizes(object);
  if (s.allocatedWidth == 0 || s.allocatedHeight == 0) return;
  const f32 w = static_cast<f32>(static_cast<s32>(s.allocatedWidth));
  const f32 h = static_cast<f32>(static_cast<s32>(s.allocatedHeight));
  RenderStateBase* n = V<RenderStateBase>(node);
  n->textureRect[0] = static_cast<f32>(left) / w;
  n->textureRect[1] = static_cast<f32>(top) / h;
  n->textureRect[2] = static_cast<f32>(right) / w;
  n->textureRect[3] = static_cast<f32>(bottom) / h;
}

void ForwardToOwnerSlot1(u32 object) { guest::CallVirtual<void>(object, kNodeSlotDraw); }

namespace {
// Stores the handle at `handle` in the node's source field at `sourceOffset`, then takes over the
// texture's used size and its share of the allocated size.
void BindSourceHandle(u32 node, u32 sourceOffset, u32 handle) {
  const u32 source = node + sourceOffset;
  std::memmove(guest::HostAddress(source), guest::HostAddress(handle), sizeof(Handle));
  guest::StackFrame frame;
  const u32 copy = ResolvedCopy(frame, source);
  const u32 object = guest::View<Handle>(copy)->object;
  if (object == 0) return;
  const TextureSizeWords s = HalvedSizes(object);
  RenderStateBase* n = V<RenderStateBase>(node);
  const f32 usedWidth = static_cast<f32>(static_cast<s32>(s.usedWidth));
  const f32 usedHeight = static_cast<f32>(static_cast<s32>(s.usedHeight));
  n->size[0] = usedWidth;
  n->size[1] = usedHeight;
  // A resource of no full width or height gives no ratio; the rectangle stays.
  if (s.allocatedWidth == 0 || s.allocatedHeight == 0) return;
  n->textureRect[2] = usedWidth / static_cast<f32>(static_cast<s32>(s.allocatedWidth));
  n->textureRect[3] = usedHeight / static_cast<f32>(static_cast<s32>(s.allocatedHeight));
}
}  // namespace

void BindRenderResource(u32 node, u32 handle) { BindSourceHandle(node, offsetof(RenderStateB, source), handle); }

void BindRenderResourceB(u32 node, u32 handle) { BindSourceHandle(node, offsetof(RenderStateE, source), handle); }

void ResolveSharedRenderResources() {
  const u32 library = *ShaderLibraryInstance;
  if (library == 0) return;
  for (u32 key : {1u, 3u, 2u, 4u, 5u, 6u, 7u}) ShaderLibrary::AddVertexDeclaration(library, VertexElementsKey(key));
}

void RenderObjectC::EndEffectPass(u32 node) {
  guest::StackFrame frame;
  const u32 effect = frame.Alloc(sizeof(Handle));
  std::memmove(guest::HostAddress(effect), guest::HostAddress(node + offsetof(RenderObjectC, effect)), sizeof(Handle));
  RenderCommandQueue::Push9(0, effect);
  SetRenderState8(*RenderStateBlockInstance, V<RenderStateB>(node)->savedCulling);
}

void DrawTexturedQuad(u32 node, u32 corners, u32 colour) {
  guest::StackFrame frame;
  const u32 texture = ResolvedCopy(frame, node + offsetof(RenderStateG, textures));
  if (guest::View<Handle>(texture)->object == 0) return;
  RenderCommandQueue::Push34(0, texture, 0);
  const u32 constant = frame.Alloc(16);
  WriteColourConstant(constant, colour);
  RenderCommandQueue::Push19(0, 1, constant, 1);
  const f32 z = QuadDepth(corners);
  const u32 vertices = frame.Alloc(80);
  WriteTexturedVertices(vertices, corners, z, node + offsetof(RenderStateBase, textureRect), 20, 0);
  RenderCommandQueue::Push18(0, gfx::kPrimitiveQuadList, 4, 20, vertices);
}

GUEST_FUNCTION_AUTO(RenderStateA::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderStateB::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderStateE::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderStateF::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderStateG::DeletingDestructor);
GUEST_FUNCTION_AUTO(SetCornerColour);
GUEST_FUNCTION_AUTO(RenderObjectC::BeginEffectPass);
GUEST_FUNCTION_AUTO(RenderObjectC::EndEffectPass);

// The item base's table, each class with its destructor, its draw entry point and what it adds. The
// classes between the item base and the leaves draw nothing of their own.
GUEST_CLASS_TABLE_DERIVED(RenderStateATable, RenderItemBaseTable, kNodeSlotCount,
                          {{kNodeSlotDeletingDestructor, RenderStateA::DeletingDestructor}});
GUEST_CLASS_TABLE_DERIVED(NamedRenderResourceTable, RenderStateATable, kNodeSlotCount,
                          {{kNodeSlotDraw, DrawRenderItem}});
GUEST_CLASS_TABLE_DERIVED(GradientRenderResourceTable, RenderItemBaseTable, kNodeSlotCount,
                          {{kNodeSlotDeletingDestructor, RenderStateA::DeletingDestructor},
                           {kNodeSlotDraw, DrawRenderItemAlt},
                           {kNodeSlotSetCornerColour, SetCornerColour}});
GUEST_CLASS_TABLE_DERIVED(RenderStateBTable, RenderItemBaseTable, kNodeSlotCount,
                          {{kNodeSlotDeletingDestructor, RenderStateB::DeletingDestructor}});
GUEST_CLASS_TABLE_DERIVED(RenderObjectCTable, RenderStateBTable, kNodeSlotCount,
                          {{kNodeSlotDraw, DrawRenderItemVirtual},
                           {kNodeSlotBeginEffectPass, RenderObjectC::BeginEffectPass},
                           {kNodeSlotEndEffectPass, RenderObjectC::EndEffectPass}});
GUEST_CLASS_TABLE_DERIVED(RenderStateETable, RenderItemBaseTable, kNodeSlotCount,
                          {{kNodeSlotDeletingDestructor, RenderStateE::DeletingDestructor},
                           {kNodeSlotSetCornerColour, SetCornerColour}});
GUEST_CLASS_TABLE_DERIVED(GradientTextureObjectTable, RenderStateETable, kNodeSlotCount,
                          {{kNodeSlotDraw, DrawBlurredItem}});
GUEST_CLASS_TABLE_DERIVED(RenderStateFTable, RenderItemBaseTable, kNodeSlotCount,
                          {{kNodeSlotDeletingDestructor, RenderStateF::DeletingDestructor},
                           {kNodeSlotDraw, DrawThreeTextureItem}});
GUEST_CLASS_TABLE_DERIVED(RenderStateGTable, RenderItemBaseTable, kNodeSlotCount,
                          {{kNodeSlotDeletingDestructor, RenderStateG::DeletingDestructor},
                           {kNodeSlotDraw, DrawFourTextureItem}});

}  // namespace game
