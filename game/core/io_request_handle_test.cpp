#include "game/core/io_request_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "game/system/io_services.h"
#include "game/system/io_services_test_support.h"

namespace game::io_testing {
namespace {

class IoRequestHandleTest : public IoServicesTest {
 protected:
  // Sets a record's state as the machine does, under the queue's lock.
  static void SetStateOf(u32 request, u32 state) {
    MutexHold hold(QueueLock(Queue()));
    Request(request)->state = state;
  }
  struct Answers {
    u32 waiting, reading, completing, cancel, end16;
  };
  static Answers Ask(u32 handle) {
    return {IsIoRequestInStates1To5(handle), IsIoRequestInState6(handle), IsIoRequestInState9(handle),
            CancelIoRequestByHandle(handle), EndIoRequestInState16(handle)};
  }
  static void ExpectNoRequest(u32 handle) {
    const Answers a = Ask(handle);
    EXPECT_EQ(a.waiting, 0u);
    EXPECT_EQ(a.reading, 0u);
    EXPECT_EQ(a.completing, 0u);
    EXPECT_EQ(a.cancel, 0u);
    EXPECT_EQ(a.end16, 0u);
    EXPECT_EQ(GetIoRequestStateByHandle(handle), -1);
    const auto start = std::chrono::steady_clock::now();
    WaitAndEndIoRequest(handle);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
};

// A handle that was never filled (all zero) matches the cleared records' key and serial, but names
// no request; nor does the handle of a delivered request whose record now serves another.
TEST_F(IoRequestHandleTest, AHandleThatNamesNoRequestGivesZeroEverywhere) {
  Start(0, 8, 1, kIoHeap, 1);  // one record, so the second read takes the first one's
  const u32 never = HandleSlot();
  ExpectNoRequest(never);

  const u32 first = Read("TEST/TWO", 0, 1);
  StepUntilDelivered(1);
  ASSERT_EQ(Delivered().size(), 1u);
  FreeHeapBlock(Delivered()[0].buffer, 0);
  ExpectNoRequest(first);

  const u32 second = Read("TEST/TWO", 0, 2);
  const u32 reused = FindIoRequest(second);
  ASSERT_NE(reused, 0u);
  EXPECT_EQ(Handle(first).key, Handle(second).key) << "the same entry: only the serial tells them apart";
  ExpectNoRequest(first);
  EXPECT_EQ(StateOf(reused), kIoQueued) << "the old handle left the new request alone";
  StepUntilDelivered(2);
  ASSERT_EQ(Delivered().size(), 2u);
  EXPECT_EQ(Delivered()[1].context, 2u);
  FreeHeapBlock(Delivered()[1].buffer, 0);
  ExpectNoRequest(HandleSlot());
}

// The state tests by the number the record holds; a state read as negative is not 1 to 5.
TEST_F(IoRequestHandleTest, TheStateTestsCompareTheRecordsState) {
  Start(0);
  const u32 handle = Read("TEST/TWO", 0, 1);
  const u32 request = FindIoRequest(handle);
  ASSERT_NE(request, 0u);
  struct Case {
    u32 state;
    u32 waiting, reading, completing;
  };
  const Case cases[] = {{1, 1, 0, 0},  {2, 1, 0, 0},  {5, 1, 0, 0},  {6, 0, 1, 0},
                        {7, 0, 0, 0},  {9, 0, 0, 1},  {16, 0, 0, 0}, {0x80000003u, 0, 0, 0},
                        {0xFFFFFFFFu, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    SetStateOf(request, c.state);
    EXPECT_EQ(IsIoRequestInStates1To5(handle), c.waiting);
    EXPECT_EQ(IsIoRequestInState6(handle), c.reading);
    EXPECT_EQ(IsIoRequestInState9(handle), c.completing);
  }
  // Free names nothing even with the key and serial in place.
  SetStateOf(request, kIoFree);
  EXPECT_EQ(GetIoRequestStateByHandle(handle), -1);
  SetStateOf(request, kIoQueued);
  CancelIoRequestAndWait(request);
}

TEST_F(IoRequestHandleTest, EndingInState16TouchesOnlyACancelledRequest) {
  Start(0);
  const u32 handle = Read("TEST/TWO", 0, 1);
  const u32 request = FindIoRequest(handle);
  SetStateOf(request, kIoReadPending);
  EXPECT_EQ(EndIoRequestInState16(handle), 0u);
  EXPECT_EQ(StateOf(request), kIoReadPending);
  EXPECT_EQ(Request(request)->cancelState, kIoCancelNone);
  EXPECT_EQ(FindIoRequest(handle), request);

  // Back to waiting: a cancel by handle ends it Cancelled at the next step, and only then does
  // the end in state 16 release it.
  SetStateOf(request, kIoQueued);
  EXPECT_EQ(CancelIoRequestByHandle(handle), 1u);
  EXPECT_EQ(EndIoRequestInState16(handle), 0u);
  StepIoService();
  EXPECT_EQ(StateOf(request), kIoCancelled);
  EXPECT_EQ(EndIoRequestInState16(handle), 1u);
  EXPECT_EQ(StateOf(request), kIoFree);
  EXPECT_EQ(EndIoRequestInState16(handle), 0u);
  EXPECT_TRUE(Delivered().empty());
  EXPECT_EQ(BusyRecords(), 0u);
}

// A cancel by handle is refused while the request is being delivered; a wait ends it at once when
// it is waiting, and waits out a delivery running on another thread.
TEST_F(IoRequestHandleTest, WaitingAndCancellingAroundTheDelivery) {
  Start(0);
  const u32 queued = Read("TEST/ONE", 0, 1);
  const u32 queuedRequest = FindIoRequest(queued);
  WaitAndEndIoRequest(queued);
  EXPECT_EQ(StateOf(queuedRequest), kIoFree);

  const u32 handle = Read("TEST/TWO", 0, 2);
  std::atomic<bool> waiterReturned{false};
  bool returnedDuringDelivery = true;
  u32 cancelDuring = 99;
  std::thread waiter;
  {
    std::lock_guard<std::mutex> lock(Deliveries().mutex);
    Deliveries().during = [&](const Delivery&) {
      cancelDuring = CancelIoRequestByHandle(handle);
      waiter = std::thread([&] {
        WaitAndEndIoRequest(handle);
        waiterReturned = true;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      returnedDuringDelivery = waiterReturned.load();
    };
  }
  StepUntilDelivered(1);
  waiter.join();
  EXPECT_EQ(cancelDuring, 0u);
  EXPECT_FALSE(returnedDuringDelivery);
  EXPECT_TRUE(waiterReturned.load());
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(Delivered()[0].context, 2u);
  FreeHeapBlock(Delivered()[0].buffer, 0);
  EXPECT_EQ(BusyRecords(), 0u);
}

}  // namespace
}  // namespace game::io_testing
