// The I/O layer under real threads: requesters submitting and cancelling from several threads while
// a console thread plays the processor-4 worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/system/io_services.h"
#include "game/system/io_services_test_support.h"
#include "runtime/cpu/function_registry.h"

namespace game::io_testing {
namespace {

std::atomic<bool> workerStop{false};
std::atomic<bool> workerExited{false};

// The processor-4 worker's loop: a 2 ms alertable sleep, then one step when there is work.
u32 IoWorkerLoop(u32) {
  while (!workerStop.load()) {
    console::sysapi::SleepEx(2, 1);
    if (IsIoServiceBusy() == 1) StepIoService();
  }
  workerExited = true;
  return 0;
}
GUEST_FUNCTION_AUTO(IoWorkerLoop);

constexpr u32 kThreads = 4;
constexpr u32 kPerThread = 64;
constexpr u32 kOutstanding = 8;
constexpr u32 kFromHeapZero = 0x8000;  // context bit: the receiver owns and frees the buffer

u32 Context(u32 thread, u32 i, u32 entry, bool heapZero) {
  return (thread << 24) | (entry << 16) | (heapZero ? kFromHeapZero : 0) | i;
}

class IoThreadsTest : public IoServicesTest, public testing::WithParamInterface<u32> {
 protected:
  void StartWorker() {
    workerStop = false;
    workerExited = false;
    worker_ = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(IoWorkerLoop), 0, 0, 0);
    ASSERT_NE(worker_, 0u);
  }
  // Stops and joins the worker; the layer may be shut down afterwards.
  void StopWorker() {
    if (worker_ == 0) return;
    workerStop = true;
    EXPECT_EQ(console::sysapi::WaitForSingleObject(worker_, 5000), 0u);
    EXPECT_TRUE(workerExited.load());
    console::sysapi::CloseHandle(worker_);
    worker_ = 0;
  }
  void TearDown() override {
    StopWorker();
    IoServicesTest::TearDown();
  }
  u32 worker_ = 0;
};

// Each request ends exactly once, delivered with its bytes or cancelled and released; deliveries
// keep submission order; afterwards every file request and queue record is free.
TEST_P(IoThreadsTest, RequestersSubmitAndCancelWhileTheWorkerSteps) {
  Start(GetParam(), 8, 1, kIoHeap, 128);
  {
    std::lock_guard<std::mutex> lock(Deliveries().mutex);
    Deliveries().during = [](const Delivery& d) {
      if ((d.context & kFromHeapZero) != 0) FreeHeapBlock(d.buffer, 0);
    };
  }
  StartWorker();

  std::mutex resultsMutex;
  std::map<u32, u16> serials;  // context -> serial: the order of submission
  std::map<u32, u32> cancelled;
  std::atomic<u32> failures{0};
  const auto delivered = [&](u32 context) {
    std::lock_guard<std::mutex> lock(Deliveries().mutex);
    for (const Delivery& d : Deliveries().deliveries) {
      if (d.context == context) return true;
    }
    return false;
  };

  std::vector<std::thread> threads;
  for (u32 t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const u32 scratch = 0x20800000 + t * 0x10000;
      struct Pending {
        u32 handle;
        u32 context;
        bool cancelRequested;
      };
      std::vector<Pending> pending;
      // Waits until every pending request has ended (delivered, or cancelled and released here).
      const auto settle = [&] {
        for (const Pending& p : pending) {
          bool done = false;
          for (int tries = 0; tries < 10000 && !done; ++tries) {
            if (delivered(p.context)) break;
            if (p.cancelRequested) {
              if (const u32 r = FindIoRequest(p.handle); r != 0) {
                Mutex::Lock(r);
                if (FindIoRequest(p.handle) == r && ReleaseCancelledIoRequest(r) == 1) {
                  std::lock_guard<std::mutex> lock(resultsMutex);
                  cancelled[p.context] += 1;
                  done = true;
                }
                Mutex::Unlock(r);
              }
            } else {
              std::lock_guard<std::mutex> lock(resultsMutex);
              done = cancelled.count(p.context) != 0;
            }
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        pending.clear();
      };
      for (u32 i = 0; i < kPerThread; ++i) {
        const u32 entry = (t + i) % Entries().size();
        const bool heapZero = (i % 3) != 0;
        const u32 context = Context(t, i, entry, heapZero);
        const std::string& path = Entries()[entry].path;
        const u32 text = scratch;
        std::memcpy(guest::HostAddress(text), path.c_str(), path.size() + 1);
        const u32 completion = scratch + 0x100;
        auto* c = guest::View<IoCompletion>(completion);
        c->callback = RecordIoDeliveryAddress();
        c->context = context;
        c->carried[0] = 0;
        c->carried[1] = 0;
        const u32 handle = scratch + 0x1000 + 8 * i;
        SubmitRead(handle, text, heapZero ? 0 : kIoHeapSelector, completion);
        if (guest::View<IoRequestHandle>(handle)->key == 0) {
          failures += 1;
          continue;
        }
        {
          std::lock_guard<std::mutex> lock(resultsMutex);
          serials[context] = guest::View<IoRequestHandle>(handle)->serial;
        }
        bool cancelRequested = false;
        if (i % 4 >= 2) {
          if (i % 2 != 0) std::this_thread::sleep_for(std::chrono::microseconds(500 * (i % 5)));
          // The record is held while it is checked and cancelled, so it cannot be reused between.
          if (const u32 r = FindIoRequest(handle); r != 0) {
            Mutex::Lock(r);
            if (FindIoRequest(handle) == r) {
              if (i % 4 == 3) {
                CancelIoRequestAndWait(r);
                std::lock_guard<std::mutex> lock(resultsMutex);
                cancelled[context] += 1;
              } else {
                if (RequestIoCancel(r) != 1) failures += 1;
                cancelRequested = true;
              }
            }
            Mutex::Unlock(r);
          }
        }
        pending.push_back({handle, context, cancelRequested});
        if (pending.size() >= kOutstanding) settle();
      }
      settle();
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(testing_support::Eventually([] { return IsIoServiceBusy() == 0; }));
  StopWorker();

  EXPECT_EQ(failures.load(), 0u);
  const std::vector<Delivery> d = Delivered();
  std::map<u32, u32> deliveredCount;
  for (const Delivery& one : d) {
    deliveredCount[one.context] += 1;
    const u32 entry = (one.context >> 16) & 0xFF;
    EXPECT_EQ(one.data, Expected(Entries()[entry].path)) << std::hex << one.context;
  }
  u32 cancels = 0;
  for (const auto& [context, serial] : serials) {
    const u32 ends = deliveredCount[context] + (cancelled.count(context) != 0 ? cancelled[context] : 0);
    EXPECT_EQ(ends, 1u) << std::hex << context;
    cancels += cancelled.count(context) != 0 ? 1 : 0;
  }
  EXPECT_EQ(serials.size(), size_t{kThreads * kPerThread});
  EXPECT_GT(cancels, 0u);
  EXPECT_GT(d.size(), 0u);
  // Delivered in the order of submission (serials do not wrap in this run).
  for (size_t i = 1; i < d.size(); ++i) {
    EXPECT_LT(serials[d[i - 1].context], serials[d[i].context]) << i;
  }
  EXPECT_EQ(FreeFileRequests(), kFileRequestCount);
  EXPECT_EQ(BusyRecords(), 0u);
  // Stopped and joined: the shutdown can go ahead, and nothing steps afterwards.
  ShutdownIoServices();
}

INSTANTIATE_TEST_SUITE_P(FileModes, IoThreadsTest, testing::Values(0u, 1u),
                         [](const testing::TestParamInfo<u32>& info) { return info.param == 0 ? "Immediate" : "Queued"; });

}  // namespace
}  // namespace game::io_testing
