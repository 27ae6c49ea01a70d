#include "runtime/system/xthread.h"

#include "runtime/kernel/kernel_thread.h"
#include "runtime/kernel/status.h"

namespace zix::system {

XThread* XThread::Create(std::shared_ptr<kernel::KernelThread> thread) { return new XThread(std::move(thread)); }

XThread::XThread(std::shared_ptr<kernel::KernelThread> thread) : XObject(thread), thread_(std::move(thread)) {}

XThread::~XThread() = default;

u32 XThread::Resume(u32* previous_suspend_count) {
  const u32 previous = thread_->Resume();
  if (previous_suspend_count != nullptr) *previous_suspend_count = previous;
  return kernel::kStatusSuccess;
}

}  // namespace zix::system
