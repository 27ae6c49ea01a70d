// Test fixture for game code that allocates: fresh console memory with the game heaps created, and
// the test's thread allocating from heap 0 (1 MiB; heap 1 has 1 MiB too, the last heap the rest).
// Console threads a test starts are stopped and joined when it ends.
#pragma once

#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "testing/kernel_fixture.h"

namespace testing_support {

class GameHeapTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    game::heap_testing::CreateHeapsInRegion({1024, 1024}, 4);
    game::SetThreadHeapIndex(0);
  }
};

}  // namespace testing_support
