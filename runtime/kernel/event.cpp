#include "runtime/kernel/event.h"

#include <mutex>

#include "runtime/kernel/dispatcher.h"

namespace zix::kernel {

Event::Event(bool manual_reset, bool initial_state, std::string name)
    : WaitableObject(Type::kEvent, std::move(name)), manual_reset_(manual_reset), signaled_(initial_state) {}

bool Event::Set() {
  std::lock_guard lock(DispatcherLock());
  const bool previous = signaled_;
  signaled_ = true;
  SignalLocked();
  return previous;
}

bool Event::Reset() {
  std::lock_guard lock(DispatcherLock());
  const bool previous = signaled_;
  signaled_ = false;
  return previous;
}

void Event::ConsumeLocked() {
  if (!manual_reset_) signaled_ = false;
}

}  // namespace zix::kernel
