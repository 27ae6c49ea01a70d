// Test support for the system layer's data services (string archives, fonts, controller tables,
// vibration): game heaps, scratch console memory for inputs and records, heap accounting and the
// "system" log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game::system_data_testing {

using DataBytes = std::vector<u8>;

// Console memory outside the heaps: inputs, records and text.
inline constexpr u32 kScratch = 0x2000'0000;
inline constexpr u32 kScratchSize = 0x0010'0000;

inline u32 NotAllocated(u32 heap) {
  guest::StackFrame frame;
  const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
  GetHeapStatistics(heap, statistics);
  return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
}

class SystemDataTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    freeAtStart_ = NotAllocated(0);
  }

  // Copies `bytes` to scratch memory `slot` (1 MiB apart, each followed by a guard of 0xE5 bytes).
  static u32 Place(const DataBytes& bytes, u32 slot = 0) {
    const u32 address = kScratch + slot * kScratchSize;
    guest::WriteBytes(address, bytes.data(), bytes.size());
    std::memset(guest::HostAddress(address + static_cast<u32>(bytes.size())), 0xE5, 256);
    return address;
  }
  static bool GuardIntact(u32 address, size_t size) {
    const u8* guard = guest::HostAddress(address + static_cast<u32>(size));
    for (u32 i = 0; i < 256; ++i) {
      if (guard[i] != 0xE5) return false;
    }
    return true;
  }
  // A zero-filled record in scratch memory past the input slots.
  static u32 Record(u32 size, u32 index = 0) {
    const u32 address = kScratch + 0x0080'0000 + index * 0x1'0000;
    std::memset(guest::HostAddress(address), 0, size);
    return address;
  }
  static std::string HostText(u32 address) {
    return address != 0 ? std::string(reinterpret_cast<const char*>(guest::HostAddress(address))) : std::string();
  }

  bool HeapAsAtStart() const { return NotAllocated(0) == freeAtStart_ && heap_testing::CheckHeap(0).empty(); }

  bool Logged(std::string_view text) const {
    for (const std::string& message : log_->Messages("system")) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool NothingLogged() const { return log_->Messages("system").empty(); }
  void ClearLog() { log_.emplace(); }

 private:
  u32 freeAtStart_ = 0;
  std::optional<testing_support::LogCapture> log_{std::in_place};
};

}  // namespace game::system_data_testing
