#include "game/render/render_node.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "game/app/engine_services.h"
#include "game/render/render_node_classes.h"
#include "game/render/render_node_test_support.h"
#include "game/render/renderer.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/cpu/thread_state.h"
#include "runtime/kernel/kernel_thread.h"

namespace game {
namespace {

using render_testing::RenderNodeTest;

using Box = std::array<f32, 6>;  // min x, y, z, max x, y, z

RenderItemBase* Item(u32 node) { return guest::View<RenderItemBase>(node); }
Box BoxOf(u32 node) {
  const RenderItemBase* n = Item(node);
  return {n->boundsMin[0], n->boundsMin[1], n->boundsMin[2], n->boundsMax[0], n->boundsMax[1], n->boundsMax[2]};
}
std::array<f32, 2> CornerXY(u32 corners, u32 i) {
  return {guest::LoadF32(corners + 16 * i), guest::LoadF32(corners + 16 * i + 4)};
}
using Corners = std::array<std::array<f32, 2>, 4>;
Corners CornersOf(u32 corners) {
  return {CornerXY(corners, 0), CornerXY(corners, 1), CornerXY(corners, 2), CornerXY(corners, 3)};
}

// The vector setters of a recording node class: which slot got which vector, at which address.
struct VectorCall {
  u32 slot;
  u32 node;
  u32 vector;
  std::array<f32, 4> value;
};
std::vector<VectorCall> vectorCalls;
template <u32 Slot>
void RecordVector(u32 node, u32 vector) {
  vectorCalls.push_back({Slot, node, vector,
                         {guest::LoadF32(vector), guest::LoadF32(vector + 4), guest::LoadF32(vector + 8),
                          guest::LoadF32(vector + 12)}});
}
GUEST_FUNCTION_AUTO(RecordVector<kNodeSlotPlaceCentred>);
GUEST_FUNCTION_AUTO(RecordVector<kNodeSlotPlaceTopLeft>);
GUEST_FUNCTION_AUTO(RecordVector<kNodeSlotPlaceTopRight>);
GUEST_FUNCTION_AUTO(RecordVector<kNodeSlotSetPosition>);
GUEST_CLASS_TABLE_DERIVED(VectorRecordingNodeTable, RenderItemBaseTable, kNodeSlotCount,
                          {{kNodeSlotPlaceCentred, RecordVector<kNodeSlotPlaceCentred>},
                           {kNodeSlotPlaceTopLeft, RecordVector<kNodeSlotPlaceTopLeft>},
                           {kNodeSlotPlaceTopRight, RecordVector<kNodeSlotPlaceTopRight>},
                           {kNodeSlotSetPosition, RecordVector<kNodeSlotSetPosition>}});

class RenderNodePassTest : public RenderNodeTest {
 protected:
  // A RenderItemBase of the given unscaled size.
  static u32 MakeItem(f32 width, f32 height, f32 depth = 0.0f) {
    const u32 node = RenderItemBase::Construct(OperatorNew(sizeof(RenderItemBase)));
    guest::View<RenderStateBase>(node)->size[0] = width;
    guest::View<RenderStateBase>(node)->size[1] = height;
    guest::View<RenderStateBase>(node)->size[2] = depth;
    return node;
  }
  static u32 NewCorners() { return OperatorNew(sizeof(CornerRecord)); }
};

TEST_F(RenderNodePassTest, AnchoredSettersSetTheBoxLayerAndAnchor) {
  struct Case {
    u32 slot;
    Box box;
    u32 anchor;
    f32 minW;  // the box's fourth component after the setter
  };
  // Half extent (4, 3, 0) from a size of (8, 6, 0) and H = Hy = Hz = 0.5; T = 2.
  const std::vector<Case> cases = {
      {kNodeSlotPlaceCentred, {6, 17, 5, 14, 23, 5}, 0, 1.0f},
      {kNodeSlotSetPosition, {6, 17, 5, 14, 23, 5}, 0, 1.0f},
      {kNodeSlotPlaceTopLeft, {10, 20, 5, 18, 26, 5}, 1, 1.0f},
      // The top-right box keeps z flat and leaves the fourth components alone.
      {kNodeSlotPlaceTopRight, {2, 20, 5, 10, 26, 5}, 2, 7.0f},
  };
  for (const Case& c : cases) {
    const u32 node = MakeItem(8, 6);
    Item(node)->boundsMin[3] = 7.0f;
    guest::CallVirtual<void>(node, c.slot, Vector(10, 20, 5.0f, 1));
    EXPECT_EQ(BoxOf(node), c.box) << c.slot;
    EXPECT_EQ(Item(node)->anchorMode, c.anchor) << c.slot;
    EXPECT_EQ(Item(node)->boundsMin[3], c.minW) << c.slot;
    EXPECT_EQ(Item(node)->base.layer, 5) << c.slot;
    EXPECT_EQ(Item(node)->base.matrix.m[3][0], 10.0f);
    EXPECT_EQ(Item(node)->base.matrix.m[3][1], 20.0f);
  }
  // The layer truncates toward zero.
  const u32 node = MakeItem(8, 6);
  guest::CallVirtual<void>(node, kNodeSlotSetPosition, Vector(0, 0, 2.9f, 1));
  EXPECT_EQ(Item(node)->base.layer, 2);
  guest::CallVirtual<void>(node, kNodeSlotSetPosition, Vector(0, 0, -2.9f, 1));
  EXPECT_EQ(Item(node)->base.layer, -2);
}

TEST_F(RenderNodePassTest, SetPositionXYZLeavesTheBoxWhileSlotFiveThroughTheVectorFormUpdatesIt) {
  const u32 node = MakeItem(8, 6);
  guest::CallVirtual<void>(node, kNodeSlotPlaceTopRight, Vector(10, 20, 5, 1));
  const Box before = BoxOf(node);
  SetPositionXYZ(node, 50, 60, 3.5f);
  EXPECT_EQ(BoxOf(node), before);
  EXPECT_EQ(Item(node)->anchorMode, 2u);
  EXPECT_EQ(Item(node)->base.position[0], 50.0f);
  EXPECT_EQ(Item(node)->base.position[3], 1.0f);
  EXPECT_EQ(Item(node)->base.matrix.m[3][1], 60.0f);
  EXPECT_EQ(Item(node)->base.layer, 3);
  InvokeSlot5WithVector3(node, 10, 20, 5);
  EXPECT_EQ(BoxOf(node), (Box{6, 17, 5, 14, 23, 5}));
  EXPECT_EQ(Item(node)->anchorMode, 0u);
}

TEST_F(RenderNodePassTest, VectorSettersPassXYZOneOnTheConsoleStackToTheirSlot) {
  const u32 node = MakeItem(8, 6);
  Item(node)->base.classTable = VectorRecordingNodeTable.address();
  const struct {
    void (*set)(u32, f32, f32, f32);
    u32 slot;
  } cases[] = {{RenderNode::SetVectorA, kNodeSlotPlaceCentred},
               {RenderNode::SetVectorB, kNodeSlotPlaceTopLeft},
               {InvokeSlot5WithVector3, kNodeSlotSetPosition}};
  const guest::ThreadState& thread = guest::CurrentThreadState();
  for (const auto& c : cases) {
    vectorCalls.clear();
    const u32 stackPointer = static_cast<u32>(thread.context.r[1]);
    c.set(node, 1.5f, -2, 3);
    ASSERT_EQ(vectorCalls.size(), 1u) << c.slot;
    EXPECT_EQ(vectorCalls[0].slot, c.slot);
    EXPECT_EQ(vectorCalls[0].node, node);
    EXPECT_EQ(vectorCalls[0].value, (std::array<f32, 4>{1.5f, -2, 3, 1}));
    EXPECT_GE(vectorCalls[0].vector, thread.stack_base) << c.slot;
    EXPECT_LE(vectorCalls[0].vector + 16, stackPointer) << "below the caller's frame";
    EXPECT_EQ(static_cast<u32>(thread.context.r[1]), stackPointer) << "the frame is given back";
  }
}

TEST_F(RenderNodePassTest, BoxCentreColourAndRotationSetters) {
  const u32 node = MakeItem(8, 6);
  const u32 centre = OperatorNew(16);
  // The centred box's centre is the position; the top-left box's lies half an extent further.
  guest::CallVirtual<void>(node, kNodeSlotPlaceCentred, Vector(10, 20, 5, 1));
  CallNodeVectorSlot(node, kNodeSlotGetBoundsCentre, centre);
  EXPECT_EQ((std::array<f32, 4>{guest::LoadF32(centre), guest::LoadF32(centre + 4), guest::LoadF32(centre + 8),
                                guest::LoadF32(centre + 12)}),
            (std::array<f32, 4>{10, 20, 5, 1}));
  guest::CallVirtual<void>(node, kNodeSlotPlaceTopLeft, Vector(10, 20, 5, 1));
  CallNodeVectorSlot(node, kNodeSlotGetBoundsCentre, centre);
  EXPECT_EQ(guest::LoadF32(centre), 14.0f);
  EXPECT_EQ(guest::LoadF32(centre + 4), 23.0f);

  const u32 rgb = OperatorNew(12);
  for (u32 i = 0; i < 3; ++i) guest::Store32(rgb + 4 * i, static_cast<u32>(-5 + static_cast<s32>(i)));
  guest::CallVirtual<void>(node, kNodeSlotSetColourFromArray, rgb);
  const RenderStateBase* s = guest::View<RenderStateBase>(node);
  EXPECT_EQ((std::array<s32, 4>{s->colour[0], s->colour[1], s->colour[2], s->colour[3]}),
            (std::array<s32, 4>{-5, -4, -3, 255}));
  SetColourRGB(node, 1, 2, 3);
  EXPECT_EQ((std::array<s32, 4>{s->colour[0], s->colour[1], s->colour[2], s->colour[3]}),
            (std::array<s32, 4>{1, 2, 3, 255}));

  // A quarter turn about z keeps the position as the translation row.
  RenderStateBase::SetRotation(node, 0.0f, 0.0f, 1.5707964f);
  EXPECT_EQ(s->angles[3], 1.0f);
  EXPECT_EQ(s->matrix.m[3][0], 10.0f);
  EXPECT_EQ(s->matrix.m[3][2], 5.0f);
  EXPECT_NEAR(s->matrix.m[0][1], 1.0f, 1e-6f);
  guest::CallVirtual<void>(node, kNodeSlotSetSecondPrepare, 3u);
  EXPECT_EQ(Item(node)->secondPrepare, 3u);
}

TEST_F(RenderNodePassTest, CornerPassAndScaleAdjustmentPerAnchor) {
  struct Case {
    u32 anchor;
    Corners before, after;  // TL, BL, TR, BR
  };
  // Scale (2, 2), size (10, 8).
  const std::vector<Case> cases = {
      {1, {{{0, 0}, {0, 16}, {20, 0}, {20, 16}}}, {{{-10, -8}, {-10, 8}, {10, -8}, {10, 8}}}},
      {2, {{{-20, 0}, {-20, 16}, {0, 0}, {0, 16}}}, {{{-10, -8}, {-10, 8}, {10, -8}, {10, 8}}}},
      // Centred on the pivot (0.5, 0.5); no adjustment.
      {0, {{{-10, -8}, {-10, 8}, {10, -8}, {10, 8}}}, {{{-10, -8}, {-10, 8}, {10, -8}, {10, 8}}}},
  };
  for (const Case& c : cases) {
    const u32 node = MakeItem(10, 8);
    guest::View<RenderStateBase>(node)->scale[0] = 2.0f;
    guest::View<RenderStateBase>(node)->scale[1] = 2.0f;
    Item(node)->anchorMode = c.anchor;
    guest::View<RenderStateBase>(node)->layer = 4;
    const u32 corners = NewCorners();
    ComputeItemCorners(node, corners);
    EXPECT_EQ(CornersOf(corners), c.before) << c.anchor;
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(guest::LoadF32(corners + 16 * i + 8), 4.0f);
      EXPECT_EQ(guest::LoadF32(corners + 16 * i + 12), 1.0f);
    }
    AdjustCornersForScale(node, corners);
    EXPECT_EQ(CornersOf(corners), c.after) << c.anchor;
  }
  // A new node drawn without any setter: every corner at 0, layer 0.
  const u32 fresh = RenderItemBase::Construct(OperatorNew(sizeof(RenderItemBase)));
  const u32 corners = NewCorners();
  ComputeItemCorners(fresh, corners);
  EXPECT_EQ(CornersOf(corners), (Corners{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}));
  EXPECT_EQ(guest::View<RenderStateBase>(fresh)->layer, 0);
}

TEST_F(RenderNodePassTest, TransformTakesOnlyTheParentsOwnMatrixThenOffsetBeforeScale) {
  const u32 grandparent = MakeItem(0, 0);
  const u32 parent = MakeItem(0, 0);
  const u32 node = MakeItem(0, 0);
  SetPositionXYZ(grandparent, 1000, 0, 0);
  SetPositionXYZ(parent, 100, 0, 0);
  guest::View<RenderStateBase>(parent)->parent = grandparent;
  guest::View<RenderStateBase>(node)->parent = parent;
  SetPositionXYZ(node, 1, 1, 0);
  const u32 corners = NewCorners();
  std::memset(guest::HostAddress(corners), 0, 64);
  for (u32 i = 0; i < 4; ++i) guest::StoreF32(corners + 16 * i + 12, 1.0f);

  // Without a screen transform only the matrices apply.
  ASSERT_EQ(*CurrentScreenTransform, 0u);
  TransformCorners(node, corners);
  EXPECT_EQ(CornerXY(corners, 0), (std::array<f32, 2>{101, 1}));

  const u32 record = ScreenTransform::Construct(OperatorNew(sizeof(ScreenTransform)));
  EXPECT_EQ(*CurrentScreenTransform, record);
  ScreenTransform* t = guest::View<ScreenTransform>(record);
  t->offsetX = 5;
  t->offsetY = 5;
  t->scaleX = 2;
  t->scaleY = 2;
  struct Case {
    u32 scaleFlag, offsetFlag;
    std::array<f32, 2> result;
  };
  // From (1, 1); a flag counts only when it is exactly 1.
  for (const Case& c : std::vector<Case>{{1, 1, {12, 12}}, {1, 0, {2, 2}}, {0, 1, {6, 6}}, {2, 2, {1, 1}}}) {
    t->scaleFlag = c.scaleFlag;
    t->offsetFlag = c.offsetFlag;
    const u32 one = MakeItem(0, 0);
    SetPositionXYZ(one, 1, 1, 0);
    std::memset(guest::HostAddress(corners), 0, 64);
    for (u32 i = 0; i < 4; ++i) guest::StoreF32(corners + 16 * i + 12, 1.0f);
    TransformCorners(one, corners);
    EXPECT_EQ(CornerXY(corners, 3), c.result) << c.scaleFlag << c.offsetFlag;
  }
  ScreenTransform::Destruct(record);
  EXPECT_EQ(*CurrentScreenTransform, 0u);
}

TEST_F(RenderNodePassTest, ScreenTransformDefaultsCopyAndEnable) {
  const u32 a = OperatorNew(32), b = OperatorNew(32);
  std::memset(guest::HostAddress(a), 0xAB, 32);
  InitFloatRecord32(a);
  EXPECT_EQ(*CurrentScreenTransform, 0u);  // defaults only
  const ScreenTransform* t = guest::View<ScreenTransform>(a);
  EXPECT_EQ(t->scaleX, 1.0f);
  EXPECT_EQ(t->scaleY, 1.0f);
  EXPECT_EQ(t->offsetX, 0.0f);
  EXPECT_EQ(t->spare, 0u);
  ScreenTransform::EnableAll(a);
  EXPECT_EQ(t->scaleFlag, 1u);
  EXPECT_EQ(t->halvingFlag, 1u);
  EXPECT_EQ(t->offsetFlag, 1u);
  CopyMemory32(b, a);
  EXPECT_EQ(std::memcmp(guest::HostAddress(a), guest::HostAddress(b), 32), 0);
}

// --- leaf classes ---

class RenderNodeClassTest : public RenderNodeTest {
 protected:
  static u32 New(u32 size) { return OperatorNew(size); }
  static std::string Name(u32 buffer) { return std::string(NodeEffectNames->names[buffer], 0, 16).c_str(); }
};

TEST_F(RenderNodeClassTest, EachClassBindsItsEffectAndDeclarationAndFillsItsNameOnce) {
  LoadQuadEffects();
  struct Case {
    const char* name;
    u32 (*construct)(u32);
    u32 size, effect, buffer, key;
    const char* effectName;
  };
  const std::vector<Case> cases = {
      {"named", NamedRenderResource::Construct, sizeof(NamedRenderResource), offsetof(NamedRenderResource, effect), 0, 1,
       kUntexturedEffectName},
      {"gradient", GradientRenderResource::Construct, sizeof(GradientRenderResource),
       offsetof(GradientRenderResource, effect), 1, 2, kUntexturedEffectName},
      {"filtered", RenderObjectC::Construct, sizeof(RenderObjectC), offsetof(RenderObjectC, effect), 2, 3,
       kTexturedEffectName},
      {"blurred", GradientTextureObject::Construct, sizeof(GradientTextureObject),
       offsetof(GradientTextureObject, effect), 3, 4, kTexturedEffectName},
      {"three", RenderStateF::Construct, sizeof(RenderStateF), offsetof(RenderStateF, effect), 4, 5,
       kTexturedEffectName},
      {"four", RenderStateG::Construct, sizeof(RenderStateG), offsetof(RenderStateG, effect), 5, 6,
       kTexturedEffectName},
  };
  for (const Case& c : cases) {
    const u32 node = c.construct(New(c.size));
    EXPECT_NE(*NodeEffectNameGuard & (1u << c.buffer), 0u) << c.name;
    EXPECT_EQ(Name(c.buffer), c.effectName) << c.name;
    const u32 record = guest::View<Handle>(node + c.effect)->object;
    ASSERT_NE(record, 0u) << c.name;
    EXPECT_STREQ(guest::View<NamedEffectRecord>(record)->name, c.effectName) << c.name;
    // This thread holds the device lock: the first node made the declaration.
    const u32 declaration = guest::View<Handle>(node + c.effect + 8)->object;
    ASSERT_NE(declaration, 0u) << c.name;
    EXPECT_EQ(guest::View<VertexDeclarationRecord>(declaration)->key, VertexElementsKey(c.key)) << c.name;
    EXPECT_NE(guest::View<VertexDeclarationRecord>(declaration)->declaration, 0u) << c.name;

    // A second node does not fill the buffer again: what stands there now stays.
    std::memcpy(NodeEffectNames->names[c.buffer], "marker", 7);
    const u32 second = c.construct(New(c.size));
    EXPECT_EQ(Name(c.buffer), "marker") << c.name;
    EXPECT_EQ(guest::View<Handle>(second + c.effect + 8)->object, declaration) << c.name;  // found, not made again
  }
  EXPECT_EQ(*NodeEffectNameGuard, 0x3Fu);
}

TEST_F(RenderNodeClassTest, NameBuffersFillOnceWhenFourThreadsMakeNodesAtOnce) {
  // Without a shader library the constructors only fill their names.
  const u32 library = *ShaderLibraryInstance;
  *ShaderLibraryInstance = 0;
  std::vector<u32> nodes(4 * 8);
  for (u32& n : nodes) n = New(sizeof(RenderStateG));
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (u32 i = 0; i < 8; ++i) {
        const u32 node = nodes[t * 8 + i];
        if (i % 2 == 0) {
          NamedRenderResource::Construct(node);
        } else {
          RenderStateG::Construct(node);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  *ShaderLibraryInstance = library;
  EXPECT_EQ(*NodeEffectNameGuard, (1u << 0) | (1u << 5));
  EXPECT_EQ(Name(0), kUntexturedEffectName);
  EXPECT_EQ(Name(5), kTexturedEffectName);
}

TEST_F(RenderNodeClassTest, FourThreadsMakingNodesAtOnceEachFindTheirEffectAndDeclaration) {
  LoadQuadEffects();
  ResolveStaticRenderHandles();  // the declarations, made at start-up
  constexpr u32 kNodes = 64;
  std::vector<u32> nodes(4 * kNodes);
  for (u32 i = 0; i < nodes.size(); ++i) nodes[i] = New(i % 2 == 0 ? sizeof(NamedRenderResource) : sizeof(RenderStateG));
  // Every thread is known to the kernel before any starts, so that their nodes are made at once.
  std::latch ready(4);
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      zix::kernel::CurrentKernelThread();
      ready.arrive_and_wait();
      for (u32 i = t * kNodes; i < (t + 1) * kNodes; ++i) {
        if (i % 2 == 0) {
          NamedRenderResource::Construct(nodes[i]);
        } else {
          RenderStateG::Construct(nodes[i]);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  struct Expected {
    u32 effect, declaration;
  };
  auto expected = [&](u32 i) {
    const u32 e = i % 2 == 0 ? offsetof(NamedRenderResource, effect) : offsetof(RenderStateG, effect);
    return Expected{guest::View<Handle>(nodes[i] + e)->object, guest::View<Handle>(nodes[i] + e + 8)->object};
  };
  const Expected untextured = expected(0), textured = expected(1);
  ASSERT_NE(untextured.effect, 0u);
  ASSERT_NE(untextured.declaration, 0u);
  ASSERT_NE(textured.effect, 0u);
  EXPECT_NE(untextured.effect, textured.effect);
  EXPECT_NE(untextured.declaration, textured.declaration);
  for (u32 i = 0; i < nodes.size(); ++i) {
    const Expected want = i % 2 == 0 ? untextured : textured;
    EXPECT_EQ(expected(i).effect, want.effect) << i;
    EXPECT_EQ(expected(i).declaration, want.declaration) << i;
  }
}

TEST_F(RenderNodeClassTest, OnlyTheDeviceLockHolderMakesAMissingDeclaration) {
  LoadQuadEffects();
  Renderer::Unlock(renderer_);
  const u32 before = NamedRenderResource::Construct(New(sizeof(NamedRenderResource)));
  const Handle* h = guest::View<Handle>(before + offsetof(NamedRenderResource, vertexDeclaration));
  EXPECT_EQ(h->object, 0u);
  EXPECT_NE(guest::View<Handle>(before + offsetof(NamedRenderResource, effect))->object, 0u);

  ResolveStaticRenderHandles();  // the start-up resolution
  const u32 after = NamedRenderResource::Construct(New(sizeof(NamedRenderResource)));
  EXPECT_NE(guest::View<Handle>(after + offsetof(NamedRenderResource, vertexDeclaration))->object, 0u);
  // The declarations were made in the order 1, 3, 2, 4, 5, 6, 7.
  const ShaderLibrary* l = guest::View<ShaderLibrary>(library_);
  const std::array<u32, 7> keys = {1, 3, 2, 4, 5, 6, 7};
  for (u32 i = 0; i < 7; ++i) {
    const u32 record = guest::View<Handle>(l->declarations.handles + 8 * i)->object;
    ASSERT_NE(record, 0u);
    EXPECT_EQ(guest::View<VertexDeclarationRecord>(record)->key, VertexElementsKey(keys[i])) << i;
  }
  Renderer::Lock(renderer_);
}

TEST_F(RenderNodeClassTest, StartUpResolutionDoesNothingWithoutAShaderLibrary) {
  const u32 library = *ShaderLibraryInstance;
  *ShaderLibraryInstance = 0;
  ResolveSharedRenderResources();
  *ShaderLibraryInstance = library;
  const ShaderLibrary* l = guest::View<ShaderLibrary>(library_);
  for (s32 i = 0; i < l->declarations.count; ++i) {
    Handle::RefreshKeyed(l->declarations.handles + 8 * static_cast<u32>(i));
    EXPECT_EQ(guest::View<Handle>(l->declarations.handles + 8 * static_cast<u32>(i))->object, 0u);
  }
}

TEST_F(RenderNodeClassTest, TextureRectanglesFromTextureSizes) {
  const u32 node = RenderStateG::Construct(New(sizeof(RenderStateG)));
  const u32 screen = ScreenTransform::Construct(New(sizeof(ScreenTransform)));
  auto rect = [&] {
    const RenderStateBase* s = guest::View<RenderStateBase>(node);
    return std::array<f32, 4>{s->textureRect[0], s->textureRect[1], s->textureRect[2], s->textureRect[3]};
  };
  // No texture yet: the rectangle stays.
  SetNodeTextureRect(node, 0, 0, 64, 32);
  EXPECT_EQ(rect(), (std::array<f32, 4>{0, 0, 1, 1}));

  SetNodeTexture(node, Texture(256, 128, 256, 128));
  EXPECT_EQ(rect(), (std::array<f32, 4>{0, 0, 1, 1}));
  SetNodeTextureRect(node, 0, 0, 64, 32);
  EXPECT_EQ(rect(), (std::array<f32, 4>{0, 0, 0.25f, 0.25f}));
  guest::View<ScreenTransform>(screen)->halvingFlag = 1;
  SetNodeTextureRect(node, 0, 0, 64, 32);
  EXPECT_EQ(rect(), (std::array<f32, 4>{0, 0, 0.5f, 0.5f}));
  guest::View<ScreenTransform>(screen)->halvingFlag = 0;

  SetNodeTexture(node, Texture(256, 128, 128, 32));
  EXPECT_EQ(rect(), (std::array<f32, 4>{0, 0, 0.5f, 0.25f}));
  // A texture of no size gives no ratio: the rectangle stays (no infinity, no NaN).
  SetNodeTexture(node, Texture(0, 0, 16, 16));
  EXPECT_EQ(rect(), (std::array<f32, 4>{0, 0, 0.5f, 0.25f}));
  SetNodeTextureRect(node, 1, 1, 2, 2);
  EXPECT_EQ(rect(), (std::array<f32, 4>{0, 0, 0.5f, 0.25f}));
  // Halving a width of 1 gives 0 as well.
  guest::View<ScreenTransform>(screen)->halvingFlag = 1;
  SetNodeTexture(node, Texture(1, 1, 1, 1));
  EXPECT_EQ(rect(), (std::array<f32, 4>{0, 0, 0.5f, 0.25f}));
  ScreenTransform::Destruct(screen);

  // The further texture setters store handles only.
  const u32 h = Texture(8, 8, 8, 8);
  SetNodeTexture2(node, h);
  SetNodeTexture3(node, h);
  SetNodeTexture4(node, h);
  for (u32 i = 1; i < 4; ++i) EXPECT_EQ(guest::View<RenderStateG>(node)->textures[i].id, guest::Load32(h)) << i;
}

TEST_F(RenderNodeClassTest, BindRenderResourceWritesRatiosAndPixelSizes) {
  const u32 node = RenderObjectC::Construct(New(sizeof(RenderObjectC)));
  const RenderStateB* b = guest::View<RenderStateB>(node);
  // Fresh: both handles empty, flag 1.
  EXPECT_EQ(b->source.id & 0xFFFF, 0u);
  EXPECT_EQ(b->source.object, 0u);
  EXPECT_EQ(b->secondHandle.id & 0xFFFF, 0u);
  EXPECT_EQ(b->secondHandle.object, 0u);
  EXPECT_EQ(b->flag, 1u);
  const RenderStateBase* s = guest::View<RenderStateBase>(node);

  const u32 screen = ScreenTransform::Construct(New(sizeof(ScreenTransform)));
  guest::View<ScreenTransform>(screen)->halvingFlag = 1;
  const u32 texture = Texture(512, 256, 301, 101);
  BindRenderResource(node, texture);
  EXPECT_EQ(b->source.id, guest::Load32(texture));
  EXPECT_EQ(s->textureRect[2], 150.0f / 256.0f);
  EXPECT_EQ(s->textureRect[3], 50.0f / 128.0f);
  EXPECT_EQ(s->size[0], 150.0f);
  EXPECT_EQ(s->size[1], 50.0f);
  guest::View<ScreenTransform>(screen)->halvingFlag = 0;

  // A removed entry: the handle is stored, the sizes stay.
  const u32 gone = Texture(64, 64, 32, 32);
  const u32 copy = OperatorNew(8);
  std::memcpy(guest::HostAddress(copy), guest::HostAddress(gone), 8);
  Handle::Destroy(gone);
  BindRenderResource(node, copy);
  EXPECT_EQ(b->source.id, guest::Load32(copy));
  EXPECT_EQ(s->size[0], 150.0f);
  EXPECT_EQ(s->textureRect[2], 150.0f / 256.0f);

  // A full size of 0: pixel sizes are taken, the rectangle stays.
  BindRenderResource(node, Texture(0, 64, 20, 10));
  EXPECT_EQ(s->size[0], 20.0f);
  EXPECT_EQ(s->textureRect[2], 150.0f / 256.0f);
  EXPECT_EQ(s->textureRect[3], 50.0f / 128.0f);

  // The resource constructor binds as well.
  const u32 bound = RenderObjectC::ConstructWithResource(New(sizeof(RenderObjectC)), Texture(128, 64, 64, 64));
  EXPECT_EQ(guest::View<RenderStateBase>(bound)->textureRect[2], 0.5f);
  EXPECT_EQ(guest::View<RenderStateBase>(bound)->textureRect[3], 1.0f);
  ScreenTransform::Destruct(screen);
}

TEST_F(RenderNodeClassTest, CornerColourSlotOnlyOnCornerColourClassesAndExtraValuesNowhere) {
  const u32 colour = OperatorNew(16);
  for (u32 i = 0; i < 4; ++i) guest::Store32(colour + 4 * i, 10 + i);
  struct Case {
    const char* name;
    u32 (*construct)(u32);
    u32 size;
    bool hasCorners;
  };
  const std::vector<Case> cases = {
      {"named", NamedRenderResource::Construct, sizeof(NamedRenderResource), false},
      {"gradient", GradientRenderResource::Construct, sizeof(GradientRenderResource), true},
      {"filtered", RenderObjectC::Construct, sizeof(RenderObjectC), false},
      {"blurred", GradientTextureObject::Construct, sizeof(GradientTextureObject), true},
      {"three", RenderStateF::Construct, sizeof(RenderStateF), false},
      {"four", RenderStateG::Construct, sizeof(RenderStateG), false},
  };
  for (const Case& c : cases) {
    const u32 node = c.construct(New(c.size));
    std::vector<u8> before(guest::HostAddress(node), guest::HostAddress(node) + c.size);
    guest::CallVirtual<void>(node, kNodeSlotSetExtraValues, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(std::memcmp(before.data(), guest::HostAddress(node), c.size), 0) << c.name;
    guest::CallVirtual<void>(node, kNodeSlotSetCornerColour, 2u, colour);
    guest::CallVirtual<void>(node, kNodeSlotSetCornerColour, 4u, colour);  // no corner 4: nothing
    const u8* now = guest::HostAddress(node);
    if (!c.hasCorners) {
      EXPECT_EQ(std::memcmp(before.data(), now, c.size), 0) << c.name;
      continue;
    }
    // Only corner 2 changed; the corners started as the node's colour.
    const CornerColours* corners = guest::View<CornerColours>(node + 0x120);
    for (u32 k = 0; k < 4; ++k) {
      for (u32 j = 0; j < 4; ++j) {
        EXPECT_EQ(corners->corners[k][j], k == 2 ? static_cast<s32>(10 + j) : 255) << c.name << k << j;
      }
    }
    EXPECT_EQ(std::memcmp(before.data(), now, 0x120), 0) << c.name;
    EXPECT_EQ(std::memcmp(before.data() + 0x160, now + 0x160, c.size - 0x160), 0) << c.name;
    SetCornerAlpha(node, 1, 7);
    SetCornerColourRGBA(node, 3, 1, 2, 3, 4);
    EXPECT_EQ(corners->corners[1][3], 7);
    EXPECT_EQ(corners->corners[1][2], 255);
    EXPECT_EQ(corners->corners[3][0], 1);
    EXPECT_EQ(corners->corners[3][3], 4);
  }
}

TEST_F(RenderNodeClassTest, DestructorsRestoreTheirTableAndFreeOnlyWithBitZero) {
  struct Case {
    u32 (*construct)(u32);
    u32 size;
  };
  const std::vector<Case> cases = {
      {NamedRenderResource::Construct, sizeof(NamedRenderResource)},
      {GradientRenderResource::Construct, sizeof(GradientRenderResource)},
      {RenderObjectC::Construct, sizeof(RenderObjectC)},
      {GradientTextureObject::Construct, sizeof(GradientTextureObject)},
      {RenderStateF::Construct, sizeof(RenderStateF)},
      {RenderStateG::Construct, sizeof(RenderStateG)},
  };
  for (const Case& c : cases) {
    const u32 node = c.construct(New(c.size));
    // Without bit 0 the node stays: the class table is the base's afterwards.
    EXPECT_EQ(guest::CallVirtual<u32>(node, kNodeSlotDeletingDestructor, 0u), node);
    EXPECT_EQ(guest::View<RenderStateBase>(node)->classTable, RenderStateBaseTable.address());
    FreeHeapBlock(node, 1);
    const u32 freed = c.construct(New(c.size));
    EXPECT_EQ(guest::CallVirtual<u32>(freed, kNodeSlotDeletingDestructor, 1u), freed);
  }
}

}  // namespace
}  // namespace game
