// Feeds untrusted bytes to the layout loaders and checks that nothing was written outside the
// input and every heap block came back. The first byte chooses: 0 a layout file parsed as it is,
// 1 parsed with group expansion, 2 a pack delivered to a layout (key 1, expanding), 3 a layout-data
// pack built (keys 7001 and 7002, readers of its own) and every entry bound and played. Shared by
// the fuzz target (layout_fuzz.cpp) and the bounded random-mutation test.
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
#include "game/framework/data/layout_data.h"
#include "game/framework/slots/layout_2d.h"
#include "game/render/handle_table.h"
#include "game/render/ag2d.h"
#include "game/render/shader_library.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"
#include "tools/ag2d_builder.h"
#include "tools/layout_builder.h"
#include "tools/pack_builder.h"

namespace game::layout_fuzzing {

inline constexpr u32 kGuardSize = 256;
inline constexpr u8 kGuardByte = 0xE5;
inline constexpr u32 kMaxInput = 1 << 20;
inline constexpr u32 kInputAddress = 0x4000'0000;
inline constexpr u32 kWordsAddress = 0x4200'0000;
// Heap 0 the objects, heap 1 the layouts' arrays, heap 2 (the last) the temporaries.
inline constexpr u32 kHeapsUsed = 3;

inline u32 NotAllocatedBytes(u32 heap) {
  const u32 statistics = kWordsAddress + 0x100;
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

// Whether the last input loaded: a layout with its records, or layout data with its entries.
inline bool lastLoaded = false;

inline void Prepare() {
  heap_testing::CreateHeapsInRegion({4096, 4096}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
  CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);
  CreateNamedEffectTable(OperatorNew(sizeof(HandleTable)), 0, kNamedEffectTableCount, 0);
  CreateVertexDeclarationTable(OperatorNew(sizeof(HandleTable)), 0, kVertexDeclarationTableCount, 0);
  ShaderLibrary::Construct(OperatorNew(sizeof(ShaderLibrary)), ShaderLibrary::kDeclarationCapacity);
}

inline std::vector<u8> Tagged(u8 selector, std::vector<u8> bytes) {
  bytes.insert(bytes.begin(), selector);
  return bytes;
}

// A layout whose top group references one group twice (kind 9) and once by copy (kind 10).
inline sample_data::LayoutDescription SeedLayout(int version) {
  sample_data::LayoutDescription d;
  d.version = version;
  auto type = [](u32 id, u32 kind, u32 group) {
    sample_data::LayoutTypeDescription t;
    t.id = id;
    t.kind = kind;
    t.groupIndex = group;
    t.name = "type";
    return t;
  };
  d.types = {type(0, 2, 0), type(1, 9, 1), type(2, 10, 1), type(3, 11, 0), type(4, 5, 0)};
  auto slot = [](s32 t, const char* name) {
    sample_data::LayoutSlotDescription s;
    s.typeIndex = t;
    s.name = name;
    s.textMode = 1;
    s.textIndex = 0;
    return s;
  };
  d.groups = {{slot(1, "a"), slot(1, "b"), slot(2, "c")}, {slot(0, "d"), slot(4, "e")}, {slot(-1, "f")}};
  d.stringIds = {20001, 20002};
  return d;
}

inline std::vector<u8> SeedEntry(bool corners) {
  sample_data::Ag2dDescription d;
  d.frameCount = 8;
  d.names = {"sun", "icon"};
  for (s32 i = 0; i < 3; ++i) {
    sample_data::Ag2dEntryDescription e;
    e.nameIndex = i - 1;
    e.trackIndex = i;
    d.entries.push_back(e);
    sample_data::Ag2dTrackDescription t;
    t.flags = kAg2dPosition | kAg2dColour | (corners && i == 2 ? static_cast<u32>(kAg2dCorner1) : 0u);
    t.keyKind = corners && i == 2 ? 1 : 0;
    t.keys = {sample_data::Ag2dKeyDescription{}, sample_data::Ag2dKeyDescription{}};
    t.keys[1].frame = 8;
    t.keys[1].x = 4.0f;
    d.tracks.push_back(t);
  }
  return corners ? sample_data::BuildAg2dTagged(d) : sample_data::BuildAg2dUntagged(d);
}

inline std::vector<std::vector<u8>> SeedInputs() {
  const std::vector<u8> v2 = sample_data::BuildLayoutFile(SeedLayout(2));
  const std::vector<u8> pack = sample_data::BuildLayoutDataPack(
      {{"sun", sample_data::BuildSolidBmp(4, 2, 0xFF8000)}, {"icon", sample_data::BuildSolidBmp(2, 2, 0x0000FF)}},
      {{"tagged", SeedEntry(true)}, {"plain", SeedEntry(false)}});
  return {Tagged(0, sample_data::BuildLayoutFile(SeedLayout(1))), Tagged(1, v2),
          Tagged(2, sample_data::PackBuilder().Add(1, v2).Add(2, sample_data::ZlibEntry(v2)).Build()),
          Tagged(3, pack)};
}

inline void RunLayout(u8 selector, u32 input, u32 size) {
  const u32 layout = OperatorNew(sizeof(Layout2D));
  if (layout == 0) return;
  Layout2D::Construct(layout, 1);
  // A source table with two type records, so that negative type indices have somewhere to go.
  const u32 source = OperatorNew(sizeof(SlotTable));
  SlotTable::Construct(source, 1);
  guest::View<SlotTable>(source)->base.typeRecords = OperatorNewArray(2 * sizeof(SlotTypeRecord));
  std::memset(guest::HostAddress(guest::View<SlotTable>(source)->base.typeRecords), 0, 2 * sizeof(SlotTypeRecord));
  guest::View<SlotTable>(source)->typeRecordCount = 2;
  guest::View<SlotTypeRecord>(guest::View<SlotTable>(source)->base.typeRecords + sizeof(SlotTypeRecord))->kind = 9;
  guest::View<SlotTable>(layout)->sourceTable = source;
  if (selector == 2) {
    guest::View<Layout2D>(layout)->packKey = 1;
    guest::View<Layout2D>(layout)->expandGroups = 1;
    Layout2D::OnRequestData(layout, input, size);
  } else {
    Layout2D::Parse(layout, input, size, selector);
  }
  lastLoaded = guest::View<Layout2D>(layout)->loaded == 1 && guest::View<SlotTable>(layout)->recordCount > 0;
  SlotTable::ResetSlotFields(layout);
  for (s32 i = 0; i < guest::View<SlotTable>(layout)->recordCount; ++i) {
    SlotTable::TypeRecordFor(layout, SlotTable::RecordAt(layout, i));
  }
  guest::CallVirtual<void>(layout, 0, 1u);
  guest::CallVirtual<void>(source, 0, 1u);
}

inline void RunLayoutData(u32 input, u32 size) {
  const u32 data = OperatorNew(sizeof(Layout2DData));
  if (data == 0) return;
  Layout2DData::Construct(data, 0, 1);
  const u32 pack = kWordsAddress;
  ResourcePack::Init(pack, input, size, 0);
  Layout2DData::Build(data, pack, 7001, 7002);
  ResourcePack::Release(pack);
  lastLoaded = guest::View<Layout2DData>(data)->animCount > 0 && guest::View<Layout2DData>(data)->itemCapacity > 0;
  const u32 name = kWordsAddress + 0x40;
  std::memcpy(guest::HostAddress(name), "icon", 5);
  Layout2DData::SetNamedSlot(data, 0, name, 0, -1);
  std::memcpy(guest::View<Layout2DData>(data)->highlightName, "sun", 4);
  const u32 count = std::min<u32>(guest::View<Layout2DData>(data)->animCount, 64);
  for (u32 e = 0; e < count; ++e) Layout2DData::Update(data, static_cast<s32>(e), -1, 1, 0);
  Layout2DData::GetImageNode(data, 0);
  Layout2DData::GetImageNode(data, 1);
  guest::CallVirtual<void>(data, 0, 1u);
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunInput(const u8* data, size_t length) {
  lastLoaded = false;
  if (length == 0) return "";
  const u8 selector = data[0] % 4;
  const u32 size = static_cast<u32>(std::min<size_t>(length - 1, kMaxInput));
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = NotAllocatedBytes(h);
  std::memset(guest::HostAddress(kInputAddress - kGuardSize), kGuardByte, kGuardSize);
  std::memset(guest::HostAddress(kInputAddress + size), kGuardByte, kGuardSize);
  guest::WriteBytes(kInputAddress, data + 1, size);
  const std::vector<u8> copy(data + 1, data + 1 + size);
  if (selector == 3) {
    RunLayoutData(kInputAddress, size);
  } else {
    RunLayout(selector, kInputAddress, size);
  }
  const u8* before = guest::HostAddress(kInputAddress - kGuardSize);
  const u8* after = guest::HostAddress(kInputAddress + size);
  if (!std::all_of(before, before + kGuardSize, [](u8 b) { return b == kGuardByte; }) ||
      !std::all_of(after, after + kGuardSize, [](u8 b) { return b == kGuardByte; })) {
    return "bytes around the input were written";
  }
  // An empty copy has no data pointer to compare.
  if (size != 0 && std::memcmp(guest::HostAddress(kInputAddress), copy.data(), size) != 0) {
    return "the input was changed";
  }
  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (NotAllocatedBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string fault = heap_testing::CheckHeap(h); !fault.empty()) return fmt::format("heap {}: {}", h, fault);
  }
  return "";
}

}  // namespace game::layout_fuzzing
