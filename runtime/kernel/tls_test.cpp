#include "runtime/kernel/tls.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/kernel/processor_block.h"
#include "testing/console_memory_fixture.h"

namespace zix::kernel {
namespace {

using TlsTest = testing_support::ConsoleMemoryTest;

TEST_F(TlsTest, SlotsHoldAValuePerThreadAndAreClearedWhenFreed) {
  const u32 slot = KeTlsAlloc();
  ASSERT_LT(slot, kTlsSlotCount);
  EXPECT_EQ(KeTlsGetValue(slot), 0u);
  EXPECT_EQ(KeTlsSetValue(slot, 0x1234), 1u);
  EXPECT_EQ(KeTlsGetValue(slot), 0x1234u);

  u32 seen_elsewhere = 1;
  std::thread([&] {
    seen_elsewhere = KeTlsGetValue(slot);
    KeTlsSetValue(slot, 99);
  }).join();
  EXPECT_EQ(seen_elsewhere, 0u);
  EXPECT_EQ(KeTlsGetValue(slot), 0x1234u);

  EXPECT_EQ(KeTlsFree(slot), 1u);
  EXPECT_EQ(KeTlsFree(slot), 0u);
  EXPECT_EQ(KeTlsGetValue(slot), 0u);
  EXPECT_EQ(KeTlsSetValue(slot, 5), 0u);
  // Handed out again, the slot starts empty on the threads that had set it.
  EXPECT_EQ(KeTlsAlloc(), slot);
  EXPECT_EQ(KeTlsGetValue(slot), 0u);
  KeTlsFree(slot);
}

TEST_F(TlsTest, SlotsRunOutAndBadIndicesAreRefused) {
  std::vector<u32> slots;
  for (u32 i = 0; i < kTlsSlotCount; ++i) slots.push_back(KeTlsAlloc());
  EXPECT_EQ(KeTlsAlloc(), 0xFFFFFFFFu);
  EXPECT_EQ(KeTlsSetValue(kTlsSlotCount, 1), 0u);
  EXPECT_EQ(KeTlsGetValue(0xFFFFFFFF), 0u);
  EXPECT_EQ(KeTlsFree(kTlsSlotCount), 0u);
  for (u32 slot : slots) EXPECT_EQ(KeTlsFree(slot), 1u);
}

}  // namespace
}  // namespace zix::kernel
