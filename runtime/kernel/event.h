// Event objects. A manual-reset event stays set, releasing every waiter, until it is reset; an
// auto-reset event releases one waiter per set and resets itself as it does.
#pragma once

#include <memory>
#include <string>

#include "runtime/kernel/kernel_object.h"

namespace zix::kernel {

class Event final : public WaitableObject {
 public:
  Event(bool manual_reset, bool initial_state, std::string name);

  // Set and Reset return the previous state.
  bool Set();
  bool Reset();

  bool manual_reset() const { return manual_reset_; }

  bool IsSignaledLocked() const override { return signaled_; }
  void ConsumeLocked() override;

 private:
  const bool manual_reset_;
  bool signaled_;  // under the dispatcher lock
};

}  // namespace zix::kernel
