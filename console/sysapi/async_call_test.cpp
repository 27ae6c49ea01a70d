#include "console/sysapi/async_call.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"

namespace console::sysapi {
namespace {

constexpr u32 kAsyncRecord = 0x00130000;
constexpr u32 kAsyncLength = 0x00130040;

using AsyncCallTest = testing_support::KernelTest;

TEST_F(AsyncCallTest, APendingCallIsSeenDoneWithItsLengthOnlyAfterItCompletes) {
  ASSERT_TRUE(StartOverlapped(kAsyncRecord));
  guest::Store32(kAsyncLength, 0xFFFFFFFF);
  EXPECT_EQ(XGetOverlappedResult(kAsyncRecord, kAsyncLength, 0), kErrorIoPending);
  EXPECT_EQ(guest::Load32(kAsyncLength), 0xFFFFFFFFu) << "no length while pending";

  // Completed by another thread while this one waits.
  std::thread completer([] { CompleteOverlapped(kAsyncRecord, kErrorSuccess, 7); });
  EXPECT_EQ(XGetOverlappedResult(kAsyncRecord, kAsyncLength, 1), kErrorSuccess);
  completer.join();
  EXPECT_EQ(guest::Load32(kAsyncLength), 7u);
  EXPECT_EQ(guest::Load32(kAsyncRecord), kErrorSuccess);

  CompleteOverlapped(kAsyncRecord, kErrorCancelled, 0);
  EXPECT_EQ(XGetOverlappedResult(kAsyncRecord, 0, 0), kErrorCancelled);
}

TEST_F(AsyncCallTest, RecordsOutsideConsoleMemoryAreRefused) {
  EXPECT_FALSE(StartOverlapped(0xFFFFFFF0));
  EXPECT_EQ(XGetOverlappedResult(0xFFFFFFF0, 0, 0), kErrorInvalidParameter);
  ASSERT_TRUE(StartOverlapped(kAsyncRecord));
  EXPECT_EQ(XGetOverlappedResult(kAsyncRecord, 0xFFFFFFFE, 0), kErrorInvalidParameter);
}

}  // namespace
}  // namespace console::sysapi
