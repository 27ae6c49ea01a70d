#include "game/system/thread.h"

#include <atomic>
#include <cstddef>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/core/heap.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"
#include "runtime/kernel/bug_check.h"
#include "runtime/kernel/processor_block.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

namespace {
Thread* ThreadAt(u32 thread) { return guest::View<Thread>(thread); }

// Stop code of an engine thread that did not end within its join bound.
constexpr u32 kEngineThreadStuckStopCode = 0x000000E6;
}  // namespace

GUEST_GLOBAL(be<u32>, EngineStopRequest, guest::kDataSegment);

namespace {
// The word is read by every game thread while the main game thread writes it: atomic access.
std::atomic_ref<u32> StopWord() { return std::atomic_ref<u32>(*reinterpret_cast<u32*>(&*EngineStopRequest)); }
}  // namespace

// Stored in console byte order, so the word reads as 1 in console memory too.
void RequestEngineStop() { StopWord().store(__builtin_bswap32(1), std::memory_order_release); }
void ClearEngineStopRequest() { StopWord().store(0, std::memory_order_release); }
u32 IsEngineStopRequested() { return StopWord().load(std::memory_order_acquire) != 0 ? 1 : 0; }

void JoinEngineThread(u32 handle, const char* name) {
  if (handle == 0) return;
  if (console::sysapi::WaitForSingleObject(handle, kEngineThreadJoinTimeoutMs) != 0) {
    zix::AppLog().critical("The {} thread did not end within {} ms of the stop request", name,
                           kEngineThreadJoinTimeoutMs);
    zix::kernel::KeBugCheckEx(kEngineThreadStuckStopCode, handle, kEngineThreadJoinTimeoutMs, 0, 0);
  }
  console::sysapi::CloseHandle(handle);
}

u32 Thread::Construct(u32 thread, u32 descriptor) {
  Thread* t = ThreadAt(thread);
  t->classTable = ThreadTable.address();
  t->handle = 0;
  t->threadId = 0;
  t->eventHandle = 0;
  Create(thread, descriptor);
  return thread;
}

void Thread::Create(u32 thread, u32 descriptor) {
  const ThreadDescriptor d = *guest::View<ThreadDescriptor>(descriptor);
  const u32 handle = console::sysapi::CreateThread(0, d.stackSize, d.startRoutine, thread, console::sysapi::kCreateSuspended,
                                                 thread + offsetof(Thread, threadId));
  ThreadAt(thread)->handle = handle;
  console::sysapi::SetThreadPriority(handle, d.priority);
  console::sysapi::SetThreadProcessor(handle, d.hardwareThread);
  ThreadAt(thread)->eventHandle = console::sysapi::CreateEvent(0, 0, 0, d.eventName);
}

s32 Thread::Resume(u32 thread) { return static_cast<s32>(console::sysapi::ResumeThread(ThreadAt(thread)->handle)); }

void Thread::Destruct(u32 thread) {
  ThreadAt(thread)->classTable = ThreadTable.address();
  console::sysapi::CloseHandle(ThreadAt(thread)->eventHandle);
}

void Thread::DeletingDestructor(u32 thread, u32 flags) {
  Destruct(thread);
  if ((flags & 1) != 0) FreeHeapBlock(thread, 1);
}

static_assert(sizeof(EngineThreadBlock) <= zix::kernel::kEngineThreadBlockSize);

void SetCurrentEngineThread(u32 worker) { CurrentEngineThreadBlock()->currentEngineWorker = worker; }

GUEST_FUNCTION_AUTO(Thread::DeletingDestructor);
GUEST_CLASS_TABLE(ThreadTable, {Thread::DeletingDestructor});

}  // namespace game
