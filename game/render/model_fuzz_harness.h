// Feeds untrusted bytes to model set-up as the data of a loaded model: the first byte chooses the
// configuration (bit 0 skeleton only, bit 1 scale 2.0), the rest is a model image in the fixture's
// fuzz form (pointer list, then the block). The model is set up, posed, drawn part by part
// (where a command queue exists), released and destroyed; every heap block taken must come back. Shared by the fuzz target
// (model_fuzz.cpp) and the bounded random-mutation test.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "game/render/handle_table.h"
#include "game/render/locked_word_queue.h"
#include "game/render/model_instance.h"
#include "game/render/render_command_queue.h"
#include "game/render/shader_library.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/model_fixture.h"

namespace game::model_fuzzing {

inline constexpr u32 kMaxImage = 1 << 18;
inline constexpr u32 kWordsAddress = 0x4200'0000;
inline constexpr u32 kHeapsUsed = 2;

inline u32 NotAllocatedBytes(u32 heap) {
  const u32 statistics = kWordsAddress + 0x100;
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

// Refused inputs the last run saw (the instance came out empty).
inline bool lastRefused = false;

inline testing_support::ModelDesc SeedModel(bool bones, bool morph) {
  testing_support::ModelDesc model;
  if (bones) model.bones = {{"root", {1, 2, 3}, {0.1f, 0.2f, 0.3f}, -1}, {"arm", {0, 1, 0}, {0, 0, 0.5f}, 0}};
  model.textures = {"wood", "envmap"};
  for (u32 p = 0; p < 2; ++p) {
    testing_support::ModelPartDesc part;
    part.formatIndex = bones ? p * 3 : 4;
    part.effect = p == 0 ? "Skin" : "plain";
    part.key = p;
    part.arrays.resize(morph && p == 0 ? 3 : 1);
    for (auto& array : part.arrays) {
      for (u32 v = 0; v < 5; ++v) {
        testing_support::ModelVertexDesc x;
        x.position[0] = static_cast<f32>(v);
        x.normal[1] = 1.0f;
        x.colour = v;
        array.push_back(x);
      }
    }
    part.strips = {{0, 1, 2, 3}, {2, 3, 4}};
    part.parameters = {{"WorldView", 3}, {"Sampler", 15}};
    const u32 slots = bones ? (p == 0 ? 1 : 4) : 0;
    if (slots != 0) part.weights.assign(5, std::vector<std::pair<u8, f32>>(slots, {1, 0.25f}));
    part.texCoords.assign(5 * 2, 0.5f);
    model.parts.push_back(part);
  }
  return model;
}

inline std::vector<u8> Tagged(u8 config, const testing_support::ModelDesc& model) {
  std::vector<u8> bytes = testing_support::SerializeModelImage(testing_support::BuildModelImage(model));
  bytes.insert(bytes.begin(), config);
  return bytes;
}

inline std::vector<std::vector<u8>> SeedInputs() {
  return {Tagged(0, SeedModel(true, true)), Tagged(2, SeedModel(true, false)), Tagged(1, SeedModel(true, false)),
          Tagged(0, SeedModel(false, true))};
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunInput(const u8* data, size_t length);

// Heap 0 the game's allocations, heap 1 the last; the tables, the library and the release queue
// live for the whole run, and the declarations are made once by a first set-up.
inline void Prepare() {
  heap_testing::CreateHeapsInRegion({8192}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
  CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, 16, 0);
  CreateNamedEffectTable(OperatorNew(sizeof(HandleTable)), 0, kNamedEffectTableCount, 0);
  CreateVertexDeclarationTable(OperatorNew(sizeof(HandleTable)), 0, kVertexDeclarationTableCount, 0);
  ShaderLibrary::Construct(OperatorNew(sizeof(ShaderLibrary)), ShaderLibrary::kDeclarationCapacity);
  LockedWordQueue::Construct(OperatorNew(sizeof(LockedWordQueue)));
  const std::vector<u8> seed = SeedInputs()[0];
  RunInput(seed.data(), seed.size());
}

inline std::string RunInput(const u8* data, size_t length) {
  lastRefused = false;
  if (length == 0) return "";
  testing_support::ModelImage image;
  if (!testing_support::ParseModelImage(data + 1, length - 1, &image, kMaxImage)) return "";
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = NotAllocatedBytes(h);

  const u32 block = AllocateHeapBlock(static_cast<u32>(std::max<size_t>(image.bytes.size(), 16)), 1);
  if (block == 0) return "no room for the input";
  std::memset(guest::HostAddress(block), 0, std::max<size_t>(image.bytes.size(), 16));
  testing_support::PlaceModelImage(image, block);
  const u32 resource = testing_support::ConstructFixtureModelResource(kWordsAddress, block);
  const u32 config = kWordsAddress + 0x40;
  InitUnitRecord20(config);
  guest::View<ModelConfig>(config)->skeletonOnly = data[0] & 1;
  guest::View<ModelConfig>(config)->scale = (data[0] & 2) != 0 ? 2.0f : 1.0f;
  const u32 object = CreateRenderObject640();
  if (object == 0) return "no room for the instance";
  guest::CallVirtual<void>(object, ModelInstance::kSetUpSlot, resource, config);
  const ModelInstance* m = guest::View<ModelInstance>(object);
  lastRefused = m->base.resource == 0;
  if (!lastRefused) {
    ModelInstanceBase::UpdatePose(object);
    // Without a command queue the draws would only count drops, which stay counted for the
    // process; the parts are drawn where a queue records them.
    if (*RenderCommandQueueInstance != 0) {
      for (u32 p = 0; p < m->partCount + 1; ++p) ModelInstance::DrawPart(object, p);
    }
  }
  guest::CallVirtual<void>(object, 0, 1u);
  const u32 queue = *LockedWordQueueInstance;
  LockedWordQueue::ReleaseSingleLists(queue);
  LockedWordQueue::ReleaseArrayLists(queue);
  FreeHeapBlock(block, 1);

  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (NotAllocatedBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string fault = heap_testing::CheckHeap(h); !fault.empty()) return fmt::format("heap {}: {}", h, fault);
  }
  return "";
}

}  // namespace game::model_fuzzing
