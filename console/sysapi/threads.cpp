#include "console/sysapi/threads.h"

#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/resolver.h"
#include "runtime/kernel/console_range.h"
#include "runtime/kernel/dispatcher.h"
#include "runtime/kernel/handle_table.h"
#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/thread_id.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace console::sysapi {

namespace {

using zix::kernel::KernelThread;

std::shared_ptr<KernelThread> LookupThread(u32 handle, const char* operation) {
  auto thread = zix::kernel::Handles().LookupAs<KernelThread>(handle);
  if (thread == nullptr) zix::KernelLog().error("{}: {:08X} is not a thread handle", operation, handle);
  return thread;
}

}  // namespace

u32 GetCurrentThreadId() { return zix::kernel::CurrentThreadId(); }
GUEST_FUNCTION_AUTO(GetCurrentThreadId);

u32 CreateThread(u32 security, u32 stack_size, u32 start_routine, u32 parameter, u32 flags, u32 thread_id_out) {
  (void)security;
  if (zix::ResolveIndirectFunction(start_routine) == nullptr) {
    zix::KernelLog().error("CreateThread: no function at start routine {:08X}", start_routine);
    return 0;
  }
  if (thread_id_out != 0 && !zix::kernel::IsAccessibleRange(thread_id_out, 4)) {
    zix::KernelLog().error("CreateThread: cannot write the thread id to {:08X}", thread_id_out);
    return 0;
  }
  // Made suspended in any case, so the id is written before the thread can look for it.
  auto thread = KernelThread::Create(stack_size, start_routine, parameter, true);
  if (thread == nullptr) return 0;
  const u32 handle = zix::kernel::Handles().Insert(thread);
  if (thread_id_out != 0) guest::Store32(thread_id_out, thread->id());
  if ((flags & kCreateSuspended) == 0) thread->Resume();
  return handle;
}
GUEST_FUNCTION_AUTO(CreateThread);

u32 ResumeThread(u32 handle) {
  auto thread = LookupThread(handle, "ResumeThread");
  return thread == nullptr ? 0xFFFFFFFF : thread->Resume();
}
GUEST_FUNCTION_AUTO(ResumeThread);

u32 SetThreadPriority(u32 handle, s32 priority) {
  auto thread = LookupThread(handle, "SetThreadPriority");
  return thread != nullptr && thread->SetPriority(priority) ? 1 : 0;
}
GUEST_FUNCTION_AUTO(SetThreadPriority);

u32 SetThreadProcessor(u32 handle, u32 processor) {
  auto thread = LookupThread(handle, "SetThreadProcessor");
  return thread == nullptr ? 0xFFFFFFFF : thread->SetProcessor(processor);
}
GUEST_FUNCTION_AUTO(SetThreadProcessor);

void ExitThread(u32 exit_code) { zix::kernel::ExitCurrentThread(exit_code); }
GUEST_FUNCTION_AUTO(ExitThread);

void Sleep(u32 ms) { zix::kernel::DelayExecution(ms, false); }
GUEST_FUNCTION_AUTO(Sleep);

u32 SleepEx(u32 ms, u32 alertable) { return zix::kernel::DelayExecution(ms, alertable != 0); }
GUEST_FUNCTION_AUTO(SleepEx);

u32 SleepExResult(u32 ms, u32 alertable) { return SleepEx(ms, alertable); }
GUEST_FUNCTION_AUTO(SleepExResult);

}  // namespace console::sysapi
