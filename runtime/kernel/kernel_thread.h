// Console threads. A thread the kernel makes is a host thread with its own console context and
// stack (guest::ThreadState), a console thread id, a processor block in console memory (r13 points
// at it) and a queue of completions (APCs). A host thread the kernel did not make (the UI thread, a
// test) is adopted on first use and gets the same, except the stack it already had.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "runtime/base/types.h"
#include "runtime/cpu/thread_state.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/memory/guest_memory.h"

namespace zix::kernel {

class KernelThread;
namespace detail {
// Finds (or adopts) the calling thread's kernel thread and remembers it for this console-memory
// generation.
KernelThread& FindCurrentKernelThread();
}  // namespace detail

// Console stack of a thread created with stack size 0. Game code keeps only the locals whose
// console address it passes on there (path and sector buffers, small records), so 256 KiB is
// ample; untouched stack pages cost nothing.
inline constexpr u32 kDefaultStackSize = 256 * 1024;

// Hardware threads of the console: 0..5.
inline constexpr u32 kProcessorCount = 6;

// Priorities the console accepts, idle (-15) to time-critical (15).
inline constexpr s32 kLowestPriority = -15;
inline constexpr s32 kHighestPriority = 15;

// The exit code of a thread ended by ShutdownThreads.
inline constexpr u32 kShutdownExitCode = 0xC000004B;

// A completion routine queued to a thread: called as routine(args[0], args[1], args[2]).
struct Apc {
  u32 routine = 0;
  u32 args[3] = {};
};

class KernelThread final : public WaitableObject {
 public:
  // Makes a console thread that runs guest routine `start_routine`(parameter); its result is the
  // thread's exit code. A suspended thread waits for Resume. Null when no stack, thread block or
  // host thread could be had, or while threads are being shut down.
  static std::shared_ptr<KernelThread> Create(u32 stack_size, u32 start_routine, u32 parameter, bool suspended);

  KernelThread(bool adopted, std::string name);
  ~KernelThread() override;

  u32 id() const { return id_; }
  bool adopted() const { return adopted_; }
  // Console address of the processor block; 0 after the thread ended. Read it on the thread itself.
  u32 processor_block() const { return processor_block_; }

  // Lowers the suspend count; the thread starts when it reaches 0. The previous count.
  u32 Resume();
  // Recorded for the thread; host threads keep the host's scheduling. False out of range.
  bool SetPriority(s32 priority);
  s32 priority() const;
  // Records the hardware thread (0..5) the console code asked for; host threads are not pinned.
  // The previous one, or 0xFFFFFFFF for a processor out of range.
  u32 SetProcessor(u32 processor);
  u32 processor() const;

  bool ended() const;
  u32 exit_code() const;

  bool IsSignaledLocked() const override { return ended_; }

  // Dispatcher-side state, under the dispatcher lock.
  std::condition_variable& wake_locked() { return wake_; }
  std::deque<Apc>& apcs_locked() { return apcs_; }

 private:
  friend class ThreadRegistry;
  friend struct AdoptedThreadHolder;
  friend KernelThread& detail::FindCurrentKernelThread();
  static void HostEntry(KernelThread* thread, u32 start_routine, u32 parameter);
  // Under the dispatcher lock: the thread has ended; wakes whoever waits for it.
  void EndLocked(u32 exit_code);
  // Gives back the console stack and thread block (once the thread no longer runs on them).
  void ReleaseConsoleMemory();

  const bool adopted_;
  u32 id_ = 0;
  u32 processor_block_ = 0;  // written under the dispatcher lock once the thread runs
  u64 memory_generation_ = 0;
  guest::ThreadState state_;  // used only by threads the kernel makes
  std::thread host_;

  // Under the dispatcher lock.
  std::condition_variable wake_;
  std::deque<Apc> apcs_;
  u32 suspend_count_ = 0;
  s32 priority_ = 0;
  u32 processor_ = 0;
  bool ended_ = false;
  u32 exit_code_ = 0;
};

namespace detail {
// The calling thread's kernel thread, found once per console-memory generation: every lock and
// allocation and every per-thread engine value asks for it, and a thread's kernel thread changes
// only when its console context does. Read inline.
inline thread_local KernelThread* t_current = nullptr;
inline thread_local u64 t_current_generation = 0;
}  // namespace detail

// The calling thread's kernel thread; a host thread the kernel did not make is adopted.
inline KernelThread& CurrentKernelThread() {
  KernelThread* current = detail::t_current;
  if (current != nullptr && detail::t_current_generation == guest::MemoryGeneration()) [[likely]] return *current;
  return detail::FindCurrentKernelThread();
}

// Ends the calling thread with `exit_code`, unwinding its host stack to the thread's entry. A
// thread the kernel did not make cannot end this way: that is logged and the title stopped.
[[noreturn]] void ExitCurrentThread(u32 exit_code);

// Calls `visit` with the processor block of every thread that has one, while no thread can gain
// or lose its block.
void ForEachProcessorBlock(const std::function<void(u32 block)>& visit);

// True from the start of ShutdownThreads until it has joined every thread.
bool ShutdownRequested();

// Stops every thread the kernel made and joins it: blocking calls (waits, sleeps, critical
// sections) of those threads end their thread, suspended threads end without running. Returns
// false, after logging each one, when a thread has not ended within `timeout_ms` (it is left
// running, and its objects alive). Called from a kernel-made thread, that thread is left alone.
bool ShutdownThreads(u32 timeout_ms = 10000);

}  // namespace zix::kernel
