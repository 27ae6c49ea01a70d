#include "runtime/kernel/apc.h"

#include <mutex>

#include "runtime/cpu/call.h"
#include "runtime/kernel/dispatcher.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace zix::kernel {

bool QueueApc(KernelThread& thread, u32 routine, u32 arg0, u32 arg1, u32 arg2) {
  if (routine == 0) {
    KernelLog().error("QueueApc: no routine given for thread {:X}", thread.id());
    return false;
  }
  std::lock_guard lock(DispatcherLock());
  if (thread.IsSignaledLocked()) {
    KernelLog().error("QueueApc: thread {:X} has ended; routine {:08X} is not queued", thread.id(), routine);
    return false;
  }
  thread.apcs_locked().push_back(Apc{routine, {arg0, arg1, arg2}});
  thread.wake_locked().notify_all();
  return true;
}

u32 RunQueuedApcs(KernelThread& self) {
  u32 count = 0;
  for (;;) {
    Apc apc;
    {
      std::lock_guard lock(DispatcherLock());
      if (self.apcs_locked().empty()) return count;
      apc = self.apcs_locked().front();
      self.apcs_locked().pop_front();
    }
    guest::Call<void>(apc.routine, apc.args[0], apc.args[1], apc.args[2]);
    ++count;
  }
}

}  // namespace zix::kernel
