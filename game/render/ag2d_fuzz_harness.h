// The AG2D block harness shared by the libFuzzer target and the mutation test: a block is
// attached (both a copy and a caller buffer), bound, played for 300 updates with scrubs and
// resets, pushed into entry objects (plain render nodes), then everything is released.
// Inputs that are refused must leave the holder empty; inputs that are taken must never make the
// reader read or write outside the block or its arrays (the sanitizers watch that).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "game/render/ag2d.h"
#include "game/render/render_node.h"
#include "tools/ag2d_builder.h"

namespace game::ag2d_fuzzing {

// Well-formed blocks of both variants: static, tween and keyed tracks with parents, quad keys,
// curves and channels of every kind.
inline std::vector<std::vector<u8>> SeedInputs() {
  using namespace sample_data;
  std::vector<std::vector<u8>> seeds;
  for (u16 version : {0, 1, 2}) {
    Ag2dDescription d;
    d.version = version;
    d.frameCount = 20;
    d.names = {"root", "child", "quad"};
    d.entries = {{1, 2, 0, 0}, {3, 4, 1, 1}, {5, 6, 2, 2}, {0, 0, 1, 3}};
    Ag2dKeyDescription a, b, c;
    a.frame = 0;
    b.frame = 10;
    b.x = 30;
    b.rotation = 45;
    b.scaleX = 2;
    b.colours[0] = {10, 20, 30, 40};
    b.keyFlags = 3;
    c.frame = 20;
    c.y = -4;
    c.keyFlags = 1;
    d.tracks = {{0x1 | 0x4 | 0x8, 3, -1, 0, {a, b, c}, {}, false},
                {0xFFFF, 2, 0, 1, {a, b}, {}, false},
                {0x1FFFF, 4, 1, 1, {a, b, c}, {}, false},
                {0x7, 1, 2, 0, {b}, {}, false}};
    Ag2dChannelDescription extra;
    for (s32 kind : {13, 14, 15, 4, 17}) {
      extra.kind = kind;
      extra.keys = {{0, Ag2dFloatPair(1, 2)}, {5, Ag2dFloatPair(3, 4)}};
      d.tracks[2].channels.push_back(extra);
    }
    seeds.push_back(BuildAg2dTagged(d));
    if (version == 1) seeds.push_back(BuildAg2dUntagged(d));
  }
  return seeds;
}

inline constexpr u32 kStatisticsAddress = 0x4200'0000;

inline void Prepare() {
  heap_testing::CreateHeapsInRegion({4096}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
}

inline u32 NotAllocatedBytes() {
  GetHeapStatistics(0, kStatisticsAddress);
  return guest::View<HeapStatistics>(kStatisticsAddress)->notAllocatedBytes;
}

// Per input: attach, bind, play. Answers a fault description, or "" when the input behaved.
inline std::string RunInput(const u8* data, size_t size) {
  if (size == 0 || size > 1u << 20) return "";
  SetThreadHeapIndex(0);
  const u32 freeBefore = NotAllocatedBytes();
  const u32 source = OperatorNewArray(static_cast<u32>(size));
  if (source == 0) return "";
  std::memcpy(guest::HostAddress(source), data, size);
  const u32 holder = OperatorNew(sizeof(Ag2dResource));
  const u32 reader = OperatorNew(sizeof(Ag2dReader));
  std::memset(guest::HostAddress(holder), 0, sizeof(Ag2dResource));
  std::string fault;
  for (int pass = 0; pass < 2 && fault.empty(); ++pass) {
    // The second pass prepares the caller's own buffer in place.
    const u32 taken = Ag2dResource::Attach(holder, source, static_cast<u32>(size), pass == 0 ? 0 : source);
    const Ag2dResource* h = guest::View<Ag2dResource>(holder);
    if (taken == 0) {
      if (h->loaded != 0 || h->block != 0) fault = "a refused block left the holder loaded";
      break;
    }
    Ag2dReader::Init(reader, 0, 0);
    Ag2dReader::Bind(reader, holder);
    const s32 entries = Ag2dResource::GetEntryCount(holder);
    Ag2dReader::SetEntryCount(reader, entries < 0 || entries > 256 ? 256 : entries);
    std::vector<u32> objects;
    for (s32 i = 0; i < guest::View<Ag2dReader>(reader)->entryCount; ++i) {
      Ag2dResource::GetEntryName(holder, i);
      Ag2dResource::EntryHasCornerColours(holder, i);
      const u32 object = OperatorNew(sizeof(RenderStateBase));
      if (object == 0) break;
      RenderStateBase::Construct(object);
      objects.push_back(object);
      Ag2dReader::SetEntryObject(reader, i, object);
    }
    guest::View<Ag2dReader>(reader)->loopMode = pass;
    guest::View<Ag2dReader>(reader)->loopLimit = 2;
    for (int frame = 0; frame < 300; ++frame) {
      if (frame % 37 == 36) Ag2dReader::SetClampedTime(reader, static_cast<f32>((frame * 7) % 50) - 5.0f);
      if (frame % 101 == 100) Ag2dReader::Reset(reader);
      Ag2dReader::Update(reader);
      Ag2dReader::UpdateEntryObjects(reader);
    }
    Ag2dReader::Release(reader);
    for (u32 object : objects) OperatorDelete(object);
    Ag2dResource::Release(holder);
  }
  OperatorDelete(reader);
  OperatorDelete(holder);
  OperatorDelete(source);
  if (fault.empty() && NotAllocatedBytes() != freeBefore) fault = "heap bytes were not given back";
  return fault;
}

}  // namespace game::ag2d_fuzzing
