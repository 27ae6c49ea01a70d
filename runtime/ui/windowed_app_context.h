// The UI thread of a windowed application: the thread that constructed the context runs the
// message loop, and other threads hand it functions to run.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zix::ui {

class WindowedAppContext {
 public:
  WindowedAppContext(const WindowedAppContext&) = delete;
  WindowedAppContext& operator=(const WindowedAppContext&) = delete;
  virtual ~WindowedAppContext();

  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }

  // Any thread: runs `fn` on the UI thread when it next executes pending functions. Never runs it
  // inline and never waits for it.
  void CallInUIThread(std::function<void()> fn);

  // Any thread: runs `fn` on the UI thread in a later pass of the message loop than the current one;
  // a deferred function posted while deferred functions run waits for the next pass.
  void CallInUIThreadDeferred(std::function<void()> fn);

  // UI thread: runs every function posted with CallInUIThread (also those they post), then, with
  // `run_deferred`, the deferred functions that were posted before this call.
  void ExecutePendingFunctionsFromUIThread(bool run_deferred);

  // UI thread: the message loop ends after its current pass and returns `exit_code`. A failure's
  // non-zero code is kept when a later quit asks for 0.
  void QuitFromUIThread(int exit_code = 0);
  bool HasQuitFromUIThread() const { return quit_requested_.load(); }
  int exit_code() const { return exit_code_.load(); }

 protected:
  // The constructing thread becomes the UI thread.
  WindowedAppContext();

  bool HasPendingFunctions();

  // Wakes the message loop so that it executes the pending functions; any thread.
  virtual void NotifyUILoopOfPendingFunctions() = 0;

 private:
  std::thread::id ui_thread_;
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> deferred_;
  std::atomic<bool> quit_requested_{false};
  std::atomic<int> exit_code_{0};
};

}  // namespace zix::ui
