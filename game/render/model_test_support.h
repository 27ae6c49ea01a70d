// Fixture of the model-instance tests: a renderer holding its device lock, a command queue whose
// list this thread records into, the handle tables, a shader library with chosen effects loaded,
// the deferred release queue, and models placed from descriptions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/gfxutil/effect.h"
#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/handle_table.h"
#include "game/render/locked_word_queue.h"
#include "game/render/model_instance.h"
#include "game/render/render_test_support.h"
#include "game/render/shader_library.h"
#include "game/system/async_request.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "testing/effect_bundle_builder.h"
#include "testing/model_fixture.h"

namespace game::model_testing {

using testing_support::ModelDesc;
using testing_support::ModelPartDesc;
using testing_support::ModelVertexDesc;

// A part of `vertices` vertices in one strip over all of them, with the given format index.
inline ModelPartDesc SimplePart(u32 vertices, const std::string& effect = "plain", u32 formatIndex = 4) {
  ModelPartDesc p;
  p.formatIndex = formatIndex;
  p.effect = effect;
  p.arrays.resize(1);
  std::vector<u16> strip;
  for (u32 v = 0; v < vertices; ++v) {
    ModelVertexDesc x;
    x.position[0] = static_cast<f32>(v);
    x.position[1] = 1.0f;
    x.position[2] = 2.0f;
    x.normal[2] = 1.0f;
    x.colour = 0xFF000000u | v;
    p.arrays[0].push_back(x);
    strip.push_back(static_cast<u16>(v));
  }
  p.strips.push_back(strip);
  p.texCoords.assign(vertices * 2, 0.5f);
  return p;
}

struct Command {
  u32 id;
  std::vector<u32> words;  // the payload words
};

class ModelTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    queue_ = MakeQueue(4096);
    RenderCommandQueue::ResetLists(queue_);
    CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, 64, 0);
    CreateNamedEffectTable(OperatorNew(sizeof(HandleTable)), 0, kNamedEffectTableCount, 0);
    CreateVertexDeclarationTable(OperatorNew(sizeof(HandleTable)), 0, kVertexDeclarationTableCount, 0);
    library_ = ShaderLibrary::Construct(OperatorNew(sizeof(ShaderLibrary)), ShaderLibrary::kDeclarationCapacity);
    release_ = LockedWordQueue::Construct(OperatorNew(sizeof(LockedWordQueue)));
  }

  // Loads effects of these names into the library.
  void LoadEffects(const std::vector<std::string>& names) {
    std::vector<testing_support::NamedEffectDescription> effects;
    for (const std::string& n : names) effects.push_back({n, console::gfxutil::testdata::SampleEffectDescription()});
    const std::vector<u8> pack = testing_support::BuildShaderPack(effects);
    const u32 block = AllocateHeapBlock(static_cast<u32>(pack.size()), 0);
    std::memcpy(guest::HostAddress(block), pack.data(), pack.size());
    const u32 request = OperatorNew(sizeof(EffectBundleRequest));
    EffectBundleRequest::Construct(request, block, static_cast<u32>(pack.size()), 1);
    ShaderLibrary::LoadEffectBundle(request);
  }

  u32 Effect(const std::string& name) {
    guest::StackFrame frame;
    const u32 out = frame.Alloc(8);
    const u32 text = frame.Alloc(16);
    std::memset(guest::HostAddress(text), 0, 16);
    std::memcpy(guest::HostAddress(text), name.data(), std::min<size_t>(name.size(), 15));
    HandleList::FindByName(out, library_ + offsetof(ShaderLibrary, effects), text);
    return guest::View<Handle>(out)->object;
  }

  // The model placed in a heap block of its own, and a fixture resource over it.
  static u32 Resource(const ModelDesc& model) {
    return Resource(testing_support::BuildModelImage(model));
  }
  static u32 Resource(const testing_support::ModelImage& image) {
    const u32 block = AllocateHeapBlock(static_cast<u32>(image.bytes.size()), 1);
    EXPECT_NE(block, 0u);
    testing_support::PlaceModelImage(image, block);
    return testing_support::ConstructFixtureModelResource(OperatorNew(testing_support::kFixtureModelResourceSize),
                                                          block);
  }
  static u32 Data(u32 resource) { return guest::Load32(resource + 8); }
  static const ModelPart* Part(u32 resource, u32 p) {
    return guest::View<ModelPart>(guest::View<ModelData>(Data(resource))->parts + p * sizeof(ModelPart));
  }
  static u32 Prepared(u32 resource) { return guest::Load32(resource + 4); }

  // A new instance set up from `resource` with {scale, skeletonOnly, 1, 0, 0}.
  static u32 Instance(u32 resource, f32 scale = 1.0f, u32 skeletonOnly = 0) {
    const u32 object = CreateRenderObject640();
    EXPECT_NE(object, 0u);
    guest::StackFrame frame;
    const u32 config = frame.Alloc(sizeof(ModelConfig));
    InitUnitRecord20(config);
    guest::View<ModelConfig>(config)->scale = scale;
    guest::View<ModelConfig>(config)->skeletonOnly = skeletonOnly;
    guest::CallVirtual<void>(object, ModelInstance::kSetUpSlot, resource, config);
    return object;
  }
  static ModelInstance* I(u32 object) { return guest::View<ModelInstance>(object); }

  // Commands recorded on this thread's list so far.
  std::vector<Command> Commands() const {
    std::vector<Command> out;
    const RenderCommandList* l = RecordList(queue_, 0);
    for (u32 unit = l->start; unit < l->writePosition;) {
      const u32 at = l->base + unit * 16;
      Command c{guest::Load32(at), {}};
      const u32 units = guest::Load32(at + 8);
      for (u32 w = 0; w < units * 4; ++w) c.words.push_back(guest::Load32(at + 16 + 4 * w));
      out.push_back(c);
      unit += units + 1;
    }
    return out;
  }

  u32 renderer_ = 0;
  u32 queue_ = 0;
  u32 library_ = 0;
  u32 release_ = 0;
};

}  // namespace game::model_testing
