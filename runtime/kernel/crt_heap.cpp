#include "runtime/kernel/crt_heap.h"

#include <atomic>

#include "runtime/cpu/stack_frame.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/virtual_memory.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

// A quarter of the console's 512 MiB: the rest is left to the title's own allocations.
ZIX_DEFINE_FLAG(u32, zixcrt_heap_size_mb, 128, "Kernel", "Size of the console C runtime heap in MiB");

namespace zix::kernel::crt {

namespace {
std::atomic<u32> g_base{0};
std::atomic<u32> g_size{0};
constexpr u32 kMegabyte = 1024 * 1024;

// The range lives in console memory: a reset of it (test fixtures) takes the heap along.
void ForgetHeapOnReset() {
  static const bool hooked = [] {
    guest::AddResetHook([] {
      g_base.store(0);
      g_size.store(0);
    });
    return true;
  }();
  (void)hooked;
}
}  // namespace

bool InitHeap(u32 megabytes, u8* memory) {
  ForgetHeapOnReset();
  if (memory == nullptr || memory != guest::Base()) {
    CoreLog().error("C runtime heap: no console memory");
    return false;
  }
  if (megabytes == 0 || megabytes > 0xFFFFFFFFu / kMegabyte) {
    CoreLog().error("C runtime heap: {} MiB cannot be reserved", megabytes);
    return false;
  }
  guest::StackFrame frame;
  const u32 base = frame.Alloc(4);
  const u32 size = frame.Alloc(4);
  guest::Store32(size, megabytes * kMegabyte);
  const u32 status = NtAllocateVirtualMemory(base, size, kMemReserve | kMemCommit, 0, 0);
  if (IsFailure(status)) {
    CoreLog().error("C runtime heap: {} MiB cannot be reserved: {:08X}", megabytes, status);
    return false;
  }
  g_base.store(guest::Load32(base));
  g_size.store(guest::Load32(size));
  return true;
}

u32 HeapBase() { return g_base.load(); }
u32 HeapSize() { return g_size.load(); }

}  // namespace zix::kernel::crt
