#include "runtime/memory/guest_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/memory/memory_map.h"

namespace guest {

namespace detail {
u8* g_base = nullptr;
std::atomic<u64> g_generation{1};

namespace {
// A guard page range after the last console byte, so a multi-byte access at 0xFFFFFFFF faults
// instead of touching whatever the host placed there.
constexpr u64 kTailGuard = 0x10000;
std::once_flag g_reserve_once;

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::function<void()>>& Hooks() {
  static auto* hooks = new std::vector<std::function<void()>>();
  return *hooks;
}
}  // namespace

u8* ReserveAddressSpace() {
  std::call_once(g_reserve_once, [] {
    void* p = mmap(nullptr, map::kAddressSpaceSize + kTailGuard, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      std::fputs("fatal: cannot reserve the 4 GiB console address space\n", stderr);
      std::abort();
    }
    auto* base = static_cast<u8*>(p);
    if (mprotect(base, map::kNullGuardEnd, PROT_NONE) != 0 ||
        mprotect(base + map::kAddressSpaceSize, kTailGuard, PROT_NONE) != 0) {
      std::fputs("fatal: cannot protect the console null guard\n", stderr);
      std::abort();
    }
    g_base = base;
  });
  return g_base;
}
}  // namespace detail

u32 AddressOf(const void* host) {
  const auto offset = static_cast<const u8*>(host) - Base();
  return static_cast<u32>(offset);
}

bool IsConsolePointer(const void* host) {
  const auto* p = static_cast<const u8*>(host);
  return p >= Base() && p < Base() + map::kAddressSpaceSize;
}

bool ReadBytes(u32 address, void* out, u64 size) {
  if (!RangeFits(address, size)) return false;
  if (size != 0) std::memcpy(out, HostAddress(address), size);
  return true;
}

bool WriteBytes(u32 address, const void* data, u64 size) {
  if (!RangeFits(address, size)) return false;
  if (size != 0) std::memcpy(HostAddress(address), data, size);
  return true;
}

void ResetMemory() {
  u8* base = Base();
  // Dropping private anonymous pages makes them read back as zeros, without touching the pages
  // that were never used.
  madvise(base + map::kNullGuardEnd, map::kAddressSpaceSize - map::kNullGuardEnd, MADV_DONTNEED);
  detail::g_generation.fetch_add(1);
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(detail::HookMutex());
    hooks = detail::Hooks();
  }
  for (auto& hook : hooks) hook();
}


void AddResetHook(std::function<void()> hook) {
  std::lock_guard lock(detail::HookMutex());
  detail::Hooks().push_back(std::move(hook));
}

}  // namespace guest
