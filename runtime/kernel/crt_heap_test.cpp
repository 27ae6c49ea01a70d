#include "runtime/kernel/crt_heap.h"

#include <gtest/gtest.h>

#include "runtime/memory/guest_memory.h"
#include "runtime/memory/memory_map.h"
#include "testing/console_memory_fixture.h"

namespace {

class CrtHeapTest : public testing_support::ConsoleMemoryTest {};

TEST_F(CrtHeapTest, ReservesAConsoleRangeOfTheSizeAsked) {
  ASSERT_TRUE(zix::kernel::crt::InitHeap(4, guest::Base()));
  EXPECT_EQ(zix::kernel::crt::HeapSize(), 4u * 1024 * 1024);
  EXPECT_GE(zix::kernel::crt::HeapBase(), guest::map::kVirtualBase);
  EXPECT_LE(zix::kernel::crt::HeapBase() + zix::kernel::crt::HeapSize(), guest::map::kVirtualEnd);
}

TEST_F(CrtHeapTest, FailsWithoutMemoryOrRoomForIt) {
  EXPECT_FALSE(zix::kernel::crt::InitHeap(4, nullptr));
  EXPECT_FALSE(zix::kernel::crt::InitHeap(0, guest::Base()));
  EXPECT_FALSE(zix::kernel::crt::InitHeap(4096, guest::Base()));  // more than the virtual range holds
  EXPECT_EQ(zix::kernel::crt::HeapSize(), 0u);
}

}  // namespace
