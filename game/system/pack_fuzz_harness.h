// Feeds untrusted bytes to everything that reads packs and tagged streams, and checks that nothing
// was written outside the buffers and every heap block was given back. Shared by the fuzz target
// (pack_fuzz.cpp) and the bounded random-mutation test.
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
#include "game/system/resource_pack.h"
#include "game/system/tagged_data_block.h"
#include "game/system/zlib_allocator.h"
#include "runtime/memory/guest_memory.h"
#include "testing/byte_image.h"
#include "testing/pack_builder.h"

namespace game::pack_fuzzing {

// Console memory the harness uses, below the test heaps' region: the input, a destination for
// extraction, and small words; each buffer has guard bytes before and after it.
inline constexpr u32 kGuardSize = 256;
inline constexpr u8 kGuardByte = 0xE5;
inline constexpr u32 kMaxInput = 1 << 20;
inline constexpr u32 kMaxUnpacked = 1 << 20;
inline constexpr u32 kInputAddress = 0x4000'0000;
inline constexpr u32 kDestinationAddress = 0x4100'0000;
inline constexpr u32 kWordsAddress = 0x4200'0000;
// Entries tried per input, and blocks loaded from one tagged stream.
inline constexpr u32 kEntriesTried = 16;
inline constexpr u32 kBlocksTried = 8;
// Heap 0 (2 MiB) serves the game's allocations, heap 1 (2 MiB) is zlib's, heap 2 the rest.
inline constexpr u32 kHeapsUsed = 3;

inline void PrepareHeaps() {
  heap_testing::CreateHeapsInRegion({2048, 2048}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
  SetZlibHeapIndex(1);
}

inline void WriteGuards(u32 address, u32 size) {
  std::memset(guest::HostAddress(address - kGuardSize), kGuardByte, kGuardSize);
  std::memset(guest::HostAddress(address + size), kGuardByte, kGuardSize);
}

inline bool GuardsIntact(u32 address, u32 size) {
  const u8* before = guest::HostAddress(address - kGuardSize);
  const u8* after = guest::HostAddress(address + size);
  return std::all_of(before, before + kGuardSize, [](u8 b) { return b == kGuardByte; }) &&
         std::all_of(after, after + kGuardSize, [](u8 b) { return b == kGuardByte; });
}

inline u32 NotAllocatedBytes(u32 heap) {
  const u32 statistics = kWordsAddress + 0x100;
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

// Runs one input; "" when every check held, else what broke.
inline std::string RunPackInput(const u8* data, size_t length) {
  const u32 size = static_cast<u32>(std::min<size_t>(length, kMaxInput));
  std::array<u32, kHeapsUsed> freeBefore{};
  for (u32 h = 0; h < kHeapsUsed; ++h) freeBefore[h] = NotAllocatedBytes(h);
  WriteGuards(kInputAddress, size);
  WriteGuards(kDestinationAddress, kMaxUnpacked);
  guest::WriteBytes(kInputAddress, data, size);

  const u32 pack = kWordsAddress;
  const u32 opened = kWordsAddress + 0x20;
  ResourcePack::Init(pack, kInputAddress, size, 0);
  for (u32 index = 0; index < kEntriesTried; ++index) {
    const u32 key = ResourcePack::GetEntryKey(pack, index);
    ResourcePack::FindKey(pack, key);
    ResourcePack::GetEntryData(pack, index);
    ResourcePack::GetEntrySize(pack, index);
    // A positive capacity makes larger entries a refusal rather than an overrun.
    ResourcePack::ExtractEntry(pack, kDestinationAddress, index, static_cast<s32>(kMaxUnpacked));
    if (ResourcePack::GetUnpackedSize(pack, index) > kMaxUnpacked) continue;
    FreeHeapBlock(ResourcePack::LoadEntry(pack, index), 0);
    if (const u32 nested = ResourcePack::OpenEntryAsPack(pack, index); nested != 0) {
      ResourcePack::FindKey(nested, 1);
      ResourcePack::ExtractEntry(nested, kDestinationAddress, 0, static_cast<s32>(kMaxUnpacked));
      ResourcePack::Release(nested);
      OperatorDelete(nested);
    }
    ResourcePack::OpenSubPackByKey(opened, pack, key);
    ResourcePack::GetUnpackedSize(opened, 0);
    ResourcePack::Release(opened);
  }
  ResourcePack::Release(pack);

  const u32 kind = kWordsAddress + 0x40;
  const u32 relocationSize = kWordsAddress + 0x44;
  const u32 offset = kWordsAddress + 0x48;
  guest::Store32(offset, 0);
  for (u32 i = 0; i < kBlocksTried; ++i) {
    const u32 block = LoadTaggedDataBlock(kInputAddress, size, kind, relocationSize, offset, 16);
    if (block == 0) break;
    FreeThroughHook(block);
  }

  if (!GuardsIntact(kInputAddress, size)) return "bytes around the input were written";
  if (!GuardsIntact(kDestinationAddress, kMaxUnpacked)) return "bytes around the destination were written";
  for (u32 h = 0; h < kHeapsUsed; ++h) {
    if (NotAllocatedBytes(h) != freeBefore[h]) return fmt::format("heap {} lost a block", h);
    if (std::string fault = heap_testing::CheckHeap(h); !fault.empty()) return fmt::format("heap {}: {}", h, fault);
  }
  return "";
}

// Well-formed inputs to start from: packs of every coding, a nested pack, a tagged stream.
inline std::vector<testing_support::Bytes> SeedInputs() {
  using testing_support::Bytes;
  using testing_support::BpeEntry;
  using testing_support::ByteImage;
  using testing_support::PackBuilder;
  using testing_support::SampleData;
  using testing_support::ZlibEntry;
  const Bytes text = SampleData(1500, 11);
  const Bytes inner = PackBuilder().Add(1, BpeEntry(text, 300)).Add(2, Bytes(20, 2)).Build();
  std::vector<Bytes> seeds;
  seeds.push_back(PackBuilder().Add(3, text).Add(9, BpeEntry(text, 200)).Add(12, ZlibEntry(text)).Build());
  seeds.push_back(PackBuilder().Add(0, ZlibEntry(inner)).Add(1, inner).Build());
  seeds.push_back(BpeEntry(text, 500));
  seeds.push_back(ZlibEntry(text));
  ByteImage stream;
  stream.Text("PAD ").U32BE(2).U16BE(0);
  stream.Text("DATA").U32BE(16).U32BE(0).U32BE(4).U32BE(8).U32BE(12);
  stream.Text("RELO").U32BE(3).U8(0x40).U8(0x80).U8(0x02);
  stream.Text("DATA").U32BE(8).U32BE(4).U32BE(0);
  stream.Text("RELO").U32BE(4).U8(0xC0).U8(0).U8(0).U8(1);
  seeds.push_back(stream.Take());
  return seeds;
}

}  // namespace game::pack_fuzzing
