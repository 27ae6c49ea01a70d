#include "runtime/kernel/zero_fill.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "runtime/memory/guest_memory.h"

namespace zix::kernel {

namespace {
// Below this, writing zeros is cheaper than a system call.
constexpr u64 kReleaseThreshold = 64 * 1024;
}  // namespace

void ZeroFill(u32 address, u64 size) {
  if (size == 0) return;
  u8* const begin = guest::HostAddress(address);
  u8* const end = begin + size;
  if (size >= kReleaseThreshold) {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
    // Private anonymous pages read back as zeros once dropped.
    if (last > first && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
      std::memset(begin, 0, reinterpret_cast<u8*>(first) - begin);
      std::memset(reinterpret_cast<u8*>(last), 0, end - reinterpret_cast<u8*>(last));
      return;
    }
  }
  std::memset(begin, 0, size);
}

}  // namespace zix::kernel
