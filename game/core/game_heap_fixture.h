// Test fixture for game code that allocates: fresh console memory with the game heaps created, and
// the test's thread allocating from heap 0 (1 MiB; heap 1 has 1 MiB too, the last heap the rest).
#pragma once

#include "game/core/allocation_context.h"
#include "game/core/heap_test_support.h"
#include "testing/console_memory_fixture.h"

namespace testing_support {

class GameHeapTest : public ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    game::heap_testing::CreateHeapsInRegion({1024, 1024}, 4);
    game::SetThreadHeapIndex(0);
  }
};

}  // namespace testing_support
