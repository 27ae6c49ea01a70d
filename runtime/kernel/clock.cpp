#include "runtime/kernel/clock.h"

#include <atomic>
#include <chrono>

namespace zix {

namespace {

using HostClock = std::chrono::steady_clock;

HostClock::time_point Origin() {
  static const HostClock::time_point origin = HostClock::now();
  return origin;
}

// Ticks added to the host clock's elapsed ticks; moved by SetGuestTickCount.
std::atomic<u64> g_offset{0};

static_assert(Clock::kGuestTickFrequency * 8000 == 399ull * 1'000'000'000, "the tick ratio below");

u64 ElapsedHostTicks() {
  const auto elapsed = HostClock::now() - Origin();
  const u64 nanoseconds = static_cast<u64>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
  // 49,875,000 / 1,000,000,000 = 399 / 8000; the product is formed in 128 bits so it never overflows.
  return static_cast<u64>(static_cast<unsigned __int128>(nanoseconds) * 399 / 8000);
}

}  // namespace

u64 Clock::QueryGuestTickCount() { return ElapsedHostTicks() + g_offset.load(std::memory_order_relaxed); }

void Clock::SetGuestTickCount(u64 ticks) {
  // Unsigned wrap-around makes the offset right whether the new count is ahead or behind.
  g_offset.store(ticks - ElapsedHostTicks(), std::memory_order_relaxed);
}

}  // namespace zix
