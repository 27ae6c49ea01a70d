#include "runtime/kernel/kernel_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <vector>

#include "runtime/base/stop.h"
#include "runtime/cpu/call.h"
#include "runtime/kernel/dispatcher.h"
#include "runtime/kernel/processor_block.h"
#include "runtime/kernel/thread_id.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace zix::kernel {

namespace {

// Thrown to end a kernel-made thread: unwinds the host stack (and every game frame on it) to the
// thread's entry. Not a std::exception, so nothing but that entry catches it by type.
struct ThreadExit {
  u32 exit_code;
};

// A console stack larger than this is a caller's mistake, not a request to honour.
constexpr u64 kMaxStackSize = 64ull * 1024 * 1024;

std::atomic<bool> g_shutdown{false};

// Signalled whenever a thread ends, for ShutdownThreads.
std::condition_variable& ThreadEnded() {
  static auto* cv = new std::condition_variable();
  return *cv;
}

}  // namespace

// Keeps an adopted host thread's kernel thread, and ends it when the host thread ends.
struct AdoptedThreadHolder {
  std::shared_ptr<KernelThread> thread;
  ~AdoptedThreadHolder() { End(); }
  void End();
};

namespace {
thread_local AdoptedThreadHolder t_adopted;
using detail::t_current;
using detail::t_current_generation;
}  // namespace

// The threads the kernel made, until they are joined, and every thread with a processor block.
class ThreadRegistry {
 public:
  static ThreadRegistry& Get() {
    static auto* registry = new ThreadRegistry();
    return *registry;
  }

  std::mutex mutex;
  std::vector<std::shared_ptr<KernelThread>> joinable;
  std::vector<KernelThread*> live;

  void RemoveLive(KernelThread* thread) {
    std::lock_guard lock(mutex);
    live.erase(std::remove(live.begin(), live.end(), thread), live.end());
  }

  // Wakes the threads in `threads` that sleep in their entry or a wait, so they see the shutdown.
  static void WakeAll(const std::vector<std::shared_ptr<KernelThread>>& threads) {
    std::lock_guard lock(DispatcherLock());
    for (auto& thread : threads) thread->wake_.notify_all();
  }

  static bool WaitForEnd(KernelThread& thread, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(DispatcherLock());
    return ThreadEnded().wait_until(lock, deadline, [&] { return thread.ended_; });
  }

  static void ForEachBlock(const std::function<void(u32 block)>& visit) {
    ThreadRegistry& registry = Get();
    std::lock_guard registry_lock(registry.mutex);
    std::lock_guard lock(DispatcherLock());
    for (KernelThread* thread : registry.live) {
      if (thread->processor_block_ != 0) visit(thread->processor_block_);
    }
  }

  // Joins the threads that have ended; under `mutex`.
  void ReapLocked() {
    for (auto it = joinable.begin(); it != joinable.end();) {
      if ((*it)->ended()) {
        (*it)->host_.join();
        it = joinable.erase(it);
      } else {
        ++it;
      }
    }
  }
};

void AdoptedThreadHolder::End() {
  t_current = nullptr;
  if (!thread) return;
  thread->ReleaseConsoleMemory();
  ThreadRegistry::Get().RemoveLive(thread.get());
  {
    std::lock_guard lock(DispatcherLock());
    thread->EndLocked(0);
  }
  thread.reset();
}

KernelThread::KernelThread(bool adopted, std::string name)
    : WaitableObject(Type::kThread, std::move(name)), adopted_(adopted) {}

KernelThread::~KernelThread() {
  // Threads are joined before the registry lets go of them; a joinable one here would end the process.
  if (host_.joinable()) host_.detach();
}

std::shared_ptr<KernelThread> KernelThread::Create(u32 stack_size, u32 start_routine, u32 parameter, bool suspended) {
  const u64 size = stack_size == 0 ? kDefaultStackSize : (static_cast<u64>(stack_size) + 0xFFF) & ~0xFFFull;
  if (size > kMaxStackSize) {
    KernelLog().error("CreateThread: a console stack of {} bytes is too large", stack_size);
    return nullptr;
  }
  auto thread = std::make_shared<KernelThread>(false, "console thread");
  thread->id_ = AllocateThreadId();
  if (!guest::AllocateStack(thread->state_, static_cast<u32>(size))) {
    KernelLog().error("CreateThread: no console stack of {} bytes left", size);
    return nullptr;
  }
  thread->memory_generation_ = guest::MemoryGeneration();
  thread->processor_block_ = AllocateProcessorBlock(thread->id_);
  if (thread->processor_block_ == 0) {
    KernelLog().error("CreateThread: no processor block left");
    thread->ReleaseConsoleMemory();
    return nullptr;
  }
  PPCContext& context = thread->state_.context;
  context.thread_id = thread->id_;
  context.kernel_thread = thread.get();
  context.r[13] = thread->processor_block_;
  thread->suspend_count_ = suspended ? 1 : 0;

  ThreadRegistry& registry = ThreadRegistry::Get();
  std::lock_guard lock(registry.mutex);
  registry.ReapLocked();
  // Checked under the registry's lock, which ShutdownThreads takes to raise the flag: a thread is
  // either refused here or seen and joined by the shutdown.
  if (g_shutdown.load()) {
    KernelLog().warn("CreateThread: refused while threads are shut down");
    thread->ReleaseConsoleMemory();
    return nullptr;
  }
  registry.live.push_back(thread.get());
  try {
    thread->host_ = std::thread(&KernelThread::HostEntry, thread.get(), start_routine, parameter);
  } catch (const std::system_error& error) {
    KernelLog().error("CreateThread: no host thread: {}", error.what());
    registry.live.pop_back();
    thread->ReleaseConsoleMemory();
    return nullptr;
  }
  registry.joinable.push_back(thread);
  return thread;
}

void KernelThread::HostEntry(KernelThread* thread, u32 start_routine, u32 parameter) {
  t_current = nullptr;
  guest::BindThreadState(&thread->state_);
  bool run;
  {
    std::unique_lock lock(DispatcherLock());
    thread->wake_.wait(lock, [thread] { return thread->suspend_count_ == 0 || g_shutdown.load(); });
    run = !g_shutdown.load();
  }
  u32 exit_code = kShutdownExitCode;
  if (run) {
    try {
      exit_code = guest::Call<u32>(start_routine, parameter);
    } catch (const ThreadExit& exit) {
      exit_code = exit.exit_code;
    }
  }
  guest::BindThreadState(nullptr);
  t_current = nullptr;
  thread->ReleaseConsoleMemory();
  ThreadRegistry::Get().RemoveLive(thread);
  std::lock_guard lock(DispatcherLock());
  thread->EndLocked(exit_code);
}

void KernelThread::EndLocked(u32 exit_code) {
  ended_ = true;
  exit_code_ = exit_code;
  if (!apcs_.empty()) {
    KernelLog().warn("thread {:X} ended with {} completions never run", id_, apcs_.size());
    apcs_.clear();
  }
  Dispatcher::SignalLocked(*this);
  ThreadEnded().notify_all();
}

void KernelThread::ReleaseConsoleMemory() {
  if (!adopted_ && state_.memory_generation == guest::MemoryGeneration()) guest::FreeStack(state_);
  u32 block;
  {
    std::lock_guard lock(DispatcherLock());
    block = processor_block_;
    processor_block_ = 0;
  }
  FreeProcessorBlock(block, memory_generation_);
}

u32 KernelThread::Resume() {
  std::lock_guard lock(DispatcherLock());
  const u32 previous = suspend_count_;
  if (suspend_count_ > 0 && --suspend_count_ == 0) wake_.notify_all();
  return previous;
}

bool KernelThread::SetPriority(s32 priority) {
  if (priority < kLowestPriority || priority > kHighestPriority) {
    KernelLog().error("SetThreadPriority: priority {} is out of range", priority);
    return false;
  }
  std::lock_guard lock(DispatcherLock());
  priority_ = priority;
  return true;
}

s32 KernelThread::priority() const {
  std::lock_guard lock(DispatcherLock());
  return priority_;
}

u32 KernelThread::SetProcessor(u32 processor) {
  if (processor >= kProcessorCount) {
    KernelLog().error("SetThreadProcessor: there is no hardware thread {}", processor);
    return 0xFFFFFFFF;
  }
  std::lock_guard lock(DispatcherLock());
  const u32 previous = processor_;
  processor_ = processor;
  if (processor_block_ != 0) guest::View<ProcessorBlock>(processor_block_)->processor = processor;
  return previous;
}

u32 KernelThread::processor() const {
  std::lock_guard lock(DispatcherLock());
  return processor_;
}

bool KernelThread::ended() const {
  std::lock_guard lock(DispatcherLock());
  return ended_;
}

u32 KernelThread::exit_code() const {
  std::lock_guard lock(DispatcherLock());
  return exit_code_;
}

KernelThread& detail::FindCurrentKernelThread() {
  const u64 generation = guest::MemoryGeneration();
  if (t_current != nullptr && t_current_generation == generation) return *t_current;
  PPCContext& context = guest::CurrentContext();
  if (context.kernel_thread != nullptr) {
    t_current = static_cast<KernelThread*>(context.kernel_thread);
    t_current_generation = generation;
    return *t_current;
  }

  // First use on a host thread the kernel did not make, or its console context was renewed after
  // a console-memory reset: the thread it had before is over.
  t_adopted.End();
  auto thread = std::make_shared<KernelThread>(true, "adopted host thread");
  thread->id_ = AllocateThreadId();
  thread->memory_generation_ = guest::MemoryGeneration();
  thread->processor_block_ = AllocateProcessorBlock(thread->id_);
  if (thread->processor_block_ == 0) StopTitle("no processor block left for an adopted host thread");
  context.thread_id = thread->id_;
  context.kernel_thread = thread.get();
  context.r[13] = thread->processor_block_;
  {
    ThreadRegistry& registry = ThreadRegistry::Get();
    std::lock_guard lock(registry.mutex);
    registry.live.push_back(thread.get());
  }
  t_adopted.thread = std::move(thread);
  t_current = t_adopted.thread.get();
  t_current_generation = generation;
  return *t_current;
}

void ExitCurrentThread(u32 exit_code) {
  KernelThread& self = CurrentKernelThread();
  if (self.adopted()) {
    KernelLog().error("ExitThread({:08X}) on thread {:X}, which the kernel did not make", exit_code, self.id());
    StopTitle("ExitThread on a thread the kernel did not make");
  }
  throw ThreadExit{exit_code};
}

void ForEachProcessorBlock(const std::function<void(u32 block)>& visit) {
  ThreadRegistry::ForEachBlock(visit);
}

bool ShutdownRequested() { return g_shutdown.load(); }

bool ShutdownThreads(u32 timeout_ms) {
  ThreadRegistry& registry = ThreadRegistry::Get();
  const KernelThread* self = static_cast<const KernelThread*>(guest::CurrentContext().kernel_thread);
  std::vector<std::shared_ptr<KernelThread>> threads;
  {
    std::lock_guard lock(registry.mutex);
    g_shutdown.store(true);
    threads = registry.joinable;
  }
  // Wake every thread that sleeps: its wait sees the flag and ends the thread.
  ThreadRegistry::WakeAll(threads);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool all_ended = true;
  for (auto& thread : threads) {
    if (thread.get() == self) continue;
    if (!ThreadRegistry::WaitForEnd(*thread, deadline)) {
      KernelLog().error("thread {:X} did not end at shutdown", thread->id());
      all_ended = false;
    }
  }

  std::lock_guard lock(registry.mutex);
  registry.ReapLocked();
  if (all_ended) g_shutdown.store(false);
  return all_ended;
}

}  // namespace zix::kernel
