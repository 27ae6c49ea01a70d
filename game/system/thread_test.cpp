#include "game/system/thread.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/class_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

std::atomic<int> g_runs{0};

u32 ThreadTest_Body(u32) {
  ++g_runs;
  return 0;
}
GUEST_FUNCTION_AUTO(ThreadTest_Body);

using ThreadTest = testing_support::GameHeapTest;

TEST_F(ThreadTest, ASuspendedThreadRunsOnlyOnceResumedAndOutlivesItsObject) {
  guest::StackFrame frame;
  const u32 descriptor = frame.Alloc(sizeof(ThreadDescriptor));
  *guest::View<ThreadDescriptor>(descriptor) = {0x10000, guest::FunctionAddress(&ThreadTest_Body), 2, 0, 0};
  const u32 thread = OperatorNew(sizeof(Thread));
  Thread::Construct(thread, descriptor);
  const Thread t = *guest::View<Thread>(thread);
  EXPECT_NE(t.handle, 0u);
  EXPECT_NE(t.threadId, 0u);
  EXPECT_NE(t.eventHandle, 0u);
  EXPECT_EQ(t.classTable, ThreadTable.address());

  // Give a started thread every chance to run: a never-resumed one does not.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(g_runs, 0);

  // Destroying the object closes only the thread's event; the thread handle stays usable.
  guest::CallVirtual<void>(thread, Thread::kDeletingDestructorSlot, 1u);
  EXPECT_EQ(console::sysapi::CloseHandle(t.eventHandle), 0u) << "the event is already closed";
  EXPECT_EQ(console::sysapi::ResumeThread(t.handle), 1u);
  EXPECT_EQ(console::sysapi::WaitForSingleObject(t.handle, console::sysapi::kInfinite), console::sysapi::kWaitObject0);
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(console::sysapi::CloseHandle(t.handle), 1u);
}

TEST_F(ThreadTest, AThreadThatIsNoWorkerHasNoEngineWorker) { EXPECT_EQ(GetCurrentEngineThread(), 0u); }

}  // namespace
}  // namespace game
