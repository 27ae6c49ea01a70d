// Test fixture for game code that allocates: fresh console memory with the game heaps created, and
// the test's thread allocating from heap 0 (1 MiB; heap 1 has 1 MiB too, the last heap the rest).
// A fixture that needs the game's own count of heaps overrides HeapSizes and MaxHeaps.
// Console threads a test starts are stopped and joined when it ends.
#pragma once

#include <vector>

#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "testing/kernel_fixture.h"

namespace testing_support {

class GameHeapTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    game::heap_testing::CreateHeapsInRegion(HeapSizes(), MaxHeaps());
    game::SetThreadHeapIndex(0);
  }

  // The sizes (KiB) of the heaps before the last, which takes the rest of the region.
  virtual std::vector<s32> HeapSizes() const { return {1024, 1024}; }
  virtual u32 MaxHeaps() const { return 4; }
};

// The game's 48 heaps: heaps 0 and 1 of 1 MiB, heaps 2 to 46 of 64 KiB, heap 47 the rest.
class GameHeaps48Test : public GameHeapTest {
 protected:
  std::vector<s32> HeapSizes() const override {
    std::vector<s32> sizes(47, 64);
    sizes[0] = 1024;
    sizes[1] = 1024;
    return sizes;
  }
  u32 MaxHeaps() const override { return 48; }
};

}  // namespace testing_support
