// Fixture of the render node tests: a renderer held by this thread, a command queue, the handle
// tables, a shader library with the quad effects loaded from an effect bundle (every technique
// the draw routines name, two passes each), and helpers that make texture objects and read back
// the commands recorded on this thread's list.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/handle_table.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/render/render_object96.h"
#include "game/render/render_state_block.h"
#include "game/render/render_test_support.h"
#include "game/render/shader_library.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/effect_bundle_builder.h"

namespace game::render_testing {

// One recorded command: its id and its payload words (from the first payload unit on).
struct RecordedCommand {
  u32 id;
  u32 address;
  std::vector<u32> words;

  u32 W(u32 i) const { return i < words.size() ? words[i] : 0xDEADDEADu; }
  f32 F(u32 i) const { return std::bit_cast<f32>(W(i)); }
};

class RenderNodeTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    trace_->ClearFrames();
    queue_ = MakeQueue(8192);
    RenderCommandQueue::ResetLists(queue_);
    mark_ = List()->writePosition;
    CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);
    CreateNamedEffectTable(OperatorNew(sizeof(HandleTable)), 0, kNamedEffectTableCount, 0);
    CreateVertexDeclarationTable(OperatorNew(sizeof(HandleTable)), 0, kVertexDeclarationTableCount, 0);
    library_ = ShaderLibrary::Construct(OperatorNew(sizeof(ShaderLibrary)), ShaderLibrary::kDeclarationCapacity);
  }
  void TearDown() override {
    ShaderLibrary::Destroy(library_);
    RenderTest::TearDown();
  }

  // The effect bundle: both quad effects with every technique of the family.
  void LoadQuadEffects() {
    console::gfxutil::testdata::EffectDescription effect;
    for (u32 i = 0; i < kTechniqueCount; ++i) {
      effect.techniques.push_back(
          {QuadTechniqueNames->names[i], {{"first", "", "", {}}, {"second", "", "", {}}}});
    }
    const std::vector<u8> pack =
        testing_support::BuildShaderPack({{kUntexturedEffectName, effect}, {kTexturedEffectName, effect}});
    const u32 block = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
    std::memcpy(guest::HostAddress(block), pack.data(), pack.size());
    const u32 request = EffectBundleRequest::Construct(OperatorNew(sizeof(EffectBundleRequest)), block,
                                                       static_cast<u32>(pack.size()), 1);
    ShaderLibrary::LoadEffectBundle(request);
  }

  // A texture object of the render-object table with the four size words; its handle's address.
  static u32 Texture(s32 allocatedWidth, s32 allocatedHeight, s32 usedWidth, s32 usedHeight) {
    const u32 object = CreateRenderObject96();
    TextureSizeWords* s = guest::View<TextureSizeWords>(object + kTextureSizeWordsOffset);
    s->allocatedWidth = allocatedWidth;
    s->allocatedHeight = allocatedHeight;
    s->usedWidth = usedWidth;
    s->usedHeight = usedHeight;
    const u32 handle = OperatorNew(sizeof(Handle));
    Handle::BindObject(handle, object);
    return handle;
  }
  static u32 Vector(f32 x, f32 y, f32 z, f32 w) {
    const u32 v = OperatorNew(16);
    guest::StoreF32(v, x);
    guest::StoreF32(v + 4, y);
    guest::StoreF32(v + 8, z);
    guest::StoreF32(v + 12, w);
    return v;
  }

  RenderCommandList* List() const { return RecordList(queue_, 0); }
  // Everything recorded on this thread's list since the last Clear.
  std::vector<RecordedCommand> Commands() const {
    std::vector<RecordedCommand> out;
    const RenderCommandList* l = List();
    for (u32 at = mark_; at < l->writePosition;) {
      const u32 p = l->base + at * 16;
      RecordedCommand c{guest::Load32(p), p, {}};
      const u32 units = guest::Load32(p + 8);
      for (u32 i = 0; i < units * 4; ++i) c.words.push_back(guest::Load32(p + 16 + 4 * i));
      out.push_back(std::move(c));
      at += units + 1;
    }
    return out;
  }
  std::vector<u32> Ids() const {
    std::vector<u32> ids;
    for (const auto& c : Commands()) ids.push_back(c.id);
    return ids;
  }
  // The ids without the render-state commands (3), which only change states.
  std::vector<u32> DrawIds() const {
    std::vector<u32> ids;
    for (const auto& c : Commands()) {
      if (c.id != 3 && c.id != 4) ids.push_back(c.id);
    }
    return ids;
  }
  void Clear() { mark_ = List()->writePosition; }

  // The recorded frame replayed on this thread, the trace cleared first.
  void Replay() {
    trace_->ClearFrames();
    RenderCommandQueue::AdvanceFrame(queue_);
    RenderCommandQueue::ResetLists(queue_);
    RenderCommandQueue::Replay(queue_);
    mark_ = List()->writePosition;
  }

  u32 Block() const { return *RenderStateBlockInstance; }

  u32 renderer_ = 0;
  u32 queue_ = 0;
  u32 library_ = 0;
  u32 mark_ = 0;
};

}  // namespace game::render_testing
