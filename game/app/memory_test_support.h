// The game's memory laid out as at start-up, for tests of the allocation hooks and their users.
#pragma once

#include "game/app/memory_categories.h"
#include "game/app/memory_hooks.h"
#include "console/sysapi/memory_defaults.h"
#include "testing/kernel_fixture.h"

namespace game::memory_testing {

constexpr u32 kKiB = 1024;
constexpr u32 kMiB = 1024 * 1024;

constexpr u32 Attributes(u32 id, u32 alignment_code = 0, u32 protection = 0, bool zero = false,
                         bool physical = false) {
  return (physical ? console::sysapi::kXMemPhysicalBit : 0) | (zero ? console::sysapi::kXMemZeroBit : 0) |
         (protection << 28) | (alignment_code << 24) | (id << 16);
}
constexpr u32 Physical(u32 id, u32 alignment_code = 0, u32 protection = 0, bool zero = false) {
  return Attributes(id, alignment_code, protection, zero, true);
}

inline const XMemPool& PoolRecord(u32 pool) { return (*XMemPools)[pool]; }
inline const XMemState& HookState() { return *XMemAllocatorState; }

// Fresh console memory with the game's memory categories registered.
class GameMemoryTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    RegisterMemoryCategories();
  }
};

}  // namespace game::memory_testing
