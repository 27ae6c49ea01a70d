// A console thread handed to the shell (the console main thread).
#pragma once

#include <memory>

#include "runtime/base/types.h"
#include "runtime/system/xobject.h"

namespace zix::kernel {
class KernelThread;
}

namespace zix::system {

class XThread final : public XObject {
 public:
  // With one reference, the caller's.
  static XThread* Create(std::shared_ptr<kernel::KernelThread> thread);

  // Lowers the suspend count; the thread runs when it reaches 0. The previous count goes to
  // `previous_suspend_count` when it is not null. Always 0 (success).
  u32 Resume(u32* previous_suspend_count);

  kernel::KernelThread& thread() const { return *thread_; }

 private:
  explicit XThread(std::shared_ptr<kernel::KernelThread> thread);
  ~XThread() override;

  std::shared_ptr<kernel::KernelThread> thread_;
};

}  // namespace zix::system
