// The sample's screen layout, its layout data and a keyed pack request loaded through the request
// service, delivered on a stepping console thread while the main thread polls.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/framework/data/keyed_pack_request.h"
#include "game/framework/data/layout_data.h"
#include "game/framework/slots/layout_2d.h"
#include "game/render/handle_table.h"
#include "game/system/io_services.h"
#include "game/system/io_services_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "tools/sample_game_data.h"

namespace game::io_testing {
namespace {

std::atomic<bool> g_stepperStop{false};
std::atomic<u32> g_stepperSteps{0};
std::atomic<u32> g_stepperChanged{0};  // steps after which the thread's heap or direction differed
std::atomic<u32> g_handlerSize{0};
std::atomic<u32> g_handlerCalls{0};
// The requests the main thread waits for. Their done words are written on the stepping thread, so
// that thread reads them and raises the flag the main thread polls.
std::array<std::atomic<u32>, 3> g_watched{};
std::atomic<bool> g_watchedDone{false};

bool WatchedRequestsDone() {
  for (const auto& request : g_watched) {
    const u32 address = request.load();
    if (address == 0 || guest::View<AsyncRequest>(address)->done != 1) return false;
  }
  return true;
}

constexpr u32 kStepperHeap = 2;

// The processor-4 worker's loop, on a thread whose own heap is the last one, allocating top-down.
u32 LayoutStepperLoop(u32) {
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  SetThreadHeapIndex(kStepperHeap);
  SetThreadAllocationDirection(kAllocateTopDown);
  while (!g_stepperStop.load()) {
    console::sysapi::SleepEx(1, 1);
    if (IsIoServiceBusy() != 1) continue;
    StepIoService();
    ++g_stepperSteps;
    if (WatchedRequestsDone()) g_watchedDone = true;
    if (GetThreadHeapIndex() != kStepperHeap || GetThreadAllocationDirection() != kAllocateTopDown) ++g_stepperChanged;
  }
  return 0;
}
GUEST_FUNCTION_AUTO(LayoutStepperLoop);

void RecordAnimationBundle(u32, u32 size) {
  g_handlerSize = size;
  ++g_handlerCalls;
}
GUEST_FUNCTION_AUTO(RecordAnimationBundle);

class LayoutLoadingThreadsTest : public IoServicesTest {
 protected:
  void TearDown() override {
    StopStepper();
    IoServicesTest::TearDown();
  }
  void StopStepper() {
    if (stepper_ == 0) return;
    g_stepperStop = true;
    EXPECT_EQ(console::sysapi::WaitForSingleObject(stepper_, 5000), 0u);
    console::sysapi::CloseHandle(stepper_);
    stepper_ = 0;
  }
  u32 stepper_ = 0;
};

TEST_F(LayoutLoadingThreadsTest, DeliveriesOnTheSteppingThreadLeaveItsHeapAndDirectionAsTheyWere) {
  std::string error;
  ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game-sample", &error)) << error;
  zix::kernel::FileSystem().UnmountAll();
  zix::kernel::SetContentRoots(folder_.path() / "game-sample", folder_.path() / "user");
  Start(0);
  CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);

  const u32 layout = OperatorNew(sizeof(Layout2D));
  Layout2D::Construct(layout, 0);
  const u32 data = OperatorNew(sizeof(Layout2DData));
  Layout2DData::Construct(data, 0, 1);
  const u32 handlers = kWords + 0x8000;
  guest::View<PackHandlerEntry>(handlers)->keyWord = kLayoutDataAnimKey;
  guest::View<PackHandlerEntry>(handlers)->handler = guest::FunctionAddress(RecordAnimationBundle);
  g_stepperStop = false;
  g_stepperSteps = 0;
  g_stepperChanged = 0;
  g_handlerCalls = 0;
  g_watchedDone = false;
  g_watched[0] = layout + offsetof(Layout2D, request);
  g_watched[1] = data;
  g_watched[2] = 0;
  stepper_ = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(LayoutStepperLoop), 0, 0, 0);
  ASSERT_NE(stepper_, 0u);

  Layout2D::Load(layout, Text("SCRN/LAYT"), sample_data::kSampleLayoutKey, 1);
  Layout2DData::Load(data, Text("SCRN/LDAT"), kLayoutDataResourceKey, kLayoutDataAnimKey, 0, 0);
  const u32 keyed = OperatorNew(sizeof(KeyedPackRequest));
  KeyedPackRequest::Construct(keyed, Text("SCRN/LDAT"), handlers, 1, 0);
  g_watched[2] = keyed;
  const auto done = [&] {
    return guest::View<Layout2D>(layout)->request.done == 1 && guest::View<AsyncRequest>(data)->done == 1 &&
           guest::View<AsyncRequest>(keyed)->done == 1;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_watchedDone && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  StopStepper();
  ASSERT_TRUE(done());

  EXPECT_GT(g_stepperSteps.load(), 0u);
  EXPECT_EQ(g_stepperChanged.load(), 0u);
  EXPECT_EQ(guest::View<Layout2D>(layout)->loaded, 1u);
  EXPECT_EQ(guest::View<SlotTable>(layout)->recordCount, 12);
  EXPECT_EQ(guest::View<Layout2DData>(data)->loaded, 1u);
  EXPECT_EQ(guest::View<Layout2DData>(data)->animCount, 1u);
  EXPECT_EQ(g_handlerCalls.load(), 1u);
  EXPECT_GT(g_handlerSize.load(), 0u);
  // The objects' own allocations went to their heap, not the stepping thread's.
  EXPECT_EQ(GetHeapIndexOfBlock(guest::View<SlotTable>(layout)->base.records), 0);
  EXPECT_EQ(GetHeapIndexOfBlock(guest::View<Layout2DData>(data)->animEntries - 4), 0);

  guest::CallVirtual<void>(keyed, 0, 1u);
  guest::CallVirtual<void>(data, 0, 1u);
  guest::CallVirtual<void>(layout, 0, 1u);
  DestroyRenderObjectTable(*RenderObjectHandlesOwner);
}

}  // namespace
}  // namespace game::io_testing
