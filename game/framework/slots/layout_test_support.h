// Test support for slot tables, layouts and layout data: game heaps, layout files and packs placed
// in scratch console memory, heap accounting and the "framework" log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "game/framework/slots/layout_2d.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"
#include "tools/layout_builder.h"

namespace game::layout_testing {

using Bytes = std::vector<u8>;
using sample_data::LayoutDescription;
using sample_data::LayoutSlotDescription;
using sample_data::LayoutTypeDescription;

// Console memory outside the heaps for inputs.
inline constexpr u32 kScratch = 0x2000'0000;
inline constexpr u32 kScratchSize = 0x0040'0000;

inline u32 NotAllocated(u32 heap) {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

inline LayoutTypeDescription Ty(u32 id, u32 kind, u32 groupIndex = 0, std::string name = "") {
  LayoutTypeDescription t;
  t.id = id;
  t.kind = kind;
  t.groupIndex = groupIndex;
  t.name = std::move(name);
  return t;
}

// A slot of a type, named.
inline LayoutSlotDescription Slot(s32 typeIndex, std::string name = "") {
  LayoutSlotDescription s;
  s.typeIndex = typeIndex;
  s.name = std::move(name);
  return s;
}

class LayoutTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    log_.emplace();
    for (u32 heap = 0; heap < 3; ++heap) freeAtStart_[heap] = NotAllocated(heap);
  }
  void TearDown() override {
    for (u32 layout : layouts_) guest::CallVirtual<void>(layout, 0, 1u);
    layouts_.clear();
    log_.reset();
    GameHeapTest::TearDown();
  }

  // Copies `bytes` to scratch slot `slot`, followed by a guard of 0xE5 bytes.
  static u32 Place(const Bytes& bytes, u32 slot = 0) {
    const u32 address = kScratch + slot * kScratchSize;
    if (!bytes.empty()) guest::WriteBytes(address, bytes.data(), bytes.size());
    std::memset(guest::HostAddress(address + static_cast<u32>(bytes.size())), 0xE5, 256);
    return address;
  }

  // A layout in heap 0 whose own arrays go to heap 1; destroyed when the test ends.
  u32 NewLayout(u32 heap = 1) {
    const u32 layout = OperatorNew(sizeof(Layout2D));
    Layout2D::Construct(layout, heap);
    layouts_.push_back(layout);
    return layout;
  }
  void DeleteLayout(u32 layout) {
    std::erase(layouts_, layout);
    guest::CallVirtual<void>(layout, 0, 1u);
  }
  u32 Parse(u32 layout, const LayoutDescription& d, u32 expand = 0) {
    const Bytes bytes = sample_data::BuildLayoutFile(d);
    return Layout2D::Parse(layout, Place(bytes), static_cast<u32>(bytes.size()), expand);
  }

  static Layout2D& L(u32 layout) { return *guest::View<Layout2D>(layout); }
  static SlotRecord& Rec(u32 table, s32 i) { return *guest::View<SlotRecord>(SlotTable::RecordAt(table, i)); }
  static SlotTypeRecord& Type(u32 table, s32 i) {
    return *guest::View<SlotTypeRecord>(guest::View<SlotTable>(table)->base.typeRecords + static_cast<u32>(i) * sizeof(SlotTypeRecord));
  }
  static SlotGroup& Group(u32 table, s32 i) { return *guest::View<SlotGroup>(SlotTable::GroupAt(table, i)); }

  bool HeapsAsAtStart(std::initializer_list<u32> heaps) const {
    for (u32 heap : heaps) {
      if (NotAllocated(heap) != freeAtStart_[heap]) return false;
    }
    return true;
  }
  bool Logged(std::string_view text) const {
    for (const std::string& message : log_->Messages("framework")) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }
  void ClearLog() { log_.emplace(); }

  std::optional<testing_support::LogCapture> log_;
  std::vector<u32> layouts_;
  u32 freeAtStart_[3] = {};
};

}  // namespace game::layout_testing
