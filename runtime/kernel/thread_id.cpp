#include "runtime/kernel/thread_id.h"

#include <atomic>

#include "runtime/kernel/kernel_thread.h"

namespace zix::kernel {

namespace {
// Ids start well above 1 so that an id mixed up with a yes/no result or a count stands out.
constexpr u32 kFirstThreadId = 0x100;
std::atomic<u32> g_next_id{kFirstThreadId};
}  // namespace

u32 AllocateThreadId() {
  u32 id = g_next_id.fetch_add(1, std::memory_order_relaxed);
  // Four billion threads will not happen in one run, but 0 must never be handed out.
  while (id == 0) id = g_next_id.fetch_add(1, std::memory_order_relaxed);
  return id;
}

u32 CurrentThreadId() { return CurrentKernelThread().id(); }

}  // namespace zix::kernel
