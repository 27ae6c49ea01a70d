// Feeds untrusted bytes to the effect bundle's readers: the first byte chooses the road (0: the
// bytes are the bundle a request holds; 1: they are the shader pack a request is made from; 2: the
// bundle is attached twice and every entry read through the getters), the rest is the data. Checks
// that every heap block taken is given back and nothing around the input was written. Shared by
// the fuzz target (effect_bundle_fuzz.cpp) and the bounded random-mutation test.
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
#include "game/ctrp/render_object_bundle.h"
#include "game/render/handle_table.h"
#include "game/render/shader_library.h"
#include "game/system/zlib_allocator.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "testing/effect_bundle_builder.h"
#include "testing/pack_builder.h"

namespace game::effect_bundle_fuzzing {

inline constexpr u32 kMaxInput = 1 << 20;
inline constexpr u32 kWordsAddress = 0x4200'0000;
inline constexpr u32 kHeapsUsed = 3;

// Heap 0 the game's allocations, heap 1 zlib's, heap 2 (the rest) the last, temporary heap; the
// tables live for the whole run.
inline void Prepare() {
  heap_testing::CreateHeapsInRegion({4096, 2048}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
  SetZlibHeapIndex(1);
  CreateNamedEffectTable(OperatorNew(sizeof(HandleTable)), 0, kNamedEffectTableCount, 0);
  CreateVertexDeclarationTable(OperatorNew(sizeof(HandleTable)), 0, kVertexDeclarationTableCount, 0);
}

inline u32 NotAllocatedBytes(u32 heap) {
  const u32 statistics = kWordsAddress + 0x100;
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

// Named effects the last input loaded.
inline u32 lastEffectsLoaded = 0;

// Runs one input; "" when every check held, else what broke.
inline std::string RunInput(const u8* data, size_t length) {
  lastEffectsLoaded = 0;
  if (length == 0) return "";
  const u8 road = data[0] % 3;
  const u32 size = static_cast<u32>(std::min<size_t>(length - 1, kMaxInput));
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = NotAllocatedBytes(h);

  // The library's arrays are given back by its release at the end.
  const u32 library = ShaderLibrary::Construct(OperatorNew(sizeof(ShaderLibrary)), 4);
  const u32 block = AllocateHeapBlock(std::max<u32>(size, 1), 0);
  if (block == 0) return "no room for the input";
  guest::WriteBytes(block, data + 1, size);
  if (road == 0 || road == 1) {
    const u32 request = OperatorNew(sizeof(EffectBundleRequest));
    if (road == 0) {
      AsyncRequest::Construct(request);
      EffectBundleRequest* q = guest::View<EffectBundleRequest>(request);
      q->base.classTable = EffectBundleRequestTable.address();
      q->bundleData = block;
      q->bundleSize = size;
      *EffectBundleRequestInstance = request;
    } else {
      EffectBundleRequest::Construct(request, block, size, 1);
    }
    ShaderLibrary::LoadEffectBundle(request);
    // An empty bundle leaves the request.
    if (*EffectBundleRequestInstance == request) guest::CallVirtual<void>(request, 0, 1u);
    // Every named effect answers its look-up.
    const u32 out = kWordsAddress;
    const HandleList* effects = &guest::View<ShaderLibrary>(library)->effects;
    for (s32 i = 0; i < effects->count && effects->handles != 0; ++i) {
      const u32 record = guest::View<Handle>(effects->handles + 8 * static_cast<u32>(i))->object;
      if (record == 0) continue;
      HandleList::FindByName(out, library, record);
      if (guest::View<Handle>(out)->object == 0) return fmt::format("effect {} is not found by its name", i);
      ++lastEffectsLoaded;
    }
  } else {
    const u32 resource = kWordsAddress + 0x20;
    for (int attach = 0; attach < 2; ++attach) {
      ByteSwappedResource::Attach(resource, block, size);
      const u32 count = DataBundle::GetEntryCount(resource);
      for (u32 i = 0; i < std::min<u32>(count, 4096); ++i) {
        const u32 entry = DataBundle::GetEntry(resource, static_cast<s32>(i));
        const u32 at = DataBundle::GetEntryData(resource, static_cast<s32>(i));
        const u32 bytes = DataBundle::GetEntrySize(resource, static_cast<s32>(i));
        if (entry < block || entry + 32 > block + size) return fmt::format("entry {} lies outside the block", i);
        if (at != 0 && (at < block || static_cast<u64>(at) + bytes > static_cast<u64>(block) + size)) {
          return fmt::format("data of entry {} lies outside the block", i);
        }
      }
    }
    FreeHeapBlock(block, 0);
  }
  ShaderLibrary::Destroy(library);
  FreeHeapBlock(library, 1);

  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (NotAllocatedBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string fault = heap_testing::CheckHeap(h); !fault.empty()) return fmt::format("heap {}: {}", h, fault);
  }
  return "";
}

// Well-formed inputs: bundles of sample effects on each road, a coded shader pack.
inline std::vector<std::vector<u8>> SeedInputs() {
  using console::gfxutil::testdata::SampleEffectDescription;
  const std::vector<testing_support::NamedEffectDescription> effects = {{"Skin", SampleEffectDescription()},
                                                                       {"Water", SampleEffectDescription()}};
  auto tagged = [](u8 road, std::vector<u8> bytes) {
    bytes.insert(bytes.begin(), road);
    return bytes;
  };
  return {
      tagged(0, testing_support::BuildEffectBundle(effects)),
      tagged(1, testing_support::BuildShaderPack(effects)),
      tagged(1, testing_support::BuildShaderPack(effects, true)),
      tagged(2, testing_support::BuildDataBundle({{"a", {1, 2, 3, 4}}, {"b", {}}, {"c", std::vector<u8>(40, 9)}})),
  };
}

}  // namespace game::effect_bundle_fuzzing
