#include "runtime/ui/windowed_app_context.h"

#include <utility>

namespace zix::ui {

WindowedAppContext::WindowedAppContext() : ui_thread_(std::this_thread::get_id()) {}

WindowedAppContext::~WindowedAppContext() = default;

void WindowedAppContext::CallInUIThread(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
  }
  NotifyUILoopOfPendingFunctions();
}

void WindowedAppContext::CallInUIThreadDeferred(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    deferred_.push_back(std::move(fn));
  }
  NotifyUILoopOfPendingFunctions();
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread(bool run_deferred) {
  // Taken before anything runs, so that what the functions defer waits for a later pass.
  std::vector<std::function<void()>> deferred;
  if (run_deferred) {
    std::lock_guard lock(mutex_);
    deferred.swap(deferred_);
  }
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) break;
      batch.swap(pending_);
    }
    for (auto& fn : batch) fn();
  }
  for (auto& fn : deferred) fn();
}

void WindowedAppContext::QuitFromUIThread(int exit_code) {
  if (exit_code != 0) exit_code_.store(exit_code);
  quit_requested_.store(true);
  NotifyUILoopOfPendingFunctions();
}

bool WindowedAppContext::HasPendingFunctions() {
  std::lock_guard lock(mutex_);
  return !pending_.empty() || !deferred_.empty();
}

}  // namespace zix::ui
